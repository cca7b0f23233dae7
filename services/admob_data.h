#pragma once
// The ad-network identifiers. The base record knows only the application's id; the two
// variants fill in the unit ids, all taken from the settings.

#include <string>

struct GameSettings;

struct AdmobData {
    std::string appID;
    std::string bannerID = "undefined";
    std::string interstitialID = "undefined";
    std::string rewardID = "undefined";

    AdmobData() = default;
    explicit AdmobData(const GameSettings& settings);
};

// The network's published test units, for builds that must never show real ads.
struct AdmobData_Debug : AdmobData {
    explicit AdmobData_Debug(const GameSettings& settings);
};

// The application's own units; the build uses these.
struct AdmobData_Release : AdmobData {
    explicit AdmobData_Release(const GameSettings& settings);
};
