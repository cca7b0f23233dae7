#pragma once
// How well a note was played. The values index the judgement windows and the judgement counts.

#include <cstdint>
#include <string_view>

enum class JudgementType : std::int32_t { Perfect = 0, Great = 1, Good = 2, Miss = 3 };

inline constexpr int kJudgementTypeCount = 4;

// The member's name ("Perfect", ...), as traces and results print it.
std::string_view JudgementTypeName(JudgementType type);
