#pragma once
// `tapline simulate`: one game of the real game scene on the headless backend, played from a
// replay of touch lists or by the autoplayer, reported as one JSON object.

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cli/replay_input.h"
#include "gameplay/replay/replay_file.h"
#include "platform/input.h"
#include "platform/result.h"
#include "scenes/game_options.h"
#include "songs/chart.h"

struct SimulationSetup {
    tapline::SongNoteData chart;
    int track = 0;
    bool autoplay = false;
    Replay replay; // not read with `autoplay`
    // A replay file given as the replay (its input is used; its record values are not).
    std::optional<ReplayData> replayFile;
    bool clearedBefore = false;
};

// Reads the files the command's options name.
platform::Result<SimulationSetup> ReadSimulationSetup(const GameOptions& options);
// Plays the game; the answer is the output object, keys in the contract's order.
platform::Result<nlohmann::ordered_json> Simulate(const SimulationSetup& setup,
                                                  const GameOptions& options);

// The command: prints the object on stdout and answers 0, or a one-line message on stderr and 2.
int RunSimulate(const GameOptions& options);
