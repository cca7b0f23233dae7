#include "platform/sdl/window_frames.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "platform/dropped_paths.h"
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

WindowFrames::WindowFrames(Engine& engine, SdlWindow& window, SdlDevice& device, Renderer& renderer,
                           Focus focus)
    : m_engine(engine), m_window(window), m_device(device), m_renderer(renderer), m_focus(focus),
      m_pacer(m_wall), m_input(window.screen()), m_drops([&engine](DropGatherer::Paths paths) {
          engine.module<DroppedPaths>().drop(std::move(paths));
      }) {
    m_stats.reset(m_wall.now(), process_cpu_seconds());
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
    if (m_focus == Focus::Ignore) return;
    bool background = !m_focused || m_minimized;
    if (background == m_background) return;
    m_background = background;
    m_engine.queue_application_event(background ? ApplicationEvent::Background
                                                : ApplicationEvent::Foreground);
    // Nothing stays held while the window is away.
    if (background) m_input.release_all(SDL_GetTicks());
}

void WindowFrames::wait_for_foreground() {
    SDL_Event event;
    while (m_background && !m_close_requested) {
        if (SDL_WaitEventTimeout(&event, 250)) handle_event(event);
    }
    // The game waited; it does not race through the time it was away, and that time is no
    // interval between frames.
    m_pacer.restart();
    m_stats.gap();
}

void WindowFrames::pump_events() {
    SDL_Event event;
    while (SDL_PollEvent(&event))
        handle_event(event);
}

void WindowFrames::handle_event(const SDL_Event& event) {
    if (m_drops.take(event)) return;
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
    case WindowAction::Exposed:
        m_screen.window_lost_picture();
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

Status WindowFrames::run_frame(FrameInput& scripted, double time_step) {
    // Wait for the step, taking events as they come (SDL stamps them when it takes them); the
    // last stretch is slept precisely. What happened meanwhile goes into this step.
    constexpr double kPrecise = 0.002;
    for (double wait = m_pacer.time_until_due(); wait > 0; wait = m_pacer.time_until_due()) {
        int ms = static_cast<int>((wait - kPrecise) * 1000.0);
        if (ms <= 0) {
            std::this_thread::sleep_for(std::chrono::duration<double>(wait));
            break;
        }
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, ms)) handle_event(event);
    }
    pump_events();

    FramePacer::Step step = m_pacer.begin_step(time_step);
    m_stats.step(m_wall.now(), step.lateness, time_step, step.resumed);

    m_step_began = step.now;
    // The step's span ends when it was due, on SDL's event clock.
    const auto span_end = static_cast<std::uint32_t>(
        SDL_GetTicks() - static_cast<std::int64_t>(std::lround((step.now - step.due) * 1000)));
    m_input.next_frame(scripted, span_end);
    trace_presses(m_engine, m_input, static_cast<std::int32_t>(span_end), time_step);
    m_draw_this_frame = step.draw && !m_minimized && m_window.drawable_size().width > 0;
    m_drawn = false;
    m_engine.run_frame(scripted, time_step);
    if (on_step) on_step(m_engine.time().time(), step.moment);
    if (m_drawn) {
        m_window.present();
        m_screen.shown();
        double presented = m_wall.now();
        if (m_first_draw < 0) m_first_draw = presented;
        m_stats.drawn(presented);
    }
    m_draw_this_frame = false;
    // The step just run told the game it went to the background.
    if (m_background && m_focus == Focus::Suspend) wait_for_foreground();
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
    const RenderTarget into = target();
    const render::Frame& frame = m_renderer.build(m_engine, into);
    m_renderer.submit_kept(m_engine, into, {0, 0, into.width, into.height});
    m_screen.drawn(frame, into);
}

void WindowFrames::paint_in_frame() {
    if (!m_draw_this_frame || m_drawn) return;
    const RenderTarget into = target();
    const render::Frame& frame = m_renderer.build(m_engine, into);
    const ScreenSize screen = m_engine.device().screen_size();
    if (auto area = m_screen.area_to_draw(
            frame, into, {static_cast<float>(screen.width), static_cast<float>(screen.height)},
            m_renderer.textures_changed())) {
        m_renderer.submit_kept(m_engine, into, *area);
        m_screen.drawn(frame, into);
    } else if (m_screen.kept_picture_shown()) {
        return; // the window shows this frame already: nothing is drawn or presented
    } else {
        m_renderer.show_kept();
    }
    m_drawn = true;
}

Texture WindowFrames::draw_now() {
    paint();
    return m_renderer.read_pixels(target(), ReadArea::Drawable);
}

FrameStats WindowFrames::take_stats() {
    double now = m_wall.now(), cpu = process_cpu_seconds();
    FrameStats stats = m_stats.summary(now, cpu);
    m_stats.reset(now, cpu);
    return stats;
}

} // namespace platform
