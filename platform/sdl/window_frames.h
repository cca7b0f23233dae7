#pragma once
// The desktop frame loop: runs the engine's frames in the window at a fixed step paced to a
// clock (the wall clock unless another is plugged in), with the player's input gathered for each
// step, the frame drawn once in the engine's render step and presented after the frame. Catch-up
// steps are not drawn. Closing the window quits the application (its quit handlers run);
// losing the focus or minimising sends it to the background, and getting them back brings it
// to the foreground.

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>

#include "platform/desktop/frame_pacer.h"
#include "platform/desktop/input_mapping.h"
#include "platform/render/renderer.h"
#include "platform/script/script_runner.h"
#include "platform/sdl/sdl_device.h"
#include "platform/sdl/sdl_window.h"

namespace platform {

// Timing of a run, for the `frame_stats` trace event and measurements.
struct FrameStats {
    std::uint64_t steps = 0;
    std::uint64_t draws = 0;
    std::uint64_t late_steps = 0; // steps that ran more than a step late (catch-up)
    std::uint64_t hold_ups = 0;
    double first_draw_ms = -1; // from the loop's start to the first frame presented
    // Intervals between step starts and between presented frames, in milliseconds.
    double step_mean_ms = 0, step_sd_ms = 0, step_max_ms = 0;
    double draw_mean_ms = 0, draw_sd_ms = 0;
};

class WindowFrames : public FrameDriver {
public:
    WindowFrames(Engine& engine, SdlWindow& window, SdlDevice& device, Renderer& renderer);
    ~WindowFrames() override;
    WindowFrames(const WindowFrames&) = delete;
    WindowFrames& operator=(const WindowFrames&) = delete;

    Status run_frame(FrameInput& scripted, double time_step) override;
    // Plays until the application quits (the player closes the window).
    void play(double time_step);

    // Draws the game as it stands and reads the picture back at the window's pixel size,
    // without presenting it.
    Texture draw_now();
    // Where the logical screen is drawn in the window's drawable.
    RenderTarget target() const;

    FramePacer& pacer() { return m_pacer; }
    // Called after each step with the step's game time and the wall time it was due: where
    // the audio device's clock learns the game's.
    std::function<void(double game_time, double due_wall_time)> on_step;
    // Where the clock that paces the steps comes from; the wall clock by default.
    void set_clock(PaceClock& clock) { m_pacer.set_clock(clock); }
    SdlWindow& window() { return m_window; }
    const InputMapper& input() const { return m_input; }
    // The event times (SDL milliseconds) of the touches the player made in the last frame.
    std::span<const std::uint32_t> last_input_times() const { return m_input.last_frame_times(); }
    FrameStats stats() const;

private:
    friend class WindowDrawModule;
    void pump_events();
    void set_background(bool focused, bool minimized);
    void paint_in_frame();
    void paint();
    void record_interval(double now, double& last, double& sum, double& squares, double& max,
                         std::uint64_t& count);

    Engine& m_engine;
    SdlWindow& m_window;
    SdlDevice& m_device;
    Renderer& m_renderer;
    WallClock m_wall;
    FramePacer m_pacer;
    InputMapper m_input;

    bool m_draw_this_frame = false;
    bool m_drawn = false;
    bool m_close_requested = false;
    bool m_focused = true;
    bool m_minimized = false;
    bool m_background = false;

    double m_start = 0;
    double m_last_step = -1, m_step_sum = 0, m_step_squares = 0, m_step_max = 0;
    double m_last_draw = -1, m_draw_sum = 0, m_draw_squares = 0, m_draw_max = 0;
    std::uint64_t m_step_intervals = 0, m_draw_intervals = 0;
    FrameStats m_stats;
};

} // namespace platform
