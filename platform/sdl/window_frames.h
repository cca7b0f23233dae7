#pragma once
// The desktop frame loop: runs the engine's frames in the window at a fixed step paced to a
// clock (the wall clock unless another is plugged in), with the player's input gathered for each
// step, the frame drawn once in the engine's render step and presented after the frame. Catch-up
// steps are not drawn; of the others only what changed is drawn, and a frame that would show
// what the window shows is neither drawn nor presented (ScreenChanges). Closing
// the window quits the application (its quit handlers run). Losing the focus or minimising sends
// the application to the background and, as a phone suspends an app, no step runs until the window
// is back (then the foreground); a scripted run leaves those events to its script. Files dropped
// on the window reach the engine as DroppedPaths.

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>

#include "platform/display/frame_pacer.h"
#include "platform/display/frame_statistics.h"
#include "platform/display/input_mapping.h"
#include "platform/render/renderer.h"
#include "platform/render/screen_changes.h"
#include "platform/script/script_runner.h"
#include "platform/sdl/drop_gatherer.h"
#include "platform/sdl/sdl_device.h"
#include "platform/sdl/sdl_window.h"

union SDL_Event;

namespace platform {

class WindowFrames : public FrameDriver {
public:
    enum class Focus { Suspend, Ignore };
    WindowFrames(Engine& engine, SdlWindow& window, SdlDevice& device, Renderer& renderer,
                 Focus focus = Focus::Suspend);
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
    // Called after each step with the step's game time and the moment on the pacing clock it
    // stands for (FramePacer::Step::moment): where the audio device's clock learns the game's.
    std::function<void(double game_time, double moment)> on_step;
    // When the last step began, on the pacing clock.
    double step_began() const { return m_step_began; }
    // Where the clock that paces the steps comes from; the wall clock by default.
    void set_clock(PaceClock& clock) { m_pacer.set_clock(clock); }
    SdlWindow& window() { return m_window; }
    const InputMapper& input() const { return m_input; }
    // The event times (SDL milliseconds) of the touches the player made in the last frame.
    std::span<const std::uint32_t> last_input_times() const { return m_input.last_frame_times(); }
    // Timing since the last call (or the start), then a new span begins.
    FrameStats take_stats();
    // When the first frame was presented, on the wall clock's seconds; negative before.
    double first_draw_time() const { return m_first_draw; }
    double now() { return m_wall.now(); }

private:
    friend class WindowDrawModule;
    void pump_events();
    void handle_event(const SDL_Event& event);
    void set_background(bool focused, bool minimized);
    void wait_for_foreground();
    void paint_in_frame();
    void paint();

    Engine& m_engine;
    SdlWindow& m_window;
    SdlDevice& m_device;
    Renderer& m_renderer;
    Focus m_focus;
    WallClock m_wall;
    FramePacer m_pacer;
    InputMapper m_input;
    DropGatherer m_drops;

    bool m_draw_this_frame = false;
    bool m_drawn = false;
    bool m_close_requested = false;
    bool m_focused = true;
    bool m_minimized = false;
    bool m_background = false;

    double m_first_draw = -1;
    double m_step_began = 0;
    FrameStatistics m_stats;
    render::ScreenChanges m_screen;
};

} // namespace platform
