#pragma once
// How long the player's presses take to count, measured in the window: from the press to the
// start of the game step whose touch list carries it, and, for the presses that judge a note,
// to the moment the judgement is made in that step.
//
// SDL2 stamps an event when it reads it from the system, which the window does just before
// each step, so the SDL timestamp alone shows only the part inside the step. On X11 the
// meter also takes the X server's own time of each press (its clock is the monotonic one, in
// milliseconds, as ours), which adds the wait for the step to read it. Main thread only.

#include <cstdint>
#include <deque>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <vector>

#include "platform/input.h"

union SDL_Event;

namespace platform {

class InputLatencyMeter {
public:
    InputLatencyMeter();
    ~InputLatencyMeter();
    InputLatencyMeter(const InputLatencyMeter&) = delete;
    InputLatencyMeter& operator=(const InputLatencyMeter&) = delete;

    // `input` is the step's, whose last `times.size()` touches came from the player with these
    // SDL event times. After the step, which started at `step_start` (audio_wall_now's clock):
    void stepped(const Input& input, std::span<const std::uint32_t> times, double step_start);
    // While a judgement is being made:
    void judged(const Input& input, std::span<const std::uint32_t> times);

    std::size_t count() const { return m_presses.size(); }
    // {"presses": n, "medianMs", "p99Ms", "maxMs" (press to its step), and for judged presses
    //  "judgements", "judgedMedianMs", "judgedP99Ms", "inStepMedianMs"}; null without samples.
    // Without the X server's times (another video driver) only "inStepMedianMs" is known.
    nlohmann::ordered_json summary() const;

private:
    static int watch(void* self, SDL_Event* event);

    // The earliest press among the step's player touches, with the X server's time of it.
    struct Press {
        std::uint32_t sdl_time = 0;
        std::optional<std::uint32_t> server_time;
    };
    std::optional<Press> first_press(const Input& input, std::span<const std::uint32_t> times);

    std::vector<double> m_presses; // press to its step, milliseconds
    std::vector<double> m_in_step; // SDL timestamp to the judgement
    std::vector<double> m_judged;  // press to the judgement
    // The X server's time of a press, by the press's SDL timestamp.
    std::map<std::uint32_t, std::uint32_t> m_pressed;
    std::deque<std::uint32_t> m_server_times; // presses seen by X, not yet by SDL
};

} // namespace platform
