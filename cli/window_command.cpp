/*
 * Runs the game in a desktop window on an SDL host built from the command-line options, and
 * answers kNoWindow when the caller should run the headless demo instead.
 */
#include "cli/window_command.h"

#include <cstdio>
#include <fstream>

#include "cli/import_command.h"
#include "scenes/run_game.h"

int RunWindow(const GameOptions& options, WindowFallback fallback,
              const platform::SdlHost::WindowCommands& extra) {
    // Declared before the host, which is given a pointer to it, so that it is destroyed after the
    // host.
    std::ofstream trace;
    if (options.trace) {
        trace.open(*options.trace, std::ios::trunc);
        if (!trace) {
            std::fprintf(stderr, "tapline window: cannot write the trace file %s\n",
                         options.trace->c_str());
            return 2;
        }
    }
    platform::SdlHost::Options hostOptions;
    hostOptions.screen = options.screen;
    hostOptions.size = options.size;
    hostOptions.language = ChooseLanguage(options);
    hostOptions.trace = options.trace ? &trace : nullptr;
    hostOptions.audio_out = options.audioOut;
    hostOptions.extra = extra;
    hostOptions.headless_fallback = fallback == WindowFallback::HeadlessDemo;
    platform::SdlHost host(hostOptions);
    int code = RunGame(host, options, {}, InstallSongImporter);
    // Other failures keep their own code, even where the fallback is allowed.
    if (code != 0 && host.no_display() && fallback == WindowFallback::HeadlessDemo)
        return kNoWindow;
    return code;
}
