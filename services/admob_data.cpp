/*
 * Copies the ad ids out of the settings: the base constructor takes the application id, then each
 * variant replaces the three "undefined" unit ids with its own set.
 */
#include "services/admob_data.h"

#include "services/game_define.h"

AdmobData::AdmobData(const GameSettings& settings) : appID(settings.adAppId) {}

AdmobData_Debug::AdmobData_Debug(const GameSettings& settings) : AdmobData(settings) {
    bannerID = settings.adTestBannerId;
    interstitialID = settings.adTestInterstitialId;
    rewardID = settings.adTestRewardId;
}

AdmobData_Release::AdmobData_Release(const GameSettings& settings) : AdmobData(settings) {
    bannerID = settings.adBannerId;
    interstitialID = settings.adInterstitialId;
    rewardID = settings.adRewardId;
}
