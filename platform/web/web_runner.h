#pragma once
// The browser backend's frame loop. The page's animation frames pace the game's fixed 1/50 s
// steps to the browser's clock through the shared FramePacer (late steps are caught up in game
// time, then drawn once; after a long hold-up the game resumes instead of racing). Input is
// gathered per step. The canvas fills the page in portrait and is letterboxed to 9:16 on a
// landscape screen (the page's style sheet); the game sees the logical screen of its shape.
//
// A hidden page is the application in the background, a shown one in the foreground; the
// step that carries a change runs at once, so its save points run before the browser may
// freeze or discard the page, and the player's data is then stored. Leaving the page is a quit.
// A quit stops the game: a tab cannot be closed by the page, so the page says so instead (and
// goes back in the browser's history when the quit came from its back gesture).
//
// Traced besides the game's events: `back_key` with `source` ("key" or "history") when a back
// key reaches the game, so tools see that the browser's back gesture was caught.
//
// The shared renderer draws in the engine's render step of the last step of an animation
// frame, so what end-of-frame sequences capture (the dissolve transition) is that frame.
//
// Left out: frame interpolation between steps, WebGL context loss (the page asks for a reload).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/frame_pacer.h"
#include "platform/engine.h"
#include "platform/render/renderer.h"
#include "platform/web/web_audio.h"
#include "platform/web/web_device.h"
#include "platform/web/web_input.h"

namespace platform {

struct WebRunnerOptions {
    // The screen the game is laid out for; other shapes widen or heighten it.
    ScreenSize configured{720, 1280};
    std::string canvas = "#canvas";
    // Device pixels per CSS pixel, capped at 3: text stays crisp on a phone's screen, and the
    // 4 of a few screens would cost fill rate and show little.
    double max_pixel_ratio = 3.0;
    // The renderer's fonts, best first (their bytes come with the page's packed files).
    std::vector<FontSource> fonts;
};

class WebRunner {
public:
    static constexpr double kStep = 1.0 / 50.0;

    WebRunner(Engine& engine, WebDevice& device, WebRunnerOptions options);
    ~WebRunner();
    WebRunner(const WebRunner&) = delete;
    WebRunner& operator=(const WebRunner&) = delete;

    // Whether the canvas and the renderer are ready; the page has said why not otherwise.
    bool ready() const { return m_renderer != nullptr; }
    // Starts the animation-frame loop and returns; the page keeps it running.
    void start();

    // For the page's hooks (tests and tools).
    const CanvasLayout& layout() const { return m_layout; }
    const RenderTarget& target() const { return m_target; }
    const RenderStats* render_stats() const { return m_renderer ? &m_renderer->stats() : nullptr; }
    // Milliseconds of work (steps and draw) of recent animation frames that ran a step.
    const std::vector<double>& frame_times() const { return m_frame_times; }
    std::uint64_t steps() const { return m_pacer.steps(); }

    // The page's events.
    void page_visibility(bool hidden);
    void page_leaving();
    void store_failed(bool full);
    // Stops the frames for good, without a quit (another tab has the player's data).
    void halt();
    // The engine's render step.
    void paint_in_frame();

private:
    static void animation_frame(void* self);
    void frame();
    // One game step, with the touches of its span (all that is pending when `whole`).
    void step(const FramePacer::Step& due, bool whole = false);
    void update_layout();
    void paint();
    void stop();

    Engine& m_engine;
    WebDevice& m_device;
    WebRunnerOptions m_options;
    CanvasLayout m_layout;
    RenderTarget m_target;
    bool m_layout_dirty = true;
    std::unique_ptr<Renderer> m_renderer;
    std::unique_ptr<WebInput> m_input;
    std::unique_ptr<WebAudioOutput> m_audio;
    std::unique_ptr<PaceClock> m_clock;
    FramePacer m_pacer;
    FrameInput m_frame_input;
    std::vector<double> m_frame_times;
    std::size_t m_next_time = 0;
    bool m_running = false;
    bool m_hidden = false;
    bool m_draw_this_step = false;
    bool m_drawn = false;
    int m_context = 0;
};

} // namespace platform
