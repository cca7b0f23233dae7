/*
 * Pairs each X press with the SDL event that follows it and turns the pairs into latency samples.
 * The event watch fills the table of server times, keyed by SDL timestamp. During a step judged()
 * reads it for the press being judged, and after the step stepped() reads it for the presses that
 * step carried. Both find the player's touches at the end of the step's touch list, and summary()
 * reduces the samples to JSON.
 */
#include "platform/sdl/input_latency.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace platform {

namespace {

// The X server's clock: monotonic milliseconds, cut to 32 bits.
std::uint32_t monotonic_ms() {
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

double quantile(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(values.size())));
    return values[std::min(values.size() - 1, rank > 0 ? rank - 1 : 0)];
}

} // namespace

InputLatencyMeter::InputLatencyMeter() {
    // SDL leaves these raw system events off by default, and without them the watch would see no X
    // times.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    SDL_AddEventWatch(&InputLatencyMeter::watch, this);
}

InputLatencyMeter::~InputLatencyMeter() {
    SDL_DelEventWatch(&InputLatencyMeter::watch, this);
    SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
}

int InputLatencyMeter::watch(void* self, SDL_Event* event) {
    auto& meter = *static_cast<InputLatencyMeter*>(self);
    switch (event->type) {
    case SDL_SYSWMEVENT: {
#if defined(SDL_VIDEO_DRIVER_X11)
        const SDL_SysWMmsg* message = event->syswm.msg;
        if (message && message->subsystem == SDL_SYSWM_X11) {
            const XEvent& x = message->msg.x11.event;
            if (x.type == KeyPress)
                meter.m_server_times.push_back(static_cast<std::uint32_t>(x.xkey.time));
            if (x.type == ButtonPress)
                meter.m_server_times.push_back(static_cast<std::uint32_t>(x.xbutton.time));
            // Some X presses never become an SDL key or button press, such as the wheel's buttons,
            // so the queue is kept to 64.
            if (meter.m_server_times.size() > 64) meter.m_server_times.pop_front();
        }
#endif
        break;
    }
    case SDL_KEYDOWN:
    case SDL_MOUSEBUTTONDOWN:
        // A held key repeats without a new press.
        if (event->type == SDL_KEYDOWN && event->key.repeat) break;
        if (!meter.m_server_times.empty()) {
            // The latest X press is taken as this event's, and older unmatched ones are dropped
            // with it.
            const std::uint32_t pressed = meter.m_server_times.back();
            meter.m_server_times.clear();
            // Seconds ago is a clock that is not the server's: left out.
            if (monotonic_ms() - pressed < 1000) meter.m_pressed[event->common.timestamp] = pressed;
            // The map is ordered by timestamp, so the entry erased is the one with the smallest.
            if (meter.m_pressed.size() > 256) meter.m_pressed.erase(meter.m_pressed.begin());
        }
        break;
    default:
        break;
    }
    return 0;
}

std::optional<InputLatencyMeter::Press>
InputLatencyMeter::first_press(const Input& input, std::span<const std::uint32_t> times) {
    const std::span<const Touch> touches = input.touches();
    if (times.empty() || times.size() > touches.size()) return std::nullopt;
    // With 5 touches and 2 times, the player's touches are at indexes 3 and 4.
    const std::size_t first = touches.size() - times.size();
    std::optional<Press> press;
    for (std::size_t i = 0; i < times.size(); ++i) {
        if (touches[first + i].phase != TouchPhase::Began) continue;
        // Of equal times the first touch stays.
        if (press && press->sdl_time <= times[i]) continue;
        press = Press{times[i], std::nullopt};
        if (auto at = m_pressed.find(times[i]); at != m_pressed.end())
            press->server_time = at->second;
    }
    return press;
}

void InputLatencyMeter::stepped(const Input& input, std::span<const std::uint32_t> times,
                                double step_start) {
    const std::span<const Touch> touches = input.touches();
    if (times.empty() || times.size() > touches.size()) return;
    const std::size_t first = touches.size() - times.size();
    // Going through 64 bits makes the value wrap at 32 bits as monotonic_ms() does; a double too
    // large for 32 bits has no defined direct conversion.
    const auto start = static_cast<std::uint32_t>(static_cast<std::uint64_t>(step_start * 1000.0));
    for (std::size_t i = 0; i < times.size(); ++i) {
        if (touches[first + i].phase != TouchPhase::Began) continue;
        // The signed difference survives the clock's wrap: start 5 and press 4294967290 give 11
        // ms. A press stamped after the step's start gives a negative sample.
        if (auto at = m_pressed.find(times[i]); at != m_pressed.end())
            m_presses.push_back(static_cast<double>(static_cast<std::int32_t>(start - at->second)));
    }
}

void InputLatencyMeter::judged(const Input& input, std::span<const std::uint32_t> times) {
    const std::optional<Press> press = first_press(input, times);
    if (!press) return;
    // SDL_GetTicks() runs on the clock of SDL's timestamps, so this sample needs no X time.
    m_in_step.push_back(static_cast<double>(SDL_GetTicks() - press->sdl_time));
    if (press->server_time)
        m_judged.push_back(static_cast<double>(monotonic_ms() - *press->server_time));
}

nlohmann::ordered_json InputLatencyMeter::summary() const {
    if (m_presses.empty() && m_in_step.empty()) return nullptr;
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
    if (!m_presses.empty()) {
        fields["presses"] = m_presses.size();
        fields["medianMs"] = quantile(m_presses, 0.5);
        fields["p99Ms"] = quantile(m_presses, 0.99);
        fields["maxMs"] = *std::max_element(m_presses.begin(), m_presses.end());
    }
    if (!m_in_step.empty()) {
        fields["judgements"] = m_in_step.size();
        // Only judgements with a known X time are in m_judged, so it can hold fewer samples than
        // the count above.
        if (!m_judged.empty()) {
            fields["judgedMedianMs"] = quantile(m_judged, 0.5);
            fields["judgedP99Ms"] = quantile(m_judged, 0.99);
        }
        fields["inStepMedianMs"] = quantile(m_in_step, 0.5);
    }
    return fields;
}

} // namespace platform
