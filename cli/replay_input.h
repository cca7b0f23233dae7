#pragma once
// The touch lists of a replay, by frame, as `simulate --replay` reads them from a file:
//   {"frames": [{"frame": 231, "touches": [{"fingerId": 0, "phase": "began",
//                "position": [360, 640], "deltaPosition": [0, 0]}]}]}
// The file is outside input: every value is checked for its kind and range.

#include <map>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/result.h"

// Touch lists by frame (counted from the frame in which the game starts).
using Replay = std::map<long long, std::vector<platform::Touch>>;

// Reads a replay file's text; `where` names it in the messages.
platform::Result<Replay> ParseReplay(const std::string& text, const std::string& where);
