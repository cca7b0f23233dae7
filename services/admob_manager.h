#pragma once
// The advertising manager: the bottom banner, interstitials rationed by a credit, and rewarded
// videos. The network's handlers only raise flags (they may run on the network's threads); the
// per-frame step turns the flags into game actions, so a reward callback always runs on the
// main thread, in the frame after the network reported the reward. The rewarded video and the
// interstitials are reached through the journal (platform/services/journaled_ads.h), so their
// answers are recorded and played back with a game's replay.

#include <atomic>
#include <functional>
#include <memory>

#include "app/mono_singleton.h"
#include "platform/services/journaled_ads.h"

class DynamicCanvasScaler;

// What the network has reported and the per-frame step has not yet handled. Shared with the
// handlers, so a late report after the manager is gone writes into memory that still exists.
struct AdMobEventFlags {
    std::atomic<bool> isReadyToReward = false;
    std::atomic<bool> isReadyToRewardClose = false;
    std::atomic<bool> RewardAdsLoadFail = false;
    std::atomic<bool> isReadyToInterstitialClose = false;
    std::atomic<bool> isReadyToBannerClicked = false;
    std::atomic<bool> isReadyToInterstitialLoadFail = false;

    void HandleClickedBanner() { isReadyToBannerClicked = true; }
    void HandleLoadFailedInterstitial() { isReadyToInterstitialLoadFail = true; }
    void HandleClosedInterstitial() { isReadyToInterstitialClose = true; }
    void HandleRewardedRewardVideo() { isReadyToReward = true; }
    void HandleClosedRewardVideo() { isReadyToRewardClose = true; }
    void HandleLoadFailedRewardVideo() { RewardAdsLoadFail = true; }
    // Diagnostics only.
    void HandleLoadedRewardVideo();
    void HandleOpeningRewardVideo();
    void HandleStartedRewardVideo();
    void HandleCompletedRewardVideo();
    void HandleLeavingApplicationRewardVideo();
};

class AdMobManager : public MonoSingleton<AdMobManager> {
public:
    // Accumulated interstitial credit; an interstitial may show once it reaches 2.
    int interstitialCount = 0;
    std::unique_ptr<platform::InterstitialAd> interstitial;
    std::unique_ptr<platform::BannerView> banner;
    // The network's shared rewarded-video object; null without a network.
    platform::RewardedVideoAd* rewardBasedVideoAd = nullptr;
    std::unique_ptr<platform::JournaledRewardedVideo> journaledVideo;
    std::shared_ptr<AdMobEventFlags> flags = std::make_shared<AdMobEventFlags>();
    // The reward action of the rewarded video now showing.
    std::function<void()> callback;
    // From a rewarded video's show until the frame that handles its close: what waits for a
    // reward holds still meanwhile, even where the network does not pause the application.
    bool isShowingRewardAd = false;

    // Runs once, when the component is created. Without an ad network nothing loads: no
    // banner, no interstitial, and every rewarded video is "not loaded".
    void InitAds();
    void ShowBannerAd();
    void HideBannerAd();
    // Adds `increaseCount` to the credit; true when an interstitial was shown.
    bool ShowInterstitial(int increaseCount);
    // Shows the loaded rewarded video (true) or the "not loaded" warning (false). `callback`
    // runs in the frame after the player earned the reward, never for a video closed early.
    bool ShowRewardAd(std::function<void()> callback);
    // The banner's height in canvas units of `canvasScaler`'s canvas; 0 without a banner.
    float CalculateBannerHeight(DynamicCanvasScaler& canvasScaler);

    void RequestBanner();
    void RequestInterstitial();
    void InitReward();
    void RequestReward();

    // Every request carries this one extra: the highest content rating of the ads served.
    static platform::AdRequest MakeRequest();

protected:
    void awake() override;
    void update() override;

private:
    platform::AdNetwork* Network() const;
};
