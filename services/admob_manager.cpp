/*
 * Loads and shows the banner, interstitials and rewarded videos, and turns the network's reports
 * into game actions. InitAds requests all three formats once; after that, update requests a
 * replacement when an interstitial or video has closed, and the Show methods retry after a failed
 * load. The handlers capture the shared flags rather than the manager, and update or a Show method
 * consumes what they raise. The ids in GameDefine::adMobData are read at each request, so they
 * must be filled in before awake runs.
 */
#include "services/admob_manager.h"

#include "popups/popup_warning.h"
#include "services/game_define.h"
#include "services/global_setting.h"
#include "ui/dynamic_canvas_scaler.h"

using platform::AdRequest;

void AdMobEventFlags::HandleLoadedRewardVideo() {
    DebugX::Log("HandleRewardBasedVideoLoaded event received");
}
void AdMobEventFlags::HandleOpeningRewardVideo() {
    DebugX::Log("HandleRewardBasedVideoOpened event received");
}
void AdMobEventFlags::HandleStartedRewardVideo() {
    DebugX::Log("HandleRewardBasedVideoStarted event received");
}
void AdMobEventFlags::HandleCompletedRewardVideo() {
    DebugX::Log("HandleRewardBasedVideoCompleted event received");
}
void AdMobEventFlags::HandleLeavingApplicationRewardVideo() {
    DebugX::Log("HandleRewardBasedVideoLeftApplication event received");
}

AdRequest AdMobManager::MakeRequest() {
    return AdRequest{{{"max_ad_content_rating", "T"}}};
}

platform::AdNetwork* AdMobManager::Network() const {
    // Can be null, so each caller tests it before use.
    return engine().module<platform::AdNetworkModule>().network();
}

void AdMobManager::awake() {
    MonoSingleton<AdMobManager>::awake();
    // The network's ads and its shared rewarded video belong to one manager.
    if (_instance.get() == this) InitAds();
}

void AdMobManager::InitAds() {
    platform::AdNetwork* network = Network();
    if (!network) return;
    network->set_full_screen_pause(platform::FullScreenPause::Pause);
    network->initialize(GameDefine::adMobData.appID);
    RequestBanner();
    RequestInterstitial();
    InitReward();
}

void AdMobManager::RequestBanner() {
    platform::AdNetwork* network = Network();
    if (!network) return;
    banner = network->create_banner(GameDefine::adMobData.bannerID, platform::BannerSize::Smart,
                                    platform::AdPosition::Bottom);
    // Set before load so that no early report is missed. The capture copies the shared_ptr, which
    // keeps the flags alive for as long as the handler exists.
    banner->set_handlers({.on_opened = [flags = flags] { flags->HandleClickedBanner(); }});
    banner->load(MakeRequest());
    // The banner loads out of sight and appears only when ShowBannerAd is called.
    banner->hide();
}

void AdMobManager::RequestInterstitial() {
    platform::AdNetwork* network = Network();
    if (!network) return;
    // Every request builds a new object and destroys the previous one. It is therefore called from
    // awake, update or ShowInterstitial, and not from the interstitial's own handlers.
    interstitial = std::make_unique<platform::JournaledInterstitial>(
        engine(), network->create_interstitial(GameDefine::adMobData.interstitialID));
    interstitial->set_handlers({
        .on_failed_to_load =
            [flags = flags](const std::string&) { flags->HandleLoadFailedInterstitial(); },
        .on_closed = [flags = flags] { flags->HandleClosedInterstitial(); },
    });
    interstitial->load(MakeRequest());
}

void AdMobManager::InitReward() {
    platform::AdNetwork* network = Network();
    if (!network) return;
    journaledVideo =
        std::make_unique<platform::JournaledRewardedVideo>(engine(), network->rewarded_video());
    // A non-owning pointer to the journaling wrapper, which journaledVideo owns; the two must be
    // replaced together. Handlers are set once here, and later loads reuse the same object.
    rewardBasedVideoAd = journaledVideo.get();
    std::shared_ptr<AdMobEventFlags> f = flags;
    rewardBasedVideoAd->set_handlers({
        .on_loaded = [f] { f->HandleLoadedRewardVideo(); },
        .on_failed_to_load = [f](const std::string&) { f->HandleLoadFailedRewardVideo(); },
        .on_opening = [f] { f->HandleOpeningRewardVideo(); },
        .on_started = [f] { f->HandleStartedRewardVideo(); },
        .on_rewarded = [f](const platform::AdReward&) { f->HandleRewardedRewardVideo(); },
        .on_closed = [f] { f->HandleClosedRewardVideo(); },
        .on_completed = [f] { f->HandleCompletedRewardVideo(); },
        .on_leaving_application = [f] { f->HandleLeavingApplicationRewardVideo(); },
    });
    RequestReward();
}

void AdMobManager::RequestReward() {
    // The pointer stays null without a network, which makes this call do nothing.
    if (rewardBasedVideoAd) rewardBasedVideoAd->load(MakeRequest(), GameDefine::adMobData.rewardID);
}

void AdMobManager::ShowBannerAd() {
    if (banner) banner->show();
}

void AdMobManager::HideBannerAd() {
    if (banner) banner->hide();
}

bool AdMobManager::ShowInterstitial(int increaseCount) {
    // The credit grows even when nothing can be shown. With steps of 1, the first call returns
    // false and the second reaches 2 and may show. If no ad is loaded then, the credit is kept and
    // the next call tries again; a successful show resets it to 0, whatever the surplus.
    interstitialCount += increaseCount;
    if (interstitialCount < 2) return false;
    if (interstitial && interstitial->is_loaded()) {
        interstitialCount = 0;
        interstitial->show();
        return true;
    }
    // A failed load is retried here, once per failure; a load under way is left to finish.
    // The flag is cleared first so that a failure of the new load is never lost.
    if (flags->isReadyToInterstitialLoadFail.exchange(false)) RequestInterstitial();
    return false;
}

bool AdMobManager::ShowRewardAd(std::function<void()> rewardCallback) {
    if (rewardBasedVideoAd && rewardBasedVideoAd->is_loaded()) {
        // Stored before show, so the callback is in place by the time a reward is reported. When
        // no video is loaded, the new callback is dropped and the stored one is left untouched.
        callback = std::move(rewardCallback);
        isShowingRewardAd = true;
        rewardBasedVideoAd->show();
        return true;
    }
    if (flags->RewardAdsLoadFail.exchange(false)) RequestReward();
    OpenWarning(WarningMessageType::Ads_Not_Loaded);
    return false;
}

float AdMobManager::CalculateBannerHeight(DynamicCanvasScaler& canvasScaler) {
    // Tests only that a banner exists, so a hidden banner still yields its height.
    if (!banner) return 0;
    return canvasScaler.ScreenToCansvasPos({0, banner->height_in_pixels()}).y;
}

void AdMobManager::update() {
    // exchange reads and clears the flag in one step, so a report arriving from another thread is
    // either handled now or left for the next frame. Closing does not clear the callback, so a
    // reward reported in a later frame than the close still runs it.
    if (flags->isReadyToRewardClose.exchange(false)) {
        // The reward, when there is one, is handled below in this same frame.
        isShowingRewardAd = false;
        RequestReward();
    }
    if (flags->isReadyToReward.exchange(false)) {
        // Taken out first: a callback that shows another video keeps that video's callback.
        std::function<void()> reward = std::move(callback);
        // A moved-from std::function has an unspecified value, so it is emptied explicitly to keep
        // the reward from running twice.
        callback = nullptr;
        if (reward) reward();
    }
    if (flags->isReadyToInterstitialClose.exchange(false)) RequestInterstitial();
    flags->isReadyToBannerClicked = false;
}
