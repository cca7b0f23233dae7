/*
 * Plays named states on independent layers, moving each by the game clock, firing its timed events
 * and writing its tracks through setters. States are added first, then the transitions between
 * them; parameters are shared by all layers and come into being when first named. On each
 * advance() a layer tries one transition, spends the elapsed time across as many states or loops
 * as it covers, then applies the tracks of the state it ended in. Callbacks may switch states
 * meanwhile: every switch goes through enter(), which raises the layer's serial, and running loops
 * compare it to notice.
 */
#include "animator.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/engine.h"
#include "platform/motion/motion_module.h"

namespace platform {

namespace {

// Zero-length states chained to each other, or a tiny loop in a long frame, stop here.
constexpr int kMaxStepsPerFrame = 64;
// Bounds the layers add_state() creates, since it fills every index up to the one asked for.
constexpr int kMaxLayers = 32;

} // namespace

// Needs the keys in time order, which add_state() sees to. Outside the keys the first or last
// value holds; between them it is linear: keys (0 s, 10) and (1 s, 20) give 12.5 at 0.25 s.
float PropertyTrack::sample(float time) const {
    if (keys.empty()) return 0;
    if (time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    // Finds the first key later than the time, so of several keys at one time the last is the left
    // end. Two keys at the same time thus make a jump.
    auto after = std::upper_bound(keys.begin(), keys.end(), time,
                                  [](float t, const Keyframe& k) { return t < k.time; });
    const Keyframe& b = *after;
    const Keyframe& a = *(after - 1);
    float span = b.time - a.time;
    return span > 0 ? a.value + (b.value - a.value) * ((time - a.time) / span) : b.value;
}

Animator::Animator() {
    m_layers.emplace_back();
}

std::string Animator::where(int layer) const {
    return "Animator on \"" + object().path() + "\", layer " + std::to_string(layer);
}

double Animator::now() const {
    return engine().time().time();
}

int Animator::find_state(const Layer& layer, std::string_view name) const {
    for (std::size_t i = 0; i < layer.states.size(); ++i)
        if (layer.states[i].def.name == name) return static_cast<int>(i);
    return -1;
}

bool Animator::has_state(std::string_view name, int layer) const {
    return valid_layer(layer) && find_state(m_layers[static_cast<std::size_t>(layer)], name) >= 0;
}

Status Animator::add_state(AnimationState state, int layer) {
    if (layer < 0 || layer >= kMaxLayers)
        return make_error(where(layer), "layers run from 0 to " + std::to_string(kMaxLayers - 1));
    if (state.name.empty()) return make_error(where(layer), "a state needs a name");
    // Written as a negation so that NaN is refused too; the event check below does the same.
    if (!(state.length >= 0))
        return make_error(where(layer), "state \"" + state.name + "\" has a negative length");
    // Adding to layer 3 of an animator with one layer creates layers 1 to 3; those without states
    // are skipped when time advances.
    while (layer_count() <= layer)
        m_layers.emplace_back();
    Layer& target = m_layers[static_cast<std::size_t>(layer)];
    if (find_state(target, state.name) >= 0)
        return make_error(where(layer), "state \"" + state.name + "\" is added twice");
    for (const AnimationEvent& event : state.events)
        if (!(event.time >= 0 && event.time <= state.length))
            return make_error(where(layer), "state \"" + state.name + "\" has an event at " +
                                                std::to_string(event.time) +
                                                " s, outside its length");
    for (const PropertyTrack& track : state.tracks)
        if (!track.setter || track.keys.empty())
            return make_error(where(layer),
                              "state \"" + state.name + "\" has a track without setter or keys");

    // The stable sort keeps entries with equal times in the order given, which sets the order
    // simultaneous events fire in and the direction of a jump between keys.
    auto by_time = [](const auto& a, const auto& b) { return a.time < b.time; };
    std::stable_sort(state.events.begin(), state.events.end(), by_time);
    for (PropertyTrack& track : state.tracks)
        std::stable_sort(track.keys.begin(), track.keys.end(), by_time);

    const int index = static_cast<int>(target.states.size());
    // Next states may be named before they are added: link both ways.
    for (StateData& other : target.states)
        if (other.def.next_state == state.name) other.next = index;
    StateData data{std::move(state)};
    // Looked up before the state is in the list, so a state that follows itself is not found here
    // and is linked by the line after. A name still unknown stays -1 until its state is added.
    data.next = data.def.next_state.empty() ? -1 : find_state(target, data.def.next_state);
    if (data.def.next_state == data.def.name) data.next = index;
    target.states.push_back(std::move(data));

    // The first state of a layer becomes its default. It starts at once on a running animator;
    // otherwise on_enable() starts it.
    if (target.default_state < 0) target.default_state = index;
    if (target.current < 0 && awoken() && is_active_and_enabled())
        enter(target, target.default_state, 0, now());
    return Ok{};
}

Status Animator::add_transition(Transition transition, int layer) {
    if (!valid_layer(layer)) return make_error(where(layer), "no such layer");
    Layer& target = m_layers[static_cast<std::size_t>(layer)];
    ResolvedTransition resolved;
    // An empty source name leaves `from` at its initial value, which take_transition() reads as
    // "from any state" when negative. Unlike next states, both ends named here must already exist.
    if (!transition.from.empty()) {
        resolved.from = find_state(target, transition.from);
        if (resolved.from < 0)
            return make_error(where(layer),
                              "transition from unknown state \"" + transition.from + "\"");
    }
    resolved.to = find_state(target, transition.to);
    if (resolved.to < 0)
        return make_error(where(layer), "transition to unknown state \"" + transition.to + "\"");
    if (transition.conditions.empty())
        return make_error(where(layer), "transition to \"" + transition.to +
                                            "\" has no condition (use the state's next state)");
    for (const Condition& condition : transition.conditions) {
        if (condition.parameter.empty())
            return make_error(where(layer), "transition to \"" + transition.to +
                                                "\" has a condition without a parameter name");
        // An unknown parameter is created here, so the stored index is valid. Parameters are only
        // appended, which keeps earlier indices right.
        resolved.conditions.push_back({condition.kind, parameter_index(condition.parameter),
                                       condition.compare, condition.threshold});
        if (condition.kind == Condition::Kind::Trigger) resolved.tests_trigger = true;
    }
    target.transitions.push_back(std::move(resolved));
    return Ok{};
}

Status Animator::set_default_state(std::string_view name, int layer) {
    if (!valid_layer(layer)) return make_error(where(layer), "no such layer");
    Layer& target = m_layers[static_cast<std::size_t>(layer)];
    int index = find_state(target, name);
    if (index < 0) return make_error(where(layer), "no state \"" + std::string(name) + "\"");
    // The running state is not changed; the new default counts when the layer is next started,
    // disabled or played by default.
    target.default_state = index;
    return Ok{};
}

// Meant for when all states are in, since a next state may be named before it is added.
Status Animator::validate() const {
    for (int l = 0; l < layer_count(); ++l)
        for (const StateData& state : m_layers[static_cast<std::size_t>(l)].states)
            if (!state.def.next_state.empty() && state.next < 0)
                return make_error(where(l), "state \"" + state.def.name + "\" names next state \"" +
                                                state.def.next_state + "\", which does not exist");
    return Ok{};
}

Status Animator::play(std::string_view state, int layer, float normalized_time) {
    if (!valid_layer(layer)) return make_error(where(layer), "no such layer");
    Layer& target = m_layers[static_cast<std::size_t>(layer)];
    int index = find_state(target, state);
    if (index < 0) return make_error(where(layer), "no state \"" + std::string(state) + "\"");
    const StateData& data = target.states[static_cast<std::size_t>(index)];
    if (!data.def.next_state.empty() && data.next < 0)
        return make_error(where(layer), "state \"" + data.def.name + "\" names next state \"" +
                                            data.def.next_state + "\", which does not exist");
    double length = data.def.length;
    double at = std::isfinite(normalized_time) ? normalized_time : 0.0;
    std::uint64_t loops = 0;
    // Whole passes become loops: 2.25 on a looping state of 4 s gives 2 loops and starts at 1 s.
    // Without looping, 2.25 is clamped to the end of the state.
    if (data.def.loop == Looping::Yes && at > 1) {
        double whole = std::floor(at);
        loops = static_cast<std::uint64_t>(whole);
        at -= whole;
    }
    enter(target, index, std::clamp(at, 0.0, 1.0) * length, now());
    // Set after enter(), which resets the count to 0.
    target.loops = loops;
    return Ok{};
}

Status Animator::play_default(int layer) {
    if (!valid_layer(layer) || m_layers[static_cast<std::size_t>(layer)].default_state < 0)
        return make_error(where(layer), "no default state");
    const Layer& target = m_layers[static_cast<std::size_t>(layer)];
    return play(target.states[static_cast<std::size_t>(target.default_state)].def.name, layer);
}

// Position and parameters stay as they are, and only entering a state clears the flag, so play()
// or rewind() sets a layer going again.
void Animator::stop() {
    for (Layer& layer : m_layers)
        layer.stopped = true;
}

void Animator::rewind(int layer) {
    if (!valid_layer(layer)) return;
    Layer& target = m_layers[static_cast<std::size_t>(layer)];
    if (target.current >= 0) enter(target, target.current, 0, now());
}

bool Animator::is_playing(int layer) const {
    if (!valid_layer(layer)) return false;
    const Layer& target = m_layers[static_cast<std::size_t>(layer)];
    return target.current >= 0 && !target.stopped && !target.ended;
}

std::string_view Animator::current_state_name(int layer) const {
    if (!valid_layer(layer)) return {};
    const Layer& target = m_layers[static_cast<std::size_t>(layer)];
    if (target.current < 0) return {};
    return target.states[static_cast<std::size_t>(target.current)].def.name;
}

float Animator::current_state_length(int layer) const {
    if (!valid_layer(layer)) return 0;
    const Layer& target = m_layers[static_cast<std::size_t>(layer)];
    if (target.current < 0) return 0;
    return target.states[static_cast<std::size_t>(target.current)].def.length;
}

float Animator::normalized_time(int layer) const {
    if (!valid_layer(layer)) return 0;
    const Layer& target = m_layers[static_cast<std::size_t>(layer)];
    if (target.current < 0) return 0;
    double length = target.states[static_cast<std::size_t>(target.current)].def.length;
    // Asked before the length, so that a finished state of zero length reports 1 and not 0.
    if (target.ended) return 1;
    if (length <= 0) return 0;
    // Loops count as whole units, the same scale play() takes: 2 loops and 1 s into a 4 s state
    // give 2.25.
    return static_cast<float>((static_cast<double>(target.loops) * length + target.time) / length);
}

std::size_t Animator::parameter_index(std::string_view name) {
    for (std::size_t i = 0; i < m_parameters.size(); ++i)
        if (m_parameters[i].name == name) return i;
    m_parameters.push_back({std::string(name)});
    return m_parameters.size() - 1;
}

// Lookup for the const readers: an unknown name is not created and reads as an unset trigger or 0.
const Animator::Parameter* Animator::find_parameter(std::string_view name) const {
    for (const Parameter& p : m_parameters)
        if (p.name == name) return &p;
    return nullptr;
}

// The trigger stays set until a transition that tests it is taken, it is reset, or a disable
// clears it; setting it twice before that counts once.
void Animator::set_trigger(std::string_view name) {
    m_parameters[parameter_index(name)].trigger = true;
}

void Animator::reset_trigger(std::string_view name) {
    m_parameters[parameter_index(name)].trigger = false;
}

bool Animator::is_trigger_set(std::string_view name) const {
    const Parameter* p = find_parameter(name);
    return p && p->trigger;
}

void Animator::set_float(std::string_view name, float value) {
    m_parameters[parameter_index(name)].value = value;
}

float Animator::get_float(std::string_view name) const {
    const Parameter* p = find_parameter(name);
    return p ? p->value : 0.0f;
}

void Animator::awake() {
    engine().module<MotionModule>().add(*this);
}

void Animator::on_enable() {
    const double t = now();
    for (Layer& layer : m_layers) {
        // Restarting the clock keeps the time spent disabled from being played in one leap. A
        // layer that already has a state goes on from its position.
        layer.clock = t;
        if (layer.current < 0 && layer.default_state >= 0) enter(layer, layer.default_state, 0, t);
    }
}

void Animator::on_disable() {
    // In the other mode each layer with a default goes back to its start and pending triggers are
    // dropped, while float parameters keep their values.
    if (m_disable_mode == DisableMode::Keep) return;
    for (Layer& layer : m_layers)
        if (layer.default_state >= 0) enter(layer, layer.default_state, 0, now());
    for (Parameter& p : m_parameters)
        p.trigger = false;
}

// The one place where a state begins. It fires no event and writes no track; that is left to the
// next advance. The serial rises even when the same state is entered again, so a restart from
// inside a callback is noticed as well.
void Animator::enter(Layer& layer, int state, double time, double now) {
    layer.current = state;
    layer.time = time;
    layer.loops = 0;
    layer.clock = now;
    layer.stopped = false;
    layer.ended = false;
    layer.fire_entry_events = true;
    ++layer.serial;
}

bool Animator::take_transition(Layer& layer, double now) {
    auto holds = [this](const ResolvedTransition& t) {
        // All conditions must hold, and both comparisons are strict: a value equal to the
        // threshold satisfies neither.
        for (const ResolvedCondition& c : t.conditions) {
            const Parameter& p = m_parameters[c.parameter];
            bool ok = c.kind == Condition::Kind::Trigger ? p.trigger
                      : c.compare == Compare::Greater    ? p.value > c.threshold
                                                         : p.value < c.threshold;
            if (!ok) return false;
        }
        return true;
    };
    // Transitions from any state are tried first, then those leaving the current one, each group
    // in the order added.
    for (int pass = 0; pass < 2; ++pass) {
        for (const ResolvedTransition& t : layer.transitions) {
            bool from_any = t.from < 0;
            if (pass == 0 ? !from_any : t.from != layer.current) continue;
            // Without this, a lasting condition such as speed > 0.5 would restart its own target
            // every frame. A trigger is used up when taken, so it may restart the state.
            if (from_any && t.to == layer.current && !t.tests_trigger) continue;
            if (!holds(t)) continue;
            // Only the taken transition uses up its triggers. As layers share them, a lower layer
            // can consume one before a higher layer sees it.
            for (const ResolvedCondition& c : t.conditions)
                if (c.kind == Condition::Kind::Trigger) m_parameters[c.parameter].trigger = false;
            enter(layer, t.to, 0, now);
            return true;
        }
    }
    return false;
}

void Animator::advance(double now) {
    for (std::size_t i = 0; i < m_layers.size(); ++i)
        advance_layer(i, now);
}

void Animator::advance_layer(std::size_t index, double now) {
    Layer& layer = m_layers[index];
    // A clock that went back counts as no time. The clock is moved on even for a stopped layer, so
    // the pause is not made up later.
    double delta = std::max(0.0, now - layer.clock);
    layer.clock = now;
    if (layer.current < 0 || layer.stopped) return;
    // A state entered by a transition starts at 0 this frame, rather than inheriting time that
    // belonged to the old one.
    if (take_transition(layer, now)) delta = 0;

    // Each step handles one pass of a state. For a 1 s loop at 0.9 s and a frame of 0.25 s, the
    // first fires events up to 1 s and leaves 0.15 s, which the second plays from 0. Time still
    // left at the step limit is dropped.
    for (int steps = 0; steps < kMaxStepsPerFrame; ++steps) {
        if (layer.ended || layer.stopped) break;
        const std::uint32_t serial = layer.serial;
        const StateData& state = layer.states[static_cast<std::size_t>(layer.current)];
        const double length = state.def.length;
        const bool looping = state.def.loop == Looping::Yes;
        const int next = state.next;
        const bool inclusive = std::exchange(layer.fire_entry_events, false);
        const double from = layer.time;
        const double to = from + delta;

        if (to + kTimeTolerance < length || (looping && length <= 0)) {
            // Written before the events fire, so that a callback calling play() is not
            // overwritten. A looping state without length stays at 0 and waits for a transition.
            layer.time = looping && length <= 0 ? 0 : to;
            fire_events(index, from, layer.time, inclusive);
            break;
        }
        // The end of this pass is reached in this frame.
        if (!fire_events(index, from, length, inclusive) || layer.serial != serial) break;
        // The overshoot is carried into the next pass or state, so chained states do not lose time
        // at frame borders.
        delta = std::max(0.0, to - length);
        if (looping) {
            layer.time = 0;
            ++layer.loops;
            layer.fire_entry_events = true;
        } else if (next >= 0) {
            enter(layer, next, 0, now);
        } else {
            layer.time = length;
            layer.ended = true;
            break;
        }
    }
    // Runs for an ended layer as well, so its tracks keep writing their final values every frame.
    // After a switch in a callback it already shows the new state.
    if (layer.current >= 0) apply_tracks(index);
}

// Returns false once a callback has switched or stopped the layer; the events left in the window
// are then dropped, as they belong to a state no longer playing.
bool Animator::fire_events(std::size_t layer_index, double from, double to, bool inclusive) {
    Layer& layer = m_layers[layer_index];
    const std::uint32_t serial = layer.serial;
    const std::size_t state = static_cast<std::size_t>(layer.current);
    const std::size_t count = layer.states[state].def.events.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Windows (from, to] join up frame after frame; the first one of a pass includes its
        // start.
        const AnimationEvent& event = layer.states[state].def.events[i];
        double t = event.time;
        // The tolerance is added at both ends, so an event just past `to` fires now and is left
        // out of the next window: near a border it fires once, not twice or never.
        bool due = (inclusive ? t >= from - kTimeTolerance : t > from + kTimeTolerance) &&
                   t <= to + kTimeTolerance;
        if (!due || !event.callback) continue;
        event.callback();
        if (layer.serial != serial || layer.stopped) return false;
    }
    return true;
}

void Animator::apply_tracks(std::size_t layer_index) {
    Layer& layer = m_layers[layer_index];
    const std::uint32_t serial = layer.serial;
    const std::size_t state = static_cast<std::size_t>(layer.current);
    const float time = static_cast<float>(layer.time);
    const std::size_t count = layer.states[state].def.tracks.size();
    // A setter may switch the state too; the serial check then ends the loop, so the old state's
    // remaining tracks do not write over the new one.
    for (std::size_t i = 0; i < count && layer.serial == serial; ++i) {
        const PropertyTrack& track = layer.states[state].def.tracks[i];
        track.setter(track.sample(time));
    }
}

} // namespace platform
