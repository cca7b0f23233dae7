#include "platform/web/web_runner.h"

#include <emscripten.h>
#include <emscripten/html5.h>
#include <emscripten/html5_webgl.h>

#include <cmath>
#include <cstdio>

#include "platform/display/logical_screen.h"
#include "platform/preferences.h"

namespace {
platform::WebRunner* g_runner = nullptr; // the page's events reach the one runner
constexpr std::size_t kFrameTimesKept = 4096;
} // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void tapline_page_leaving() {
    if (g_runner) g_runner->page_leaving();
}

// The page's storage could not keep a copy of the player's files (`full`: no space left).
extern "C" EMSCRIPTEN_KEEPALIVE void tapline_store_failed(int full) {
    if (g_runner) g_runner->store_failed(full != 0);
}

// Another tab holds the player's data now: this one stops where it is.
extern "C" EMSCRIPTEN_KEEPALIVE void tapline_stop_game() {
    if (g_runner) g_runner->halt();
}

namespace platform {

namespace {

// clang-format off
EM_JS(void, tapline_watch_page_leaving, (), {
    window.addEventListener("pagehide", function (event) {
        if (!event.persisted) _tapline_page_leaving();
    });
});

EM_JS(void, tapline_store_now, (), {
    tapline.storeNow();
});

EM_JS(void, tapline_page_stopped, (int reason), {
    tapline.stopped(reason);
});
// clang-format on

// Draws in the engine's render step (see WebRunner::paint_in_frame).
class WebDrawModule final : public EngineModule {
public:
    explicit WebDrawModule(Engine&) {}
    void render() override {
        if (runner) runner->paint_in_frame();
    }
    WebRunner* runner = nullptr;
};

EM_BOOL on_visibility(int, const EmscriptenVisibilityChangeEvent* e, void* data) {
    static_cast<WebRunner*>(data)->page_visibility(e->hidden);
    return EM_FALSE;
}

EM_BOOL on_resize(int, const EmscriptenUiEvent*, void* data) {
    *static_cast<bool*>(data) = true;
    return EM_FALSE;
}

EM_BOOL on_context_lost(int, const void*, void*) {
    tapline_page_stopped(2);
    return EM_TRUE;
}

} // namespace

WebRunner::WebRunner(Engine& engine, WebDevice& device, WebRunnerOptions options)
    : m_engine(engine), m_device(device), m_options(std::move(options)),
      m_clock(std::make_unique<WallClock>()), m_pacer(*m_clock) {
    update_layout();
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_FALSE;
    attributes.stencil = EM_FALSE;
    attributes.antialias = EM_FALSE;
    attributes.premultipliedAlpha = EM_FALSE;
    // A capture of the screen draws again if need be, within the same animation frame.
    attributes.preserveDrawingBuffer = EM_FALSE;
    m_context = emscripten_webgl_create_context(m_options.canvas.c_str(), &attributes);
    if (m_context <= 0) {
        std::fprintf(stderr, "tapline: this browser cannot draw with WebGL 2\n");
        tapline_page_stopped(3);
    } else {
        emscripten_webgl_make_context_current(m_context);
        emscripten_set_webglcontextlost_callback(
            m_options.canvas.c_str(), nullptr, EM_FALSE,
            reinterpret_cast<em_webgl_context_callback>(&on_context_lost));
        auto renderer = Renderer::create(RendererOptions{m_options.fonts});
        if (renderer) {
            m_renderer = std::move(*renderer);
        } else {
            std::fprintf(stderr, "tapline: %s\n", renderer.error().message.c_str());
            tapline_page_stopped(4);
        }
    }
    m_engine.module<WebDrawModule>().runner = this;
    m_device.set_capture([this]() -> Texture {
        if (!m_renderer) return {};
        if (!m_drawn) paint();
        return m_renderer->read_pixels(m_target);
    });

    m_input = std::make_unique<WebInput>(m_options.canvas, m_layout);
    m_audio = std::make_unique<WebAudioOutput>(m_engine);
    m_input->on_gesture = [this] { m_audio->start_from_gesture(); };
    emscripten_set_visibilitychange_callback(this, EM_FALSE, on_visibility);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, &m_layout_dirty, EM_FALSE,
                                   on_resize);
    tapline_watch_page_leaving();
    m_frame_times.reserve(kFrameTimesKept);
    g_runner = this;
}

WebRunner::~WebRunner() {
    stop();
    g_runner = nullptr;
    m_engine.module<WebDrawModule>().runner = nullptr;
    m_device.set_capture(nullptr);
    m_renderer.reset();
    if (m_context > 0) emscripten_webgl_destroy_context(m_context);
}

void WebRunner::start() {
    if (m_running || !m_renderer) return;
    m_running = true;
    emscripten_set_main_loop_arg(&WebRunner::animation_frame, this, 0, 0);
}

void WebRunner::stop() {
    if (!m_running) return;
    m_running = false;
    emscripten_cancel_main_loop();
}

void WebRunner::animation_frame(void* self) {
    static_cast<WebRunner*>(self)->frame();
}

void WebRunner::update_layout() {
    double css_w = 0, css_h = 0;
    emscripten_get_element_css_size(m_options.canvas.c_str(), &css_w, &css_h);
    const ScreenSize css{std::max(1, static_cast<int>(std::lround(css_w))),
                         std::max(1, static_cast<int>(std::lround(css_h)))};
    const double ratio = std::min(emscripten_get_device_pixel_ratio(), m_options.max_pixel_ratio);
    const int width = std::max(1, static_cast<int>(std::lround(css_w * ratio)));
    const int height = std::max(1, static_cast<int>(std::lround(css_h * ratio)));
    if (width != m_target.width || height != m_target.height)
        emscripten_set_canvas_element_size(m_options.canvas.c_str(), width, height);
    m_layout.css = css;
    m_layout.logical = logical_screen_for(m_options.configured, css);
    // The logical screen has the canvas's shape, so it fills the drawing buffer.
    m_target = letterbox(m_layout.logical, width, height);
    m_device.set_screen_size(m_layout.logical);
    if (m_input) m_input->mapper().set_screen(m_layout.logical);
    m_layout_dirty = false;
}

void WebRunner::step(const FramePacer::Step& due, bool whole) {
    // The step's span ends when it was due; the page's event times are on the same clock.
    const double span_end = emscripten_get_now() - (due.now - due.due) * 1000.0;
    if (whole)
        m_input->mapper().next_frame(m_frame_input);
    else
        m_input->mapper().next_frame(m_frame_input, WebInput::event_time(span_end));
    trace_presses(m_engine, m_input->mapper(), span_end, kStep);
    const bool back = m_frame_input.back_key_down;
    if (back) {
        const bool history = m_input->back_source() == WebInput::BackSource::History;
        m_engine.trace("back_key", {{"source", history ? "history" : "key"}});
    }
    m_drawn = false;
    m_engine.run_frame(m_frame_input, kStep);
    m_audio->publish_step(m_engine.time().time(), due.moment);
    m_draw_this_step = false;
    // A back gesture the game did not quit on leaves the page where it is.
    if (back && !m_engine.quit_done()) m_input->rearm_history();
}

void WebRunner::paint_in_frame() {
    if (m_draw_this_step && !m_drawn) paint();
}

void WebRunner::paint() {
    m_renderer->draw(m_engine, m_target);
    m_drawn = true;
}

void WebRunner::frame() {
    if (m_device.quit_requested() || m_engine.quit_done()) {
        stop();
        tapline_store_now();
        tapline_page_stopped(1);
        return;
    }
    if (m_hidden) return;
    const double began = emscripten_get_now();
    if (m_layout_dirty) update_layout();
    int steps = 0;
    while (m_pacer.time_until_due() <= 0 && !m_engine.quit_done()) {
        // Drawn when caught up, or after a run of undrawn steps; the rest waits for the next
        // animation frame, so a slow machine still sees the game move.
        const FramePacer::Step due = m_pacer.begin_step(kStep);
        m_draw_this_step = due.draw;
        step(due);
        ++steps;
        if (due.draw) break;
    }
    if (steps == 0) return; // nothing new to show: the canvas keeps the last frame
    const double spent = emscripten_get_now() - began;
    if (m_frame_times.size() < kFrameTimesKept)
        m_frame_times.push_back(spent);
    else
        m_frame_times[m_next_time++ % kFrameTimesKept] = spent;
}

void WebRunner::page_visibility(bool hidden) {
    if (hidden == m_hidden) return;
    m_hidden = hidden;
    m_engine.queue_application_event(hidden ? ApplicationEvent::Background
                                            : ApplicationEvent::Foreground);
    if (hidden) {
        m_input->mapper().release_all(static_cast<std::uint32_t>(emscripten_get_now()));
        // Now, not in a later animation frame: a hidden page gets none, and may be frozen.
        step(m_pacer.begin_step(kStep), true);
        m_audio->suspend();
        tapline_store_now();
    } else {
        m_audio->resume();
    }
}

void WebRunner::store_failed(bool full) {
    m_engine.preferences().report_late_save_problem(full ? SaveProblem::NoSpace
                                                         : SaveProblem::Other);
}

void WebRunner::halt() {
    stop();
    m_audio->suspend();
}

void WebRunner::page_leaving() {
    if (m_engine.quit_done()) return;
    m_engine.queue_application_event(ApplicationEvent::Quit);
    step(m_pacer.begin_step(kStep), true);
    stop();
    tapline_store_now();
}

} // namespace platform
