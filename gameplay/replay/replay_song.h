#pragma once
// The song a replay was played on: found by its name in the song catalogue (the name is only
// compared, never made into a path), with its chart checked against the one the replay
// recorded, by SHA-256 of the chart's text.

#include <memory>
#include <optional>
#include <string>

#include "gameplay/replay/replay_file.h"
#include "platform/result.h"

class SongData;

struct ReplayChart {
    std::string text;  // the chart's text
    std::string where; // its file, for messages
};

// With `chart`, that chart is played (it must still be the recorded one); a song the catalogue
// lacks then gets a stand-in record, kept in `standIn`. `where` names the replay in messages.
platform::Result<SongData*> FindReplaySong(const ReplayHeader& header,
                                           const std::optional<ReplayChart>& chart,
                                           std::unique_ptr<SongData>& standIn,
                                           const std::string& where);
