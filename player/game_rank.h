#pragma once
// The rank of a cleared game; larger is better. Stored as the integer value, and F (0) also
// stands for "no rank yet" in a song's best ranks.

#include <cstdint>

enum class GameRank : std::int32_t { F = 0, C = 1, B = 2, A = 3, S = 4 };
