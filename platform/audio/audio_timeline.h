#pragma once
// Where the sound an audio device asks for belongs on the game's clock.
//
// The game steps on the wall clock: after each step the frame loop publishes the game time of
// the step and the wall time it was due. For every buffer it fills, the device's thread asks
// which game time the buffer's first frame is: the game's clock at that moment less a fixed
// lead, long enough that a step's changes reach the renderer before their frame is made. A
// sound the game starts at game time t is then heard at t + lead + the device's own latency,
// for every sound alike; that sum is the output latency reported to the player.
//
// The device runs on its own clock, which drifts from the wall clock, and asks with jitter. So
// the timeline does not jump to each request's wall time: it advances by the frames made, at a
// speed kept within 0.1 % of real time, steered by a filtered error between where it is and
// where the wall clock says it should be. The speed change resamples everything a little,
// which nobody hears. An error too large for that (the game was held up, the device stalled or
// restarted) makes it jump there instead, and says so, so that the sounds are placed afresh.
//
// publish() is for the main thread, next_buffer() for the device's thread; neither waits.

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace platform {

class AudioTimeline {
public:
    struct Settings {
        // Seconds the sound is made behind the game's clock.
        double lead = 0.02;
        // Largest speed change, as a fraction of real time.
        double max_speed_change = 0.001;
        // Errors beyond this are jumped, not steered away.
        double jump_threshold = 0.05;
        // Seconds over which the error is averaged.
        double smoothing = 0.5;
        // Speed change per second of error, and per second of error held a second.
        double proportional = 0.5;
        double integral = 0.1;
    };

    AudioTimeline() : AudioTimeline(Settings{}) {}
    explicit AudioTimeline(Settings settings) : m_settings(settings) {}

    const Settings& settings() const { return m_settings; }

    // Main thread, after each game step: the step for `game_time` was due at `due_wall_time`.
    void publish(double game_time, double due_wall_time);
    // Whether a step has been published.
    bool ready() const;

    struct Buffer {
        bool ready = false;  // false before the first step: make silence
        double start = 0;    // game time of the first frame
        double speed = 1;    // game seconds per output frame, times the rate
        bool jumped = false; // not where the last buffer ended
    };
    // The device's thread: a buffer of `frames` frames at `rate`, asked for at `wall_now`.
    Buffer next_buffer(double wall_now, std::size_t frames, int rate);

    struct Stats {
        double error = 0;     // seconds the timeline is behind where it should be, averaged
        double max_error = 0; // largest averaged error since the last jump (after settling)
        double speed = 1;
        std::uint64_t jumps = 0;
    };
    // Any thread.
    Stats stats() const;

private:
    Settings m_settings;
    // Wall time minus game time; published by the main thread.
    std::atomic<double> m_offset{0};
    std::atomic<bool> m_ready{false};

    // The device thread's own.
    bool m_started = false;
    double m_next = 0; // game time of the next frame
    double m_speed = 1;
    double m_filtered = 0;
    double m_integral = 0;
    double m_settled = 0; // seconds since the last jump

    std::atomic<double> m_stat_error{0};
    std::atomic<double> m_stat_max_error{0};
    std::atomic<double> m_stat_speed{1};
    std::atomic<std::uint64_t> m_jumps{0};
};

} // namespace platform
