/*
 * Runs the whole game once over a host and returns the exit code. The replay and the script are
 * opened first, then the data folder is chosen, the host opened, the caller's setup run and the
 * application started, in that order. After that a watched replay is queued, and the frames are
 * run either by the caller's driver or by the host with the script. Every early return goes
 * through the same cleanup.
 */
#include "scenes/run_game.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>

#include "gameplay/replay/replay_song.h"
#include "gameplay/replay/replay_watch.h"
#include "platform/resources.h"
#include "scenes/application.h"
#include "scenes/game_commands.h"
#include "scenes/lobby_commands.h"
#include "scenes/play_commands.h"
#include "scenes/service_commands.h"
#include "songs/song_data.h"

// Waits come before clicks because a path can be clicked only once its object exists. The paths
// repeat the object names given by the templates, so renaming an object there breaks the step
// here.
const char* const kDemoScript =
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

void AddGameScriptCommands(platform::ScriptRunner& runner) {
    AddGameCommands(runner);
    AddServiceCommands(runner);
    AddLobbyCommands(runner);
    AddPlayCommands(runner);
}

int RunGame(platform::Host& host, const GameOptions& options, const GameDriver& drive,
            const EngineSetup& setup) {
    const std::string who = options.command.empty() ? "tapline" : "tapline " + options.command;
    auto fail = [&](const std::string& message, int code) {
        std::fprintf(stderr, "%s: %s\n", who.c_str(), message.c_str());
        return code;
    };

    // What the run reads is read, and refused, before anything opens.
    std::optional<ReplayData> watched;
    if (options.watch) {
        auto bytes = platform::read_named_file(*options.watch);
        if (!bytes) return fail(bytes.error().message, 2);
        auto replay = DecodeReplay(*bytes, *options.watch);
        if (!replay) return fail(replay.error().message, 2);
        watched = std::move(*replay);
    }
    // The demo text and the file live as long as the function, because script only points at one
    // of them and is read during the run at the end.
    std::istringstream demo(kDemoScript);
    std::ifstream file;
    std::istream* script = nullptr;
    // The demo wins over a named script, "-" means standard input, and with neither the pointer
    // stays null, which also decides the data folder below.
    if (options.demo) {
        script = &demo;
    } else if (options.script && *options.script == "-") {
        script = &std::cin;
    } else if (options.script) {
        file.open(*options.script);
        if (!file) return fail("cannot read the script " + *options.script, 2);
        script = &file;
    }

    TemporaryFolder temporary(options.command.empty() ? "window" : options.command);
    // The engine ends before its temporary data folder goes.
    struct Closing {
        platform::Host& host;
        // Runs on every return from here on, also when opening the host has failed.
        ~Closing() { host.close(); }
    } closing{host};
    std::filesystem::path dataFolder;
    // A folder named by the caller wins, even for a scripted run. The player's own folder is used
    // only when the host plays for the player and there is no script; a demo therefore gets the
    // temporary one.
    if (options.dataDir) {
        dataFolder = *options.dataDir;
    } else if (host.plays_for_the_player() && !script) {
        auto folder = PlayerDataFolder();
        if (!folder) return fail(folder.error().message, 1);
        dataFolder = *folder;
    } else {
        dataFolder = temporary.path(); // a scripted run is a test, never the player
    }
    platform::EngineConfig config = MakeEngineConfig(options, dataFolder);
    // The host adjusts the finished configuration, so its changes have the last word before
    // opening.
    host.adjust(config);
    if (auto opened = host.open(config); !opened) return fail(opened.error().message, 1);
    platform::Engine& engine = host.engine();
    if (setup) setup(engine);
    if (auto started = StartApplication(engine); !started) return fail(started.error().message, 1);

    // Declared outside the block because FindReplaySong may fill it, and the song must last while
    // the frames run.
    std::unique_ptr<SongData> standIn;
    if (watched) {
        auto song = FindReplaySong(watched->header, std::nullopt, standIn, *options.watch);
        if (!song) return fail(song.error().message, 2);
        engine.create_persistent_object("ReplayWatch")
            .add_component<ReplayWatchStarter>()
            .Watch(std::move(*watched), **song);
    }
    // A driver replaces the host's loop entirely; a script opened above is then not run.
    if (drive) return drive(engine);
    return host.run(script, AddGameScriptCommands);
}
