#pragma once
// The game wired once over a host: the data folder, the engine's configuration, our own outside
// services (the host installs them), the scenes, a replay to watch, then the frames: the script
// with the game's commands, the host's own loop, or a driver of the caller's (simulate, replay,
// soak). Every command of the `tapline` executable, the preview tool and the browser's page are a
// few lines over it.

#include <functional>

#include "platform/host/host.h"
#include "scenes/game_options.h"

// The script that `--demo` runs: the first run of a fresh player to the lobby, the first song
// played by the autoplayer to its result, back to the lobby.
extern const char* const kDemoScript;

// Adds the game's script commands (the game's, the outside services', the lobby's, playing).
void AddGameScriptCommands(platform::ScriptRunner& runner);

// Runs the frames itself once the application has started; answers the exit code.
using GameDriver = std::function<int(platform::Engine& engine)>;

// What a caller adds to the engine once it is open, before the game starts (the desktop's song
// importer, for the songs dropped on its window).
using EngineSetup = std::function<void(platform::Engine& engine)>;

// Answers the exit code: 0, 1 when the run failed (a message on stderr), 2 for bad arguments
// (an unreadable script, a replay to watch that cannot be read).
int RunGame(platform::Host& host, const GameOptions& options, const GameDriver& drive = {},
            const EngineSetup& setup = {});
