/*
 * Boils press offsets down to one game's figures and, over several games, to a sound delay.
 */
#include "gameplay/replay/timing_feedback.h"

#include <algorithm>
#include <cmath>

TimingSummary SummariseTiming(std::span<const float> offsetsMs) {
    TimingSummary summary;
    summary.presses = static_cast<int>(offsetsMs.size());
    // With no presses the summary stays all zero, and the divisions below never meet a count of 0.
    if (offsetsMs.empty()) return summary;
    double sum = 0;
    for (float ms : offsetsMs) {
        sum += ms;
        summary.early += ms < -TimingSummary::kOnTimeMs;
        summary.late += ms > TimingSummary::kOnTimeMs;
        // Rounds to the nearest bin: 30 ms gives floor(0.75 + 0.5) = 1, so bin 6, while -20 ms
        // still falls in bin 5.
        int bin = static_cast<int>(std::floor(ms / TimingSummary::kBinMs + 0.5)) +
                  TimingSummary::kBins / 2;
        ++summary.histogram[static_cast<std::size_t>(std::clamp(bin, 0, TimingSummary::kBins - 1))];
    }
    const double mean = sum / static_cast<double>(offsetsMs.size());
    double squares = 0;
    for (float ms : offsetsMs)
        squares += (ms - mean) * (ms - mean);
    summary.meanMs = static_cast<float>(mean);
    summary.spreadMs =
        static_cast<float>(std::sqrt(squares / static_cast<double>(offsetsMs.size())));
    return summary;
}

std::optional<DelaySuggestion> SuggestSoundDelay(std::span<const ReplayHeader> plays,
                                                 int minimumPresses) {
    // Each press is added to its own play's delay, so plays under different delays can be pooled:
    // 0.10 s and 30 ms late ask for 0.13 s.
    std::vector<double> wanted;
    for (const ReplayHeader& play : plays)
        for (float ms : play.pressOffsetsMs)
            wanted.push_back(static_cast<double>(play.record.soundDelay) + ms / 1000.0);
    // The empty test matters when `minimumPresses` is 0 or less, as the median needs an element.
    if (wanted.empty() || static_cast<int>(wanted.size()) < minimumPresses) return std::nullopt;
    std::sort(wanted.begin(), wanted.end());
    const std::size_t half = wanted.size() / 2;
    const double median = wanted.size() % 2 ? wanted[half] : (wanted[half - 1] + wanted[half]) / 2;
    DelaySuggestion suggestion;
    suggestion.soundDelay = static_cast<float>(std::round(median * 100) / 100);
    suggestion.presses = static_cast<int>(wanted.size());
    return suggestion;
}
