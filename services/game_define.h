#pragma once
// Build-wide identifiers and service settings. They come from the shipped "settings" resource,
// then the file named by --settings, then the environment (TAPLINE_<KEY>, e.g.
// TAPLINE_BUCKETURL), each overriding the one before; code holds no literal of its own.

#include <cstdint>
#include <string>

#include "platform/engine.h"
#include "platform/json_record.h"
#include "services/admob_data.h"

struct GameSettings {
    std::string bundleName;
    std::string oneSignalAppId;
    std::string attributionKey;
    // "local" is the bucket folder shipped with the game's assets.
    std::string bucketUrl = "local";
    std::string storeUrl;
    // The ad network's application id and the unit ids of the release and the test variants.
    std::string adAppId;
    std::string adBannerId;
    std::string adInterstitialId;
    std::string adRewardId;
    std::string adTestBannerId;
    std::string adTestInterstitialId;
    std::string adTestRewardId;
    // The largest music file taken into the cache, downloaded or found there.
    std::int64_t musicMaxBytes = 64 << 20;

    TAPLINE_RECORD(GameSettings, bundleName, oneSignalAppId, attributionKey, bucketUrl, storeUrl,
                   adAppId, adBannerId, adInterstitialId, adRewardId, adTestBannerId,
                   adTestInterstitialId, adTestRewardId, musicMaxBytes)
};

class GameDefine {
public:
    static inline GameSettings settings{};
    // The ad-network ids of this build (the release variant), filled from `settings` by Load.
    static inline AdmobData adMobData{};
    // Settings of our own stand-ins for the outside services live under this key; they are
    // read by those services, not by the game.
    static constexpr const char* kLocalServicesKey = "localServices";

    // Reads the three sources in order. A source that cannot be read or parsed is reported on
    // stderr (file and reason) and skipped.
    static void Load(platform::Engine& engine);
    // The bucket base for downloads: the setting, with "local" resolved to the first assets
    // folder that holds a "bucket" folder (as a file:// address).
    static std::string BucketBase(const platform::Engine& engine);
};
