// The `tapline` executable: plays the game, or runs one of the tool commands.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "build_number.h"
#include "cli/game_commands.h"
#include "cli/import_command.h"
#include "cli/lobby_commands.h"
#include "cli/options.h"
#include "cli/play_commands.h"
#include "cli/replay_command.h"
#include "cli/service_commands.h"
#include "cli/simulate.h"
#include "cli/soak.h"
#include "cli/window_command.h"
#include "platform/audio/offline_recorder.h"
#include "platform/headless/headless_device.h"
#include "platform/headless/headless_runner.h"
#include "platform/local/local_services.h"
#include "platform/resources.h"
#include "scenes/application.h"
#include "services/global_setting.h"
#include "songs/check_chart.h"

namespace {

constexpr const char* kUsage =
    "usage: tapline [window|headless|check-chart|simulate|replay|soak|import] [options]\n"
    "  tapline                       play in a window (the headless demo without a display)\n"
    "  tapline window [--script FILE|-] [--size WxH] [--screen WxH] [--trace FILE]\n"
    "                 [--audio-out FILE.wav] [--watch REPLAY]\n"
    "  tapline headless [--script FILE|-] [--demo] [--screen WxH] [--fps N] [--max-frames N]\n"
    "                   [--audio-out FILE.wav] [--timeout SECONDS]   (SECONDS: the wall-clock\n"
    "                   limit of the run)\n"
    "  tapline check-chart FILE...    check note charts\n"
    "  tapline import PATH... [--title TEXT] [--artist TEXT]   songs from outside (song\n"
    "                   folders, .sm, .ssc, .osu) into the player's songs\n"
    "  tapline simulate --chart CHART.json --track N (--replay REPLAY.json | --autoplay)\n"
    "                   [--cleared-before]   play one game and print its result as JSON\n"
    "  tapline replay FILE [--chart CHART.json]   re-play a recorded game and check its result\n"
    "  tapline soak [--games N]       many games of random input in one process; checks the\n"
    "                                 record after every save, samples memory after every game\n"
    "common options: --data-dir DIR --assets DIR --language en|ko --settings FILE --seed N\n";

int BadArguments(const std::string& message) {
    std::fprintf(stderr, "tapline: %s\n%s", message.c_str(), kUsage);
    return 2;
}

// The first run of a fresh player: the lobby with its tutorial blocker, calibration, the
// first song played by the autoplayer through its note tutorials, the result, the lobby again.
constexpr const char* kDemoScript =
    "until scene Lobby\n"
    "until popup PopupTutorialBlocker\n"
    "click Managers/PopupManager/PopupCanvas/PopupParent/PopupTutorialBlocker/Checker\n"
    "until scene SyncRhythm 3000\n"
    "frames 100\n"
    "click Canvas/ButtonConfirm\n"
    "until scene Game 3000\n"
    "frames 20\n"
    "click DifficultyButtons/DifficultyButton\n"
    "autoplay on\n"
    "until popup PopupGameResult 20000\n"
    "frames 300\n"
    "click Managers/PopupManager/PopupCanvas/PopupParent/PopupGameResult/ButtonLobby\n"
    "until scene Lobby 3000\n"
    "frames 50\n";

int RunHeadless(std::vector<std::string> args, const CommonOptions& common) {
    std::optional<std::string> script;
    std::optional<std::string> audioOut;
    bool demo = false;
    platform::ScreenSize screen{720, 1280};
    platform::HeadlessRunner::Options runOptions;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) return std::nullopt;
            return args[++i];
        };
        if (arg == "--demo") {
            demo = true;
        } else if (arg == "--script") {
            script = value();
            if (!script) return BadArguments("--script needs a file name or -");
        } else if (arg == "--audio-out") {
            audioOut = value();
            if (!audioOut) return BadArguments("--audio-out needs a file name");
        } else if (arg == "--screen") {
            auto v = value();
            int w = 0, h = 0;
            char x = 0;
            if (!v || std::sscanf(v->c_str(), "%d%c%d", &w, &x, &h) != 3 || x != 'x' || w <= 0 ||
                h <= 0)
                return BadArguments("--screen takes WxH, for example 720x1280");
            screen = {w, h};
        } else if (arg == "--timeout") {
            auto v = value();
            auto seconds = v ? platform::ScriptRunner::parse_number(*v, arg)
                             : platform::Result<float>(platform::Error{arg + " needs a value"});
            if (!seconds || *seconds <= 0 || *seconds > 1e6f)
                return BadArguments("--timeout takes a number of seconds above 0");
            runOptions.timeout = std::chrono::milliseconds(
                static_cast<long long>(std::ceil(static_cast<double>(*seconds) * 1000)));
        } else if (arg == "--fps" || arg == "--max-frames") {
            auto v = value();
            auto n = v ? platform::ScriptRunner::parse_count(*v, arg)
                       : platform::Result<long long>(platform::Error{arg + " needs a value"});
            if (!n || (arg == "--fps" && (*n < 1 || *n > 1000)))
                return BadArguments(arg + " takes a whole number" +
                                    (arg == "--fps" ? std::string(" from 1 to 1000") : ""));
            if (arg == "--fps") runOptions.fps = static_cast<int>(*n);
            if (arg == "--max-frames") runOptions.max_frames = *n;
        } else {
            return BadArguments("unknown option " + arg);
        }
    }
    if (demo && script) return BadArguments("--demo and --script exclude each other");

    std::unique_ptr<std::istream> scriptFile;
    std::istringstream demoScript(kDemoScript);
    std::istream* input = &std::cin;
    if (demo) {
        input = &demoScript;
    } else if (script && *script != "-") {
        scriptFile = std::make_unique<std::ifstream>(*script);
        if (!*scriptFile) return BadArguments("cannot read the script " + *script);
        input = scriptFile.get();
    }

    TemporaryFolder temporary("headless");
    std::filesystem::path dataFolder = common.dataDir ? *common.dataDir : temporary.path();
    auto device = std::make_unique<platform::HeadlessDevice>(screen, ChooseLanguage(common));
    device->set_keep_trace(false);
    device->set_trace_stream(&std::cout);
    platform::HeadlessDevice& deviceRef = *device;
    platform::EngineConfig config = MakeEngineConfig(common, dataFolder);
    config.time_step = 1.0 / runOptions.fps;
    platform::Engine engine(std::move(device), config);
    platform::install_local_services(engine);
    platform::OfflineRecorder* recorder =
        audioOut ? &engine.module<platform::OfflineRecorder>() : nullptr;
    if (recorder)
        if (auto recording = recorder->start(*audioOut); !recording)
            return BadArguments(recording.error().message);
    if (auto started = StartApplication(engine); !started) {
        std::fprintf(stderr, "tapline: %s\n", started.error().message.c_str());
        return 1;
    }
    platform::HeadlessRunner runner(engine, deviceRef, runOptions);
    AddGameCommands(runner);
    AddServiceCommands(runner);
    AddLobbyCommands(runner);
    AddPlayCommands(runner);
    int code = runner.run_script(*input);
    std::cout.flush();
    if (recorder)
        if (auto recorded = recorder->finish(); !recorded) {
            std::fprintf(stderr, "tapline: %s\n", recorded.error().message.c_str());
            if (code == 0) code = 1;
        }
    return code;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    auto common = TakeCommonOptions(args);
    if (!common) return BadArguments(common.error().message);
    std::string command = args.empty() ? "" : args.front();
    if (!args.empty() &&
        (command.rfind("--", 0) != 0 || command == "--version" || command == "--help"))
        args.erase(args.begin());
    else
        command = "";

    if (command == "headless") return RunHeadless(args, *common);
    if (command == "simulate") return RunSimulate(args, *common);
    if (command == "replay") return RunReplay(args, *common);
    if (command == "soak") return RunSoakCommand(args, *common);
    if (command == "window") return RunWindow(args, *common);
    if (command == "check-chart") return tapline::run_check_chart(args, std::cout, std::cerr);
    if (command == "import") return RunImport(args, *common, std::cout, std::cerr);
    if (command == "--version" || command == "version") {
        std::filesystem::path config = FindAssetsFolder(*common) / "config.json.android";
        ConfigJson version;
        if (auto text = platform::read_file(config)) {
            if (auto parsed = GlobalSetting::ParseConfig(*text, config.string())) version = *parsed;
        }
        std::printf("tapline %s (build %s)\n", version.AppVersion.c_str(), TAPLINE_BUILD_NUMBER);
        return 0;
    }
    if (command == "help" || command == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (command.empty()) {
        if (!args.empty()) return BadArguments("unknown option " + args.front());
        int code = RunWindow({}, *common, WindowFallback::HeadlessDemo);
        return code == kNoWindow ? RunHeadless({"--demo"}, *common) : code;
    }
    return BadArguments("unknown command " + command);
}
