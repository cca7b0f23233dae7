#pragma once
// Animator: an animation player with named states, built in code the way an editor would
// store it.
//
//   auto& fade = object.add_component<Animator>();
//   PropertyTrack alpha{[group](float a) { group->set_alpha(a); }, {{0, 0}, {0.5f, 1}}};
//   (void)fade.add_state({.name = "LoadingStart", .length = 0.5f, .tracks = {alpha}});
//   (void)fade.play("LoadingStart");      // fade.current_state_length() is 0.5 at once
//
// States. Each layer plays one state at a time. A state has a length in seconds, may loop,
// may name a next state entered when it reaches its end (otherwise it holds its last pose and
// the layer stops playing), drives float properties through keyframed tracks (linear between
// keys, flat before the first and after the last), and calls timed events. Layers are
// independent players that share the parameters; later layers' tracks are applied last.
//
// Timing. The animator advances in the animate step of the frame (step 6) on game time. A
// state counts from the game time of the frame in which it was entered (by play(), a
// transition or its predecessor's end), so a state of length L entered in some frame reaches
// its end in the animate step L seconds of game time later, the same frame in which a
// `Seconds(L)` wait started beside the play() resumes. play() takes effect at once: the
// current state's name and length read the new state right after it.
//
// Events fire in the animate step when the play head reaches or passes their time (an event
// at the entry time fires in the first animate step of the state), once per pass; a looping
// state fires them again on every loop. An event may play, stop or change the animator.
//
// Transitions are tested in the animate step, before the state advances, at most one per layer
// per frame: first those from any state, then those from the current state, each in the order
// added. A transition fires when all its conditions hold; it consumes the triggers it tests
// and enters its target state from the start. Triggers that no transition consumes stay set.
// A transition from any state does not re-enter the state already current unless it tests a
// trigger (a float condition would otherwise restart it every frame). Transitions switch at
// once; there is no blending.
//
// Activation. An inactive or disabled animator does not advance and its time does not run.
// With DisableMode::Reset (the default) deactivation returns every layer to its default state,
// playing from the start, and clears the triggers, so a pooled object shows its animation
// afresh each time it is shown; DisableMode::Keep resumes where it was. Float parameters keep
// their values either way. The default state of a layer is the first state added to it unless
// set otherwise; a layer without a current state enters it when the animator is enabled or
// the state is added to an enabled animator.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/motion/looping.h"
#include "platform/object.h"
#include "platform/result.h"

namespace platform {

struct Keyframe {
    float time = 0; // seconds from the start of the state
    float value = 0;
};

struct PropertyTrack {
    std::function<void(float)> setter{};
    std::vector<Keyframe> keys{};

    // Linear between keys, flat outside them.
    float sample(float time) const;
};

struct AnimationEvent {
    float time = 0; // seconds from the start of the state, 0 to the state's length
    std::function<void()> callback{};
};

struct AnimationState {
    std::string name{};
    float length = 0; // seconds
    Looping loop = Looping::No;
    // Entered when a non-looping state reaches its end; empty: hold the last pose.
    std::string next_state{};
    std::vector<PropertyTrack> tracks{};
    std::vector<AnimationEvent> events{};
};

enum class Compare { Greater, Less };

struct Condition {
    enum class Kind { Trigger, Float };
    Kind kind = Kind::Trigger;
    std::string parameter{};
    Compare compare = Compare::Greater;
    float threshold = 0;

    static Condition trigger(std::string name) { return {Kind::Trigger, std::move(name)}; }
    static Condition greater(std::string name, float threshold) {
        return {Kind::Float, std::move(name), Compare::Greater, threshold};
    }
    static Condition less(std::string name, float threshold) {
        return {Kind::Float, std::move(name), Compare::Less, threshold};
    }
};

struct Transition {
    std::string from{}; // empty: from any state
    std::string to{};
    std::vector<Condition> conditions{}; // all must hold; at least one
};

enum class DisableMode { Reset, Keep };

class Animator : public Component {
public:
    Animator();

    // Building. Errors name the animator's object, the layer and the state.
    Status add_state(AnimationState state, int layer = 0);
    // Both states must have been added to the layer.
    Status add_transition(Transition transition, int layer = 0);
    Status set_default_state(std::string_view name, int layer = 0);
    void set_disable_mode(DisableMode mode) { m_disable_mode = mode; }
    DisableMode disable_mode() const { return m_disable_mode; }
    int layer_count() const { return static_cast<int>(m_layers.size()); }
    bool has_state(std::string_view name, int layer = 0) const;
    // Checks that every next state named on every layer exists.
    Status validate() const;

    // Playing. play() enters the state at once, at `normalized_time` of its length (a looping
    // state wraps, others clamp), and makes the layer play again after a stop.
    Status play(std::string_view state, int layer = 0, float normalized_time = 0);
    Status play_default(int layer = 0);
    // Halts every layer where it is; the pose stays. play() or rewind() starts again.
    void stop();
    // Back to the start of the current state (its events fire again); playing again.
    void rewind(int layer = 0);
    // A current state that is advancing: not stopped, and looping, before its end, or with a
    // next state to go to.
    bool is_playing(int layer = 0) const;
    // Empty when the layer has no current state.
    std::string_view current_state_name(int layer = 0) const;
    float current_state_length(int layer = 0) const;
    // Time in the state over its length; a looping state counts its loops (2.5 = half-way
    // through the third pass); a finished state reads 1.
    float normalized_time(int layer = 0) const;

    // Parameters, shared by all layers; created on first use.
    void set_trigger(std::string_view name);
    void reset_trigger(std::string_view name);
    bool is_trigger_set(std::string_view name) const;
    void set_float(std::string_view name, float value);
    float get_float(std::string_view name) const; // 0 for a parameter never set

    // The animate step; called by the motion module with the frame's game time.
    void advance(double now);

protected:
    void awake() override;
    void on_enable() override;
    void on_disable() override;

private:
    struct StateData {
        AnimationState def;
        int next = -1;
    };
    struct ResolvedCondition {
        Condition::Kind kind;
        std::size_t parameter;
        Compare compare;
        float threshold;
    };
    struct ResolvedTransition {
        int from = -1; // -1: any state
        int to = -1;
        bool tests_trigger = false;
        std::vector<ResolvedCondition> conditions;
    };
    struct Layer {
        std::vector<StateData> states;
        std::vector<ResolvedTransition> transitions;
        int default_state = -1;
        int current = -1;
        double time = 0; // seconds into the current pass of the state
        std::uint64_t loops = 0;
        double clock = 0; // game time the layer last advanced to
        bool stopped = false;
        bool ended = false;            // reached the end with nowhere to go
        bool fire_entry_events = true; // events at the entry time are still due
        std::uint32_t serial = 0;      // bumped on every entry, to notice plays from callbacks
    };
    struct Parameter {
        std::string name;
        float value = 0;
        bool trigger = false;
    };

    std::string where(int layer) const;
    bool valid_layer(int layer) const { return layer >= 0 && layer < layer_count(); }
    int find_state(const Layer& layer, std::string_view name) const;
    std::size_t parameter_index(std::string_view name);
    const Parameter* find_parameter(std::string_view name) const;
    double now() const;
    void enter(Layer& layer, int state, double time, double now);
    bool take_transition(Layer& layer, double now);
    void advance_layer(std::size_t index, double now);
    bool fire_events(std::size_t layer_index, double from, double to, bool inclusive);
    void apply_tracks(std::size_t layer_index);

    // A deque: events may add layers while a layer is being advanced.
    std::deque<Layer> m_layers;
    std::vector<Parameter> m_parameters;
    DisableMode m_disable_mode = DisableMode::Reset;
};

} // namespace platform
