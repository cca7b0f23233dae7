#pragma once
// Settings of our own stand-ins for the outside services: how the local ad network answers, how
// often the push inbox is read and when a download counts as stalled. They live under
// "localServices" in the same sources as the build's identifiers: the shipped "settings" resource,
// then the --settings file, then the environment (TAPLINE_<KEY>, e.g. TAPLINE_ADREWARDED=fail),
// each overriding the one before.

#include <string>
#include <string_view>

#include "platform/engine.h"
#include "platform/json_record.h"

namespace platform {

// What a shown rewarded video ends with, or that loads fail.
enum class RewardedAnswer { Reward, Close, Fail };
// Whether interstitial loads succeed.
enum class InterstitialAnswer { Loaded, Fail };

struct LocalServiceSettings {
    // "reward" (the player watches to the end), "close" (closed early) or "fail" (no fill).
    std::string adRewarded = "reward";
    // "loaded" or "fail".
    std::string adInterstitial = "loaded";
    // Seconds of game time from a load request to its answer.
    float adLoadDelay = 0.5f;
    // Seconds of game time a full-screen ad stays up before it closes itself.
    float adShowLength = 1.0f;
    // Seconds of game time between two looks into the push inbox.
    float pushInboxInterval = 1.0f;
    // Seconds a download may go on at under 1000 bytes a second before it fails as stalled.
    float downloadStallSeconds = 20.0f;

    TAPLINE_RECORD(LocalServiceSettings, adRewarded, adInterstitial, adLoadDelay, adShowLength,
                   pushInboxInterval, downloadStallSeconds)
};

inline constexpr std::string_view kLocalServicesKey = "localServices";

Result<RewardedAnswer> parse_rewarded_answer(std::string_view text);
Result<InterstitialAnswer> parse_interstitial_answer(std::string_view text);
std::string_view rewarded_answer_name(RewardedAnswer answer);
std::string_view interstitial_answer_name(InterstitialAnswer answer);

// Reads the three sources. A source that cannot be read, or a value that is out of range or of
// the wrong type, is reported on stderr (where and why) and skipped; the defaults stand.
LocalServiceSettings read_local_service_settings(Engine& engine);

// Applies one source's "localServices" object over `settings`; the error names `where`.
Status overlay_local_service_settings(LocalServiceSettings& settings,
                                      const nlohmann::ordered_json& section,
                                      const std::string& where);

} // namespace platform
