#pragma once
// An ad network's rewarded video and interstitials as the game reaches them through the journal
// (journal.h): whether one is ready, and the rewarded video's "rewarded" and "closed", are
// answers of the outside world, heard at the start of a frame (or at once, for readiness) as the
// frame-input hook lets them through. While the hook plays recorded answers, no ad is shown.
// Everything else is handed to the network's object as it is.

#include <memory>

#include "platform/services/ad_network.h"

namespace platform {

class JournaledRewardedVideo : public RewardedVideoAd {
public:
    JournaledRewardedVideo(Engine& engine, RewardedVideoAd& video);
    ~JournaledRewardedVideo() override;

    // The handlers of "rewarded" and "closed" are called on the main thread, at the start of the
    // frame that hears them (the reward's type and amount are not carried); the others as the
    // network calls them.
    void set_handlers(RewardedVideoHandlers handlers) override;
    void load(const AdRequest& request, const std::string& unit_id) override {
        m_video.load(request, unit_id);
    }
    bool is_loaded() const override;
    void show() override;

private:
    void hear(const OutsideAnswer& answer);

    Engine& m_engine;
    RewardedVideoAd& m_video;
    RewardedVideoHandlers m_handlers;
};

class JournaledInterstitial : public InterstitialAd {
public:
    JournaledInterstitial(Engine& engine, std::unique_ptr<InterstitialAd> ad)
        : m_engine(engine), m_ad(std::move(ad)) {}

    void set_handlers(InterstitialHandlers handlers) override {
        m_ad->set_handlers(std::move(handlers));
    }
    void load(const AdRequest& request) override { m_ad->load(request); }
    bool is_loaded() const override;
    void show() override;

private:
    Engine& m_engine;
    std::unique_ptr<InterstitialAd> m_ad;
};

} // namespace platform
