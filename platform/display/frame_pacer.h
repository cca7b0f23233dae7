#pragma once
// Paces the game's fixed steps to a clock for the window backends. The game always advances by
// whole steps; when a frame comes late, the steps it missed run at once and only the last of
// them is drawn. After a long hold-up (the machine slept, a debugger stopped the process) the
// game resumes where it stopped instead of racing through the lost time: game time is never
// dropped, it waits. No windowing types here.

#include <chrono>
#include <cstdint>

namespace platform {

// Seconds on a steady clock. The wall clock by default; a backend may pace by another source
// (the audio device's position) by handing the pacer its own.
class PaceClock {
public:
    virtual ~PaceClock() = default;
    virtual double now() = 0;
};

class WallClock final : public PaceClock {
public:
    double now() override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

class FramePacer {
public:
    struct Options {
        // Lateness beyond which the game waits instead of catching up.
        double max_lag = 1.0;
        // Steps in a row that may go undrawn while catching up; then one is drawn anyway, so
        // a machine too slow for the game still shows it moving.
        int max_undrawn_steps = 10;
    };

    explicit FramePacer(PaceClock& clock) : FramePacer(clock, Options{}) {}
    FramePacer(PaceClock& clock, Options options) : m_clock(&clock), m_options(options) {}

    // The next step is due now: the game waited (the window was away), nothing is caught up.
    void restart() { m_started = false; }
    // Paces by another clock from now on, without a jump in the steps.
    void set_clock(PaceClock& clock);
    PaceClock& clock() { return *m_clock; }

    // Seconds until the next step is due; 0 or less when it is (the first step is due at once).
    double time_until_due();

    struct Step {
        bool draw = true;     // the last step of a catch-up: draw it
        double lateness = 0;  // how late the step started, in seconds
        bool resumed = false; // a long hold-up was skipped before it
        double due = 0;       // when the step was due on the clock
        double now = 0;       // the clock when it began
        // A step carries the touches of the span that ends when it is due, and its game time
        // stands for the middle of that span: a touch is judged in the frame nearest to it,
        // as early as late. What is heard and seen is placed on the game's clock by this.
        double moment = 0;
    };
    // The step that is due starts now, `length` seconds long.
    Step begin_step(double length);

    std::uint64_t steps() const { return m_steps; }
    std::uint64_t hold_ups() const { return m_hold_ups; }

private:
    PaceClock* m_clock;
    Options m_options;
    bool m_started = false;
    double m_due = 0;
    int m_undrawn = 0;
    std::uint64_t m_steps = 0;
    std::uint64_t m_hold_ups = 0;
};

} // namespace platform
