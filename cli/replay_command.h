#pragma once
// `tapline replay FILE [--chart CHART.json]`: re-plays a replay file on the headless backend from
// the values it recorded, prints the result in the `simulate` format, and answers 0 when it equals
// the recorded result, 1 when it differs (stderr names the first differing judgement and its
// frame), 2 when the file cannot be read, is not a replay, or its chart is missing or changed.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "gameplay/replay/replay_file.h"
#include "gameplay/replay/replay_song.h"
#include "platform/result.h"
#include "scenes/game_options.h"

struct ReplayOutcome {
    nlohmann::ordered_json result;
    // Empty when the result is the recorded one.
    std::string difference;
};

// Plays the replay (its chart given, or found by its song); `where` names it in messages. An
// error here is a bad file or chart (exit 2).
platform::Result<ReplayOutcome> RunReplayData(const ReplayData& replay,
                                              const std::optional<ReplayChart>& chart,
                                              const GameOptions& options, const std::string& where);

int RunReplay(const GameOptions& options);
