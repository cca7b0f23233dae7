#pragma once
// How early or late the player's presses were: a summary of one game for the result, and from
// the player's last plays the sound delay that would have centred their presses on the line.
//
// A press's offset is measured on the board, where the game applies the sound delay: the note
// reaches the line the delay after its moment in the music, so a player who presses with the
// music they hear is late by (their device's real delay − the sound delay). The delay plus the
// offset is therefore what each press asks for, and the median over many presses is the
// suggestion.

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "gameplay/replay/replay_file.h"

struct TimingSummary {
    static constexpr float kOnTimeMs = 10;
    static constexpr int kBins = 11;
    static constexpr float kBinMs = 40; // bin 5 holds -20 ms to +20 ms

    int presses = 0;
    float meanMs = 0;   // positive: late on average
    float spreadMs = 0; // standard deviation
    // Presses more than half a frame (10 ms) off the line; those closer are on time.
    int early = 0;
    int late = 0;
    // Presses per 40 ms bin from early to late; the outer bins take everything beyond them.
    std::array<int, kBins> histogram{};
};

TimingSummary SummariseTiming(std::span<const float> offsetsMs);

struct DelaySuggestion {
    float soundDelay = 0; // seconds, to the hundredth
    int presses = 0;
};

inline constexpr int kMinimumSuggestionPresses = 50;
inline constexpr std::size_t kSuggestionPlays = 10;

// None with fewer than `minimumPresses` presses over the plays.
std::optional<DelaySuggestion> SuggestSoundDelay(std::span<const ReplayHeader> plays,
                                                 int minimumPresses = kMinimumSuggestionPresses);
