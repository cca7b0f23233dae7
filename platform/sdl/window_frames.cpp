#include "platform/sdl/window_frames.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "platform/sdl/sdl_events.h"

namespace platform {

// Draws in the engine's render step, so that what end-of-frame sequences capture is this
// frame.
class WindowDrawModule : public EngineModule {
public:
    explicit WindowDrawModule(Engine&) {}
    void render() override {
        if (frames) frames->paint_in_frame();
    }
    WindowFrames* frames = nullptr;
};

WindowFrames::WindowFrames(Engine& engine, SdlWindow& window, SdlDevice& device, Renderer& renderer)
    : m_engine(engine), m_window(window), m_device(device), m_renderer(renderer), m_pacer(m_wall),
      m_input(window.screen()), m_start(m_wall.now()) {
    m_engine.module<WindowDrawModule>().frames = this;
    // The dissolve's picture of the screen: this frame, drawn now if it was not to be.
    m_device.capture = [this] {
        if (!m_drawn) {
            paint();
            m_drawn = true;
        }
        return m_renderer.read_pixels(target(), ReadArea::Viewport);
    };
    m_device.set_screen_size(window.screen());
}

WindowFrames::~WindowFrames() {
    m_engine.module<WindowDrawModule>().frames = nullptr;
    m_device.capture = nullptr;
}

void WindowFrames::set_background(bool focused, bool minimized) {
    m_focused = focused;
    m_minimized = minimized;
    bool background = !m_focused || m_minimized;
    if (background == m_background) return;
    m_background = background;
    m_engine.queue_application_event(background ? ApplicationEvent::Background
                                                : ApplicationEvent::Foreground);
    // Nothing stays held while the window is away.
    if (background) m_input.release_all(SDL_GetTicks());
}

void WindowFrames::pump_events() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (translate_event(event, m_window, m_input)) {
        case WindowAction::Close:
            if (!m_close_requested) m_engine.queue_application_event(ApplicationEvent::Quit);
            m_close_requested = true;
            break;
        case WindowAction::ToggleFullscreen:
            m_window.toggle_fullscreen();
            break;
        case WindowAction::Resized:
            if (m_window.refresh_size()) {
                m_device.set_screen_size(m_window.screen());
                m_input.set_screen(m_window.screen());
            }
            break;
        case WindowAction::FocusLost:
            set_background(false, m_minimized);
            break;
        case WindowAction::FocusGained:
            set_background(true, m_minimized);
            break;
        case WindowAction::Minimized:
            set_background(m_focused, true);
            break;
        case WindowAction::Restored:
            set_background(m_focused, false);
            break;
        case WindowAction::None:
            break;
        }
    }
}

void WindowFrames::record_interval(double now, double& last, double& sum, double& squares,
                                   double& max, std::uint64_t& count) {
    if (last >= 0) {
        double ms = (now - last) * 1000.0;
        sum += ms;
        squares += ms * ms;
        max = std::max(max, ms);
        ++count;
    }
    last = now;
}

Status WindowFrames::run_frame(FrameInput& scripted, double time_step) {
    // Sleep until the step is due; what happened meanwhile goes into this step.
    double wait = m_pacer.time_until_due();
    if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    pump_events();

    FramePacer::Step step = m_pacer.begin_step(time_step);
    double now = m_wall.now();
    ++m_stats.steps;
    if (step.lateness > time_step) ++m_stats.late_steps;
    if (step.resumed) ++m_stats.hold_ups;
    record_interval(now, m_last_step, m_step_sum, m_step_squares, m_step_max, m_step_intervals);

    m_input.next_frame(scripted);
    m_draw_this_frame = step.draw && !m_minimized && m_window.drawable_size().width > 0;
    m_drawn = false;
    m_engine.run_frame(scripted, time_step);
    if (on_step) on_step(m_engine.time().time(), step.due);
    if (m_drawn) {
        m_window.present();
        double presented = m_wall.now();
        ++m_stats.draws;
        if (m_stats.first_draw_ms < 0) m_stats.first_draw_ms = (presented - m_start) * 1000.0;
        record_interval(presented, m_last_draw, m_draw_sum, m_draw_squares, m_draw_max,
                        m_draw_intervals);
    }
    m_draw_this_frame = false;
    return Ok{};
}

void WindowFrames::play(double time_step) {
    FrameInput none;
    while (!m_engine.quit_done())
        (void)run_frame(none, time_step);
}

RenderTarget WindowFrames::target() const {
    ScreenSize drawable = m_window.drawable_size();
    return letterbox(m_window.screen(), drawable.width, drawable.height);
}

void WindowFrames::paint() {
    m_renderer.draw(m_engine, target());
}

void WindowFrames::paint_in_frame() {
    if (!m_draw_this_frame || m_drawn) return;
    paint();
    m_drawn = true;
}

Texture WindowFrames::draw_now() {
    paint();
    return m_renderer.read_pixels(target(), ReadArea::Drawable);
}

FrameStats WindowFrames::stats() const {
    FrameStats stats = m_stats;
    auto summarise = [](double sum, double squares, std::uint64_t count, double& mean, double& sd) {
        if (count == 0) return;
        mean = sum / static_cast<double>(count);
        sd = std::sqrt(std::max(0.0, squares / static_cast<double>(count) - mean * mean));
    };
    summarise(m_step_sum, m_step_squares, m_step_intervals, stats.step_mean_ms, stats.step_sd_ms);
    summarise(m_draw_sum, m_draw_squares, m_draw_intervals, stats.draw_mean_ms, stats.draw_sd_ms);
    stats.step_max_ms = m_step_max;
    return stats;
}

} // namespace platform
