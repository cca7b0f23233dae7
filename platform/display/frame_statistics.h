#pragma once
// Timing of a window's run, for measurements: how regular the steps and the presented frames
// are, how many steps had to catch up, and how much CPU the process spent. Nothing here changes
// what the game does. No windowing types here.

#include <cstdint>

namespace platform {

struct FrameStats {
    std::uint64_t steps = 0;
    std::uint64_t draws = 0;
    std::uint64_t late_steps = 0; // steps that started more than a step late (catch-up)
    std::uint64_t hold_ups = 0;   // long stalls waited out
    // Intervals between step starts and between presented frames, in milliseconds.
    double step_mean_ms = 0, step_sd_ms = 0, step_max_ms = 0;
    double draw_mean_ms = 0, draw_sd_ms = 0, draw_max_ms = 0;
    double wall_ms = 0;
    double cpu_ms = 0; // process CPU time over the same span, all threads
};

class FrameStatistics {
public:
    // Starts a new span at `now` (seconds), with the process's CPU seconds at that time.
    void reset(double now, double cpu_seconds);
    void step(double now, double lateness, double length, bool resumed);
    void drawn(double now);
    // The next interval does not count (the game was suspended).
    void gap() { m_step.last = m_draw.last = -1; }
    FrameStats summary(double now, double cpu_seconds) const;

private:
    struct Intervals {
        double last = -1, sum = 0, squares = 0, max = 0;
        std::uint64_t count = 0;
        void add(double now);
    };
    Intervals m_step, m_draw;
    FrameStats m_counts;
    double m_start = 0, m_cpu_start = 0;
};

// The process's CPU seconds so far, user and system, all threads.
double process_cpu_seconds();

} // namespace platform
