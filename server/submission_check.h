#pragma once
// What the server accepts as a submission before any re-play: a well-formed replay of a whole
// game on a catalogue chart, played by a person; and, after the re-play, the statistical checks
// that flag a play for review without refusing it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gameplay/replay/replay_file.h"
#include "server/catalogue.h"

namespace server {

struct SubmissionLimits {
    std::size_t maxBytes = 1 << 20;       // a three-minute game is well under 200 KB
    long long maxFrames = 50LL * 60 * 20; // twenty minutes: longer than any catalogue song
};

struct CheckedSubmission {
    ReplayData replay;
    const CatalogueChart* chart = nullptr;
    long long claimedScore = 0;
};

// The replay as data, or the reason it is refused (shown to the player as it stands).
struct SubmissionVerdict {
    std::optional<CheckedSubmission> accepted;
    std::string refusal;
};

SubmissionVerdict CheckSubmission(std::string_view bytes, const Catalogue& catalogue,
                                  const SubmissionLimits& limits);

// Flags for review, from the presses' offsets from their notes (milliseconds, late positive):
// "tight-spread" when they spread implausibly little over many notes, "frame-exact" when every
// press fell in its note's own step, as an input written frame by frame would.
std::vector<std::string> ReviewFlags(const std::vector<float>& pressOffsetsMs);

} // namespace server
