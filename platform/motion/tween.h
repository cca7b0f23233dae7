#pragma once
// Tweens: a property moves from one value to another over a time, shaped by an ease.
//
//   Tweener& tweens = Tweener::of(engine);
//   TweenHandle open = tweens.local_scale(popup, Vec3{0, 0, 0}, Vec3::one(),
//       {.duration = 0.2f, .delay = 0.1f, .ease = Ease::OutBack,
//        .on_complete = [this] { opened(); }});
//   open.kill(Complete::No);
//
// Timing. Tweens advance in the animate step of the frame (step 6), on game time. A tween
// counts from the game time of the frame in which it was started, wherever in the frame that
// was, so it ends in the same frame as a `Seconds(delay + duration)` wait started beside it.
// In its first frame it shows its start value.
//
// Values. A tween given a start value ("from") puts the property there at once and holds it
// through the delay. A tween without one starts from the value the property has when the
// delay is over. The last frame applies the end value exactly. Two tweens of the same
// property both run; the later-started one writes last. Kill the old one when replacing it.
//
// Targets. Every tween belongs to an object, held weakly. When the object is destroyed the
// tween ends silently: nothing is written and the callback does not run. When the object is
// inactive in the hierarchy at the animate step, the tween ends as if finished, with its end
// value applied, but without its callback: like a timed sequence, it does not survive
// deactivation, and a reused (pooled) object is not left half-way.
//
// Callbacks. `on_complete` runs once, after the end value is applied, during the animate step
// (or inside `kill(Complete::Yes)`). It may start new tweens and kill any tween; a tween it
// starts counts from the current frame and first moves in the next one.
//
// Storage. Records are pooled and reused: in steady state the tweener allocates nothing per
// frame, nor per tween once the pool has grown to the largest number running at once (path
// points and callbacks that fit the small-buffer of std::function included).

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "platform/handle.h"
#include "platform/math.h"
#include "platform/motion/ease.h"
#include "platform/motion/path.h"

namespace platform {

class Engine;
class Object;
class Tweener;

struct TweenOptions {
    float duration = 0; // seconds; 0 (or less) ends in the first frame
    float delay = 0;    // seconds before the tween starts moving
    Ease ease = Ease::Linear;
    std::function<void()> on_complete{};
};

// How a kill leaves the property: where it is now, or at the end value with the callback run.
enum class Complete { No, Yes };

// Names a started tween. Small and copyable; reads as inactive once the tween has ended for
// any reason, or once the tweener is gone.
class TweenHandle {
public:
    TweenHandle() = default;

    bool active() const;
    explicit operator bool() const { return active(); }
    // Ends the tween now; with Complete::Yes the end value is applied and the callback runs
    // before this returns. Does nothing to a tween that has already ended.
    void kill(Complete complete = Complete::No);
    void reset() { *this = {}; }

private:
    friend class Tweener;
    TweenHandle(Tweener& tweener, std::uint32_t index, std::uint32_t generation);

    Handle<Tweener> m_tweener;
    std::uint32_t m_index = 0;
    std::uint32_t m_generation = 0;
};

struct TweenerSettings {
    // Records made ready up front, so the first bursts of tweens do not allocate.
    std::size_t capacity = 200;
    // Path storage made ready in each of those records (points at the default resolution).
    std::size_t path_points = 8;
};

class Tweener final : public Tracked {
public:
    explicit Tweener(Engine& engine);
    Tweener(const Tweener&) = delete;
    Tweener& operator=(const Tweener&) = delete;

    // The tweener of this engine (held by the motion module).
    static Tweener& of(Engine& engine);

    // Optional start-up: sizes the pool. Tweens also work without it; records made later
    // grow their path storage on first use.
    void initialize(TweenerSettings settings = {});

    // The object's local scale, from its value when the delay is over, or from `from`.
    TweenHandle local_scale(Object& target, Vec3 to, TweenOptions options);
    TweenHandle local_scale(Object& target, Vec3 from, Vec3 to, TweenOptions options);
    // The object's local position, likewise.
    TweenHandle local_position(Object& target, Vec3 to, TweenOptions options);
    TweenHandle local_position(Object& target, Vec3 from, Vec3 to, TweenOptions options);
    // The object's world position along a Catmull-Rom curve through `points` (all of them,
    // the first included: the object is placed on it at once). The ease shapes the distance
    // travelled along the curve and is clamped to the curve's ends (OutBack does not run past
    // the last point). An empty list ends in the first frame without moving the object.
    TweenHandle path(Object& target, std::span<const Vec3> points, TweenOptions options,
                     PathOptions path_options = {});
    // Any other property, written through `setter` (a rect's anchored position, a group's
    // alpha). `owner` is the object the property belongs to: the tween ends with it. The
    // setter is given `from` at once.
    TweenHandle value(Object& owner, float from, float to, std::function<void(float)> setter,
                      TweenOptions options);
    TweenHandle value(Object& owner, Vec2 from, Vec2 to, std::function<void(Vec2)> setter,
                      TweenOptions options);
    TweenHandle value(Object& owner, Vec3 from, Vec3 to, std::function<void(Vec3)> setter,
                      TweenOptions options);

    // Ends every tween of `target`; returns how many were running.
    std::size_t kill_tweens_of(Object& target, Complete complete = Complete::No);
    void kill_all(Complete complete = Complete::No);
    std::size_t running_count() const { return m_running_count; }

    // The animate step; called by the motion module with the frame's game time.
    void advance(double now);

private:
    friend class TweenHandle;

    enum class Kind : std::uint8_t { LocalScale, LocalPosition, Path, Float, Vec2, Vec3 };
    enum class Phase : std::uint8_t { Free, Waiting, Moving, Done };

    struct Record {
        std::uint32_t index = 0;
        std::uint32_t generation = 1;
        Phase phase = Phase::Free;
        Kind kind = Kind::LocalScale;
        bool has_from = false;
        Ease ease = Ease::Linear;
        Handle<Object> target;
        Vec3 from;
        Vec3 to;
        double duration = 0;
        double delay = 0;
        double elapsed = 0;
        double clock = 0; // game time the record last advanced to
        std::function<void()> on_complete;
        std::function<void(float)> set_float;
        std::function<void(Vec2)> set_vec2;
        std::function<void(Vec3)> set_vec3;
        CatmullRomPath path;
    };

    Record& allocate(Kind kind, Object& target, TweenOptions& options);
    TweenHandle handle_of(const Record& record);
    TweenHandle transform_tween(Kind kind, Object& target, const Vec3* from, Vec3 to,
                                TweenOptions& options);
    bool running(std::uint32_t index, std::uint32_t generation) const;
    void step(Record& record, double now);
    static void apply(Record& record, Object& target, float progress);
    static void apply_end(Record& record, Object& target);
    void finish(Record& record, Complete complete);
    void release_done();

    Engine& m_engine;
    // Records keep their address while callbacks run, whatever those callbacks start.
    std::vector<std::unique_ptr<Record>> m_records;
    std::vector<std::uint32_t> m_free;
    std::vector<std::uint32_t> m_running; // in start order; ended records leave at the sweep
    std::size_t m_running_count = 0;
};

} // namespace platform
