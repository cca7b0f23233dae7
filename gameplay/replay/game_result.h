#pragma once
// The result of the game in play, in the output format of `tapline simulate` (keys in its
// order), read from the game controller, the board and the play log.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "gameplay/replay/float_json.h"
#include "player/game_rank.h"

// `resultFrame` is the frame (from the game's start) in which the result popup opened, none when
// the game ended another way; `resultJewel` the popup's reward, null without the popup.
nlohmann::ordered_json GameResultJson(std::optional<long long> resultFrame,
                                      const nlohmann::ordered_json& resultJewel);

const char* RankName(GameRank rank);

// Where two results part: the first judgement that differs, named with its frame, else the
// first other field; empty when they are equal.
std::string FirstDifference(const nlohmann::ordered_json& recorded,
                            const nlohmann::ordered_json& replayed);
