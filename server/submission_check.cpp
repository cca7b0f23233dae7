#include "server/submission_check.h"

#include <cmath>

namespace server {

namespace {

// Below this many presses a tight spread is luck, not a sign.
constexpr std::size_t kMinPressesForFlags = 30;
// A very good player's presses spread by 15-30 ms; a few ms is a machine's.
constexpr double kTightSpreadMs = 5.0;
// Half a 50-per-second step: a press within it lands in the note's own step.
constexpr double kHalfStepMs = 10.0;

} // namespace

SubmissionVerdict CheckSubmission(std::string_view bytes, const Catalogue& catalogue,
                                  const SubmissionLimits& limits) {
    auto refuse = [](std::string reason) { return SubmissionVerdict{std::nullopt, reason}; };
    if (bytes.size() > limits.maxBytes)
        return refuse("the replay is larger than " + std::to_string(limits.maxBytes) + " bytes");
    if (!LooksLikeReplayFile(bytes)) return refuse("the body is not a replay file");
    auto replay = DecodeReplay(bytes, "the replay");
    if (!replay) return refuse(replay.error().message);
    const ReplayHeader& header = replay->header;
    if (header.endFrame > limits.maxFrames)
        return refuse("the replay is longer than " + std::to_string(limits.maxFrames) + " frames");
    if (header.autoplay) return refuse("an autoplayed game is not ranked");
    // Slowed down or cut to a section, a practice game is no score of the song.
    if (header.practice) return refuse("a practice game is not ranked");
    if (header.end != ReplayEnd::Result) return refuse("the game did not reach its result");
    const CatalogueChart* chart = catalogue.find(header.chartSha256);
    if (!chart) return refuse("the chart is not one of the catalogue's");
    if (header.track < 0 || header.track >= chart->tracks)
        return refuse("the chart has no track " + std::to_string(header.track));
    const auto& result = header.result;
    if (!result.is_object() || !result.contains("score") || !result["score"].is_number_integer())
        return refuse("the replay holds no result");
    const long long claimedScore = result["score"].get<long long>();
    CheckedSubmission checked{std::move(*replay), chart, claimedScore};
    return SubmissionVerdict{std::move(checked), ""};
}

std::vector<std::string> ReviewFlags(const std::vector<float>& pressOffsetsMs) {
    std::vector<std::string> flags;
    const std::size_t n = pressOffsetsMs.size();
    if (n < kMinPressesForFlags) return flags;
    double sum = 0;
    bool allInOwnStep = true;
    for (float offset : pressOffsetsMs) {
        sum += offset;
        if (std::fabs(offset) > kHalfStepMs) allInOwnStep = false;
    }
    const double mean = sum / static_cast<double>(n);
    double squares = 0;
    for (float offset : pressOffsetsMs)
        squares += (offset - mean) * (offset - mean);
    const double spread = std::sqrt(squares / static_cast<double>(n));
    if (spread < kTightSpreadMs) flags.push_back("tight-spread");
    if (allInOwnStep) flags.push_back("frame-exact");
    return flags;
}

} // namespace server
