/*
 * Turns a command name and its arguments into one call of the matching runner and hands that
 * runner's result back as the exit code. The name is checked first, then the options are parsed
 * once, and those same options go to whichever runner is chosen. Bad input at either step ends
 * with the usage on stderr and code 2. Without a command name the window is tried first, with a
 * headless run as the fallback.
 */
#include "cli/commands.h"

#include <cstdio>
#include <iostream>
#include <set>

#include "cli/import_command.h"
#include "cli/replay_command.h"
#include "cli/simulate.h"
#include "cli/soak.h"
#include "cli/window_command.h"
#include "platform/host/headless_host.h"
#include "scenes/run_game.h"
#include "songs/check_chart.h"

const char* const kUsage =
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

namespace {

int BadArguments(const std::string& message) {
    std::fprintf(stderr, "tapline: %s\n%s", message.c_str(), kUsage);
    return 2;
}

int RunHeadless(const GameOptions& options) {
    platform::HeadlessHost::Options hostOptions;
    hostOptions.screen = options.screen;
    hostOptions.language = ChooseLanguage(options);
    hostOptions.fps = options.fps;
    hostOptions.max_frames = options.maxFrames;
    hostOptions.timeout = options.timeout;
    hostOptions.trace = &std::cout;
    hostOptions.audio_out = options.audioOut;
    platform::HeadlessHost host(hostOptions);
    return RunGame(host, options);
}

} // namespace

int RunCommand(const std::string& command, const std::vector<std::string>& args) {
    // The empty name is listed so that plain `tapline` passes the check. A name added here needs
    // its own branch below; without one it would run on to the last lines and open the window as
    // if no command had been given.
    static const std::set<std::string> known = {"",       "headless", "window",      "simulate",
                                                "replay", "soak",     "check-chart", "import"};
    if (!known.contains(command)) return BadArguments("unknown command " + command);
    auto options = ParseGameOptions(command, args);
    if (!options) return BadArguments(options.error().message);
    if (command == "check-chart")
        return tapline::run_check_chart(options->files, std::cout, std::cerr);
    if (command == "import") return RunImport(*options, std::cout, std::cerr);
    if (command == "headless") return RunHeadless(*options);
    if (command == "simulate") return RunSimulate(*options);
    if (command == "replay") return RunReplay(*options);
    if (command == "soak") return RunSoakCommand(*options);
    if (command == "window") return RunWindow(*options);
    // Only the empty command gets this far. kNoWindow alone leads on to the headless run; any
    // other code, a failure included, is returned as it is.
    int code = RunWindow(*options, WindowFallback::HeadlessDemo);
    if (code != kNoWindow) return code;
    // RunHeadless passes these options on to RunGame, so both fields have to be set before the
    // call.
    options->command = "headless";
    options->demo = true;
    return RunHeadless(*options);
}
