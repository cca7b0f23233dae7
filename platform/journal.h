#pragma once
// The journal's entry. Whatever the outside world answers the game (an ad network's "the video
// earned its reward", whether a video is ready) reaches it here as a typed record, at one point:
// the start of the frame, beside the frame's input, where the frame-input hook may write it down
// (a replay being recorded) or put recorded answers in its place (a replay being played). Game
// code hears the answers the same way in both cases.

#include <cstdint>

namespace platform {

enum class AnswerKind : std::uint8_t { Ad };

struct OutsideAnswer {
    AnswerKind kind = AnswerKind::Ad;
    std::uint8_t code = 0; // what was answered, by kind (AdAnswer for Ad)
    bool operator==(const OutsideAnswer&) const = default;
};

// What an ad network answers, as the game hears it. The values are stored in replay files.
enum class AdAnswer : std::uint8_t {
    RewardedNotLoaded = 0,    // a rewarded video was asked for and none was ready
    RewardedShown = 1,        // a rewarded video was asked for and was ready (it is shown)
    Rewarded = 2,             // the video earned its reward
    RewardedClosed = 3,       // the video closed
    InterstitialNotReady = 4, // an interstitial was asked for and none was ready
    InterstitialReady = 5,    // an interstitial was asked for and was ready (it is shown)
};
inline constexpr int kAdAnswerCount = 6;

inline OutsideAnswer AdAnswered(AdAnswer answer) {
    return {AnswerKind::Ad, static_cast<std::uint8_t>(answer)};
}

} // namespace platform
