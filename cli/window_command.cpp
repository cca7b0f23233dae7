#include "cli/window_command.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>

#include "cli/game_commands.h"
#include "cli/import_command.h"
#include "cli/lobby_commands.h"
#include "cli/play_commands.h"
#include "cli/service_commands.h"
#include "gameplay/replay/replay_song.h"
#include "gameplay/replay/replay_watch.h"
#include "platform/local/local_services.h"
#include "platform/resources.h"
#include "platform/sdl/input_latency.h"
#include "platform/sdl/sdl_audio_device.h"
#include "platform/sdl/sdl_device.h"
#include "platform/sdl/sdl_window.h"
#include "platform/sdl/window_commands.h"
#include "platform/sdl/window_frames.h"
#include "scenes/application.h"
#include "songs/song_data.h"

namespace fs = std::filesystem;

namespace {

constexpr double kTimeStep = 1.0 / 50;

int Bad(const std::string& message) {
    std::fprintf(stderr, "tapline window: %s\n", message.c_str());
    return 2;
}

std::optional<platform::ScreenSize> ParseSize(const std::string& text) {
    int w = 0, h = 0;
    char x = 0;
    if (std::sscanf(text.c_str(), "%d%c%d", &w, &x, &h) != 3 || x != 'x' || w <= 0 || h <= 0 ||
        w > 16384 || h > 16384)
        return std::nullopt;
    return platform::ScreenSize{w, h};
}

} // namespace

int RunWindow(std::vector<std::string> args, const CommonOptions& common, WindowFallback fallback,
              const WindowCommands& extra) {
    const auto started = std::chrono::steady_clock::now();
    WindowCommandOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) return std::nullopt;
            return args[++i];
        };
        if (arg == "--script" || arg == "--trace" || arg == "--audio-out" || arg == "--watch") {
            auto v = value();
            if (!v) return Bad(arg + " needs a file name");
            if (arg == "--script") options.script = *v;
            if (arg == "--trace") options.trace = *v;
            if (arg == "--audio-out") options.audioOut = *v;
            if (arg == "--watch") options.watch = *v;
        } else if (arg == "--size" || arg == "--screen") {
            auto v = value();
            auto size = v ? ParseSize(*v) : std::nullopt;
            if (!size) return Bad(arg + " takes WxH, for example 450x800");
            if (arg == "--size") options.size = *size;
            if (arg == "--screen") options.screen = *size;
        } else {
            return Bad("unknown option " + arg);
        }
    }
    // A replay to watch is read, and refused, before any window opens.
    std::optional<ReplayData> watched;
    if (options.watch) {
        auto bytes = platform::read_named_file(*options.watch);
        if (!bytes) return Bad(bytes.error().message);
        auto replay = DecodeReplay(*bytes, *options.watch);
        if (!replay) return Bad(replay.error().message);
        watched = std::move(*replay);
    }

    // The whole script is read first: the window keeps its pace while the script runs.
    std::optional<std::string> script;
    if (options.script) {
        std::ostringstream text;
        if (*options.script == "-") {
            text << std::cin.rdbuf();
        } else {
            std::ifstream file(*options.script);
            if (!file) return Bad("cannot read the script " + *options.script);
            text << file.rdbuf();
        }
        script = text.str();
    }
    std::ofstream traceFile;
    if (options.trace) {
        traceFile.open(*options.trace, std::ios::trunc);
        if (!traceFile) return Bad("cannot write the trace file " + *options.trace);
    }

    // A scripted run is a test, not the player: it gets a fresh folder unless told otherwise.
    TemporaryFolder temporary("window");
    fs::path dataFolder;
    if (common.dataDir) {
        dataFolder = *common.dataDir;
    } else if (script) {
        dataFolder = temporary.path();
    } else {
        auto folder = PlayerDataFolder();
        if (!folder) {
            std::fprintf(stderr, "tapline window: %s\n", folder.error().message.c_str());
            return 1;
        }
        dataFolder = *folder;
    }

    platform::WindowOptions windowOptions;
    windowOptions.screen = options.screen;
    windowOptions.size = options.size;
    auto opened = platform::SdlWindow::open(windowOptions);
    if (auto* failed = std::get_if<platform::SdlWindow::OpenError>(&opened)) {
        if (failed->failure == platform::SdlWindow::Failure::NoDisplay &&
            fallback == WindowFallback::HeadlessDemo) {
            std::fprintf(stderr, "tapline: %s; running the headless demo\n",
                         failed->message.c_str());
            return kNoWindow;
        }
        std::fprintf(stderr, "tapline window: %s\n", failed->message.c_str());
        return 1;
    }
    std::unique_ptr<platform::SdlWindow> window =
        std::move(std::get<std::unique_ptr<platform::SdlWindow>>(opened));

    auto device = std::make_unique<platform::SdlDevice>(window->screen(), ChooseLanguage(common));
    platform::SdlDevice& deviceRef = *device;
    if (options.trace) deviceRef.set_trace_stream(&traceFile);
    platform::EngineConfig config = MakeEngineConfig(common, dataFolder);
    config.time_step = kTimeStep;
    platform::Engine engine(std::move(device), config);
    platform::install_local_services(engine);
    InstallSongImporter(engine);
    platform::SdlAudioDevice::Options audioOptions;
    if (options.audioOut) audioOptions.record = *options.audioOut;
    platform::SdlAudioDevice audio(engine, audioOptions);

    auto renderer = platform::Renderer::create({platform::find_default_fonts()});
    if (!renderer) {
        std::fprintf(stderr, "tapline window: %s\n", renderer.error().message.c_str());
        return 1;
    }
    if (auto started = StartApplication(engine); !started) {
        std::fprintf(stderr, "tapline window: %s\n", started.error().message.c_str());
        return 1;
    }
    std::unique_ptr<SongData> standIn;
    if (watched) {
        auto song = FindReplaySong(watched->header, std::nullopt, standIn, *options.watch);
        if (!song) return Bad(song.error().message);
        engine.create_persistent_object("ReplayWatch")
            .add_component<ReplayWatchStarter>()
            .Watch(std::move(*watched), **song);
    }
    // A script owns the application events; the player's window sends them by its focus.
    platform::WindowFrames frames(engine, *window, deviceRef, **renderer,
                                  script ? platform::WindowFrames::Focus::Ignore
                                         : platform::WindowFrames::Focus::Suspend);
    platform::InputLatencyMeter inputLatency;
    frames.on_step = [&](double gameTime, double moment) {
        audio.step(gameTime, moment);
        inputLatency.stepped(engine.input(), frames.last_input_times(), frames.step_began());
    };
    deviceRef.on_trace =
        [&, watching = std::move(deviceRef.on_trace)](std::uint64_t frame, std::string_view event,
                                                      const nlohmann::ordered_json& fields) {
            if (event == "judgement")
                inputLatency.judged(engine.input(), frames.last_input_times());
            if (watching) watching(frame, event, fields);
        };

    int code = 0;
    if (script) {
        platform::ScriptRunner runner(engine, frames, {});
        AddGameCommands(runner);
        AddServiceCommands(runner);
        AddLobbyCommands(runner);
        AddPlayCommands(runner);
        platform::add_window_commands(runner, frames);
        if (extra) extra(runner, frames);
        std::istringstream lines(*script);
        code = runner.run_script(lines);
        // The window closes at the script's end as the player would close it: the quit save
        // point runs.
        if (!engine.quit_done()) (void)runner.run_line("quit");
    } else {
        frames.play(kTimeStep);
    }
    platform::trace_frame_stats(engine, frames.take_stats());
    // From the command's start (the window, the renderer, the application) to the first frame.
    if (frames.first_draw_time() >= 0) {
        double setup =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() -
            (frames.now() - frames.first_draw_time());
        engine.trace("window", {{"firstFrameMs", std::round(setup * 1e4) / 10},
                                {"graphics", renderer.value()->description()},
                                {"video", window->video_driver()}});
    }
    if (auto latency = inputLatency.summary(); !latency.is_null())
        engine.trace("input_latency", latency);
    deviceRef.on_trace = nullptr;
    return code;
}
