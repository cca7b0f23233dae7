/*
 * Runs the engine in a desktop window, either from a script or from the player's input. open()
 * builds the window, the device, the engine, the audio device and the renderer in that order, each
 * resting on earlier ones, and close() takes them down. run() needs all of them: it ties the frame
 * loop to audio and latency measurement through callbacks, then plays to the end and traces what
 * it measured.
 */
#include "platform/host/sdl_host.h"

#include <cmath>
#include <iterator>
#include <sstream>

#include "platform/local/local_services.h"
#include "platform/sdl/input_latency.h"
#include "platform/sdl/sdl_audio_device.h"
#include "platform/sdl/sdl_device.h"
#include "platform/sdl/sdl_window.h"
#include "platform/sdl/window_commands.h"

namespace platform {

SdlHost::SdlHost(Options options)
    : m_options(std::move(options)), m_started(std::chrono::steady_clock::now()) {}

SdlHost::~SdlHost() {
    close();
}

// The renderer first, then the audio device that plays the engine's mixer, the engine, and the
// window last.
void SdlHost::close() {
    m_renderer.reset();
    m_audio.reset();
    m_engine.reset();
    // The engine owned the device, so this pointer dangles once the engine is gone.
    m_device = nullptr;
    m_window.reset();
}

Status SdlHost::open(const EngineConfig& config) {
    WindowOptions windowOptions;
    windowOptions.screen = m_options.screen;
    windowOptions.size = m_options.size;
    auto opened = SdlWindow::open(windowOptions);
    if (auto* failed = std::get_if<SdlWindow::OpenError>(&opened)) {
        // Set on every failure to open the window, so no_display() tells a missing display from
        // other causes. The caller still has to start the headless run itself; only the message
        // changes here.
        m_no_display = failed->failure == SdlWindow::Failure::NoDisplay;
        if (m_no_display && m_options.headless_fallback)
            return Error{failed->message + "; running the headless demo"};
        return Error{failed->message};
    }
    m_window = std::move(std::get<std::unique_ptr<SdlWindow>>(opened));

    // The screen is taken from the opened window, not from the options, so the device reports what
    // the window settled on.
    auto device = std::make_unique<SdlDevice>(m_window->screen(), m_options.language);
    m_device = device.get();
    if (m_options.trace) m_device->set_trace_stream(m_options.trace);
    EngineConfig stepped = config;
    stepped.time_step = kTimeStep;
    m_engine = std::make_unique<Engine>(std::move(device), stepped);
    install_local_services(*m_engine);
    SdlAudioDevice::Options audioOptions;
    if (m_options.audio_out) audioOptions.record = *m_options.audio_out;
    m_audio = std::make_unique<SdlAudioDevice>(*m_engine, audioOptions);

    auto renderer = Renderer::create({find_default_fonts()});
    // A failure here leaves the window, engine and audio already built; close() or the destructor
    // releases them.
    if (!renderer) return renderer.error();
    m_renderer = std::move(*renderer);
    return Ok{};
}

int SdlHost::run(std::istream* script, const Commands& commands) {
    Engine& engine = *m_engine;
    SdlDevice& device = *m_device;
    // The whole script is read first: the window keeps its pace while the script runs.
    std::optional<std::string> text;
    if (script) text = std::string(std::istreambuf_iterator<char>(*script), {});

    // With a script, focus changes are ignored, so switching windows cannot disturb the run; for a
    // player they suspend the game.
    WindowFrames frames(engine, *m_window, device, *m_renderer,
                        text ? WindowFrames::Focus::Ignore : WindowFrames::Focus::Suspend);
    InputLatencyMeter inputLatency;
    frames.on_step = [&](double gameTime, double moment) {
        m_audio->step(gameTime, moment);
        inputLatency.stepped(engine.input(), frames.last_input_times(), frames.step_began());
    };
    engine.on_input_answered = [&] {
        inputLatency.judged(engine.input(), frames.last_input_times());
    };

    int code = 0;
    if (text) {
        ScriptRunner runner(engine, frames, {});
        if (commands) commands(runner);
        add_window_commands(runner, frames);
        if (m_options.extra) m_options.extra(runner, frames);
        std::istringstream lines(*text);
        code = runner.run_script(lines);
        // The window closes at the script's end as the player would close it: the quit save
        // point runs.
        if (!engine.quit_done()) (void)runner.run_line("quit");
    } else {
        frames.play(kTimeStep);
    }
    trace_frame_stats(engine, frames.take_stats());
    // From the host's start (the window, the renderer, the application) to the first frame.
    if (frames.first_draw_time() >= 0) {
        // Time since the host was built, less the time since the first draw. If 12.0 s have passed
        // in all and the first draw was 11.2 s ago, setup took 0.8 s, traced as 800 ms; the
        // rounding below keeps one decimal of a millisecond.
        double setup =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - m_started).count() -
            (frames.now() - frames.first_draw_time());
        engine.trace("window", {{"firstFrameMs", std::round(setup * 1e4) / 10},
                                {"graphics", m_renderer->description()},
                                {"video", m_window->video_driver()}});
    }
    if (auto latency = inputLatency.summary(); !latency.is_null())
        engine.trace("input_latency", latency);
    // The callback refers to locals of this function while the engine lives on until close(), so
    // it must be removed before returning.
    engine.on_input_answered = nullptr;
    return code;
}

} // namespace platform
