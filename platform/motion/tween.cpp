/*
 * Runs tweens from pooled records. allocate() takes a free index or appends a record, advance()
 * steps the records that were listed when the pass began, and finish() marks a record Done. A
 * finished index stays in m_running until release_done() sweeps it at the end of advance(), raises
 * its generation and returns it to the free list. Because indexes leave m_running only in that
 * sweep, the loops can run to a count taken beforehand while callbacks append new tweens.
 */
#include "tween.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/motion/motion_module.h"

namespace platform {

TweenHandle::TweenHandle(Tweener& tweener, std::uint32_t index, std::uint32_t generation)
    : m_tweener(tweener), m_index(index), m_generation(generation) {}

bool TweenHandle::active() const {
    Tweener* tweener = m_tweener.get();
    return tweener && tweener->running(m_index, m_generation);
}

// The generation check keeps an old handle from ending a later tween that reuses the same record.
void TweenHandle::kill(Complete complete) {
    Tweener* tweener = m_tweener.get();
    if (tweener && tweener->running(m_index, m_generation))
        tweener->finish(*tweener->m_records[m_index], complete);
}

Tweener::Tweener(Engine& engine) : m_engine(engine) {}

Tweener& Tweener::of(Engine& engine) {
    return engine.module<MotionModule>().tweener();
}

// Adds records until the pool holds `capacity`, so a repeated call with the same or a smaller
// capacity adds none. Records that already exist do not get path storage here.
void Tweener::initialize(TweenerSettings settings) {
    m_records.reserve(settings.capacity);
    m_free.reserve(settings.capacity);
    m_running.reserve(settings.capacity);
    while (m_records.size() < settings.capacity) {
        auto record = std::make_unique<Record>();
        record->index = static_cast<std::uint32_t>(m_records.size());
        record->path.reserve(settings.path_points);
        m_free.push_back(record->index);
        m_records.push_back(std::move(record));
    }
    // Hand out low indexes first; purely cosmetic, but it keeps traces readable.
    std::reverse(m_free.begin(), m_free.end());
}

// A Done record does not count as running, so its handle turns inactive in finish(), before the
// sweep raises the generation.
bool Tweener::running(std::uint32_t index, std::uint32_t generation) const {
    if (index >= m_records.size()) return false;
    const Record& record = *m_records[index];
    return record.generation == generation &&
           (record.phase == Phase::Waiting || record.phase == Phase::Moving);
}

// Moves the callback out of `options`. The returned reference survives growth of the pool, because
// m_records moves its pointers and not the records.
Tweener::Record& Tweener::allocate(Kind kind, Object& target, TweenOptions& options) {
    std::uint32_t index;
    if (!m_free.empty()) {
        index = m_free.back();
        m_free.pop_back();
    } else {
        index = static_cast<std::uint32_t>(m_records.size());
        auto record = std::make_unique<Record>();
        record->index = index;
        m_records.push_back(std::move(record));
        // Both lists hold an index at most once, so matching the capacity of m_records means later
        // pushes into them do not reallocate, even during the sweep.
        m_free.reserve(m_records.capacity());
        m_running.reserve(m_records.capacity());
    }
    Record& record = *m_records[index];
    record.phase = Phase::Waiting;
    record.kind = kind;
    record.has_from = false;
    record.ease = options.ease;
    record.target = Handle<Object>(target);
    // Negative times become 0, so such a tween is due as soon as it is stepped.
    record.duration = std::max(0.0, static_cast<double>(options.duration));
    record.delay = std::max(0.0, static_cast<double>(options.delay));
    record.elapsed = 0;
    // Counting starts here: a tween made at time 10.0 and stepped with now = 10.0 has an elapsed
    // time of 0 and, with a duration to run, still shows its start value.
    record.clock = m_engine.time().time();
    record.on_complete = std::move(options.on_complete);
    m_running.push_back(index);
    ++m_running_count;
    return record;
}

TweenHandle Tweener::handle_of(const Record& record) {
    return TweenHandle(*this, record.index, record.generation);
}

// A null `from` leaves has_from false, and step() then reads the start value from the object once
// the delay is over. Otherwise the start value is written before this returns.
TweenHandle Tweener::transform_tween(Kind kind, Object& target, const Vec3* from, Vec3 to,
                                     TweenOptions& options) {
    Record& record = allocate(kind, target, options);
    record.to = to;
    if (from) {
        record.has_from = true;
        record.from = *from;
        apply(record, target, 0);
    }
    return handle_of(record);
}

TweenHandle Tweener::local_scale(Object& target, Vec3 to, TweenOptions options) {
    return transform_tween(Kind::LocalScale, target, nullptr, to, options);
}

TweenHandle Tweener::local_scale(Object& target, Vec3 from, Vec3 to, TweenOptions options) {
    return transform_tween(Kind::LocalScale, target, &from, to, options);
}

TweenHandle Tweener::local_position(Object& target, Vec3 to, TweenOptions options) {
    return transform_tween(Kind::LocalPosition, target, nullptr, to, options);
}

TweenHandle Tweener::local_position(Object& target, Vec3 from, Vec3 to, TweenOptions options) {
    return transform_tween(Kind::LocalPosition, target, &from, to, options);
}

TweenHandle Tweener::path(Object& target, std::span<const Vec3> points, TweenOptions options,
                          PathOptions path_options) {
    Record& record = allocate(Kind::Path, target, options);
    // The start comes from the points, so step() must not read one from the object.
    record.has_from = true;
    record.path.assign(points, path_options);
    if (!record.path.empty()) target.set_position(record.path.points().front());
    return handle_of(record);
}

TweenHandle Tweener::value(Object& owner, float from, float to, std::function<void(float)> setter,
                           TweenOptions options) {
    Record& record = allocate(Kind::Float, owner, options);
    record.has_from = true;
    // A float travels in x of the Vec3 fields; apply() and apply_end() hand only x to the setter.
    record.from = {from, 0, 0};
    record.to = {to, 0, 0};
    record.set_float = std::move(setter);
    // Taken before the setter runs, so the handle names this tween whatever the setter does.
    TweenHandle handle = handle_of(record);
    apply(record, owner, 0);
    return handle;
}

TweenHandle Tweener::value(Object& owner, Vec2 from, Vec2 to, std::function<void(Vec2)> setter,
                           TweenOptions options) {
    Record& record = allocate(Kind::Vec2, owner, options);
    record.has_from = true;
    record.from = from;
    record.to = to;
    record.set_vec2 = std::move(setter);
    TweenHandle handle = handle_of(record);
    apply(record, owner, 0);
    return handle;
}

TweenHandle Tweener::value(Object& owner, Vec3 from, Vec3 to, std::function<void(Vec3)> setter,
                           TweenOptions options) {
    Record& record = allocate(Kind::Vec3, owner, options);
    record.has_from = true;
    record.from = from;
    record.to = to;
    record.set_vec3 = std::move(setter);
    TweenHandle handle = handle_of(record);
    apply(record, owner, 0);
    return handle;
}

std::size_t Tweener::kill_tweens_of(Object& target, Complete complete) {
    // Only the tweens running now: callbacks may start new ones on the same object.
    std::size_t killed = 0;
    const std::size_t count = m_running.size();
    for (std::size_t i = 0; i < count; ++i) {
        Record& record = *m_records[m_running[i]];
        // Skips records that a callback earlier in this loop has already ended, which would
        // otherwise be finished and counted twice. A destroyed target reads as null and matches
        // nothing.
        if (!running(record.index, record.generation) || record.target.get() != &target) continue;
        finish(record, complete);
        ++killed;
    }
    return killed;
}

// Unlike kill_tweens_of(), this does not look at the target, so tweens whose object is gone end
// here too.
void Tweener::kill_all(Complete complete) {
    const std::size_t count = m_running.size();
    for (std::size_t i = 0; i < count; ++i) {
        Record& record = *m_records[m_running[i]];
        if (running(record.index, record.generation)) finish(record, complete);
    }
}

// Goes by index because a callback may start a tween and make m_running reallocate. The sweep has
// to wait until the loop is over, since it shifts the indexes.
void Tweener::advance(double now) {
    // Tweens started by callbacks during this pass wait for the next frame.
    const std::size_t count = m_running.size();
    for (std::size_t i = 0; i < count; ++i)
        step(*m_records[m_running[i]], now);
    release_done();
}

void Tweener::step(Record& record, double now) {
    // A callback or setter earlier in the same pass may have ended this one.
    if (record.phase != Phase::Waiting && record.phase != Phase::Moving) return;
    Object* target = record.target.get();
    if (!target) {
        finish(record, Complete::No);
        return;
    }
    if (!target->active_in_hierarchy()) {
        // With the callback taken out first, finish() applies the end value and finds nothing to
        // call.
        std::function<void()> dropped = std::move(record.on_complete);
        record.on_complete = nullptr;
        finish(record, Complete::Yes);
        return;
    }
    record.elapsed += now - record.clock;
    record.clock = now;
    if (record.phase == Phase::Waiting) {
        // The tolerance lets a time that falls just short through rounding count as reached.
        if (record.elapsed + kTimeTolerance < record.delay) return;
        record.phase = Phase::Moving;
        // Read after the delay, so changes made to the object while waiting are taken into
        // account. Only the two transform kinds can get here without a start value.
        if (!record.has_from)
            record.from =
                record.kind == Kind::LocalScale ? target->local_scale() : target->local_position();
    }
    // Time beyond the delay carries over: with a delay of 0.1 and 0.13 elapsed, the tween is
    // already 0.03 into its movement. The lower bound covers a delay that ended early by the
    // tolerance.
    double moving = std::max(0.0, record.elapsed - record.delay);
    // A zero duration ends here, before the division below.
    if (moving + kTimeTolerance >= record.duration) {
        finish(record, Complete::Yes);
        return;
    }
    apply(record, *target, ease(record.ease, static_cast<float>(moving / record.duration)));
}

// Progress can pass 1 with an ease such as OutBack; only the path kind clamps it. Setters are
// tested first because calling an empty std::function throws.
void Tweener::apply(Record& record, Object& target, float progress) {
    Vec3 value = lerp(record.from, record.to, progress);
    switch (record.kind) {
    case Kind::LocalScale:
        target.set_local_scale(value);
        break;
    case Kind::LocalPosition:
        target.set_local_position(value);
        break;
    case Kind::Path:
        if (!record.path.empty())
            target.set_position(record.path.at_fraction(std::clamp(progress, 0.0f, 1.0f)));
        break;
    case Kind::Float:
        if (record.set_float) record.set_float(value.x);
        break;
    case Kind::Vec2:
        if (record.set_vec2) record.set_vec2(value.xy());
        break;
    case Kind::Vec3:
        if (record.set_vec3) record.set_vec3(value);
        break;
    }
}

// Writes the stored end value itself, not a lerp at progress 1, so no rounding or ease result
// shows in it.
void Tweener::apply_end(Record& record, Object& target) {
    switch (record.kind) {
    case Kind::LocalScale:
        target.set_local_scale(record.to);
        break;
    case Kind::LocalPosition:
        target.set_local_position(record.to);
        break;
    case Kind::Path:
        if (!record.path.empty()) target.set_position(record.path.points().back());
        break;
    case Kind::Float:
        if (record.set_float) record.set_float(record.to.x);
        break;
    case Kind::Vec2:
        if (record.set_vec2) record.set_vec2(record.to.xy());
        break;
    case Kind::Vec3:
        if (record.set_vec3) record.set_vec3(record.to);
        break;
    }
}

// The record must be Waiting or Moving, which each caller checks first. A second call for the same
// tween would take m_running_count down again and could wrap it below zero.
void Tweener::finish(Record& record, Complete complete) {
    // Marked ended first, so a setter or callback that kills this tween finds nothing to do.
    record.phase = Phase::Done;
    --m_running_count;
    // Moved to a local so the record lets go of the callback in each case; with Complete::No it is
    // destroyed unrun.
    std::function<void()> callback = std::move(record.on_complete);
    record.on_complete = nullptr;
    if (complete == Complete::No) return;
    // The handle is weak, so with no object left neither the end value nor the callback is used.
    Object* target = record.target.get();
    if (!target) return;
    apply_end(record, *target);
    if (callback) callback();
}

// Turns Done records back into Free ones and keeps the rest in start order. Clearing the setters
// releases what they captured, while the path keeps its storage for the next use.
void Tweener::release_done() {
    auto ended = [this](std::uint32_t index) {
        Record& record = *m_records[index];
        if (record.phase != Phase::Done) return false;
        record.phase = Phase::Free;
        // Zero is skipped on wrap-around because a default TweenHandle holds generation 0 and must
        // not match a record.
        if (++record.generation == 0) record.generation = 1;
        record.target.reset();
        record.set_float = nullptr;
        record.set_vec2 = nullptr;
        record.set_vec3 = nullptr;
        m_free.push_back(index);
        return true;
    };
    m_running.erase(std::remove_if(m_running.begin(), m_running.end(), ended), m_running.end());
}

} // namespace platform
