#pragma once
// Our own ad network. It serves no real ads: loads are answered after a delay of game time,
// and a shown full-screen ad closes itself after its show length, as the settings and then
// the headless `ad` commands say. What it decides it decides on the main thread, by the game
// clock (in pump()), and traces there as `ad` events (`format`, `op`); the handlers are then
// called from a worker thread of its own, as a real network's would be, so the game's hand-over
// of those reports to the main thread is exercised for real. wait_until_idle() returns once
// the worker has called every handler handed to it, so a deterministic driver sees each
// report land before the same frame every run.
//
// Answers, taken when they are given (a load's end, a shown ad's end): a rewarded-video load
// fails while the rewarded answer is "fail"; a shown video ends with the reward (then its
// close) unless the answer is "close". An interstitial load fails while the interstitial
// answer is "fail". The banner always loads.
//
// A shown full-screen ad covers the screen with the ad panel (ad_panel.h) and, when the game
// asked for FullScreenPause::Pause, pauses the application until it closes, as a phone does;
// its clock (the show length, load delays) runs on while the game's time holds. It closes by
// itself after its show length, or earlier by the panel's close button or the back key, which
// forfeits a video's reward.
//
// Left out: clicks through to an advertiser, leaving the application, ad expiry.

#include <memory>

#include "platform/engine.h"
#include "platform/local/local_service_settings.h"
#include "platform/services/ad_network.h"

namespace platform {

class LocalAdNetwork final : public AdNetwork {
public:
    LocalAdNetwork(Engine& engine, const LocalServiceSettings& settings);
    ~LocalAdNetwork() override;

    void set_full_screen_pause(FullScreenPause pause) override;
    void initialize(const std::string& app_id) override;
    std::unique_ptr<BannerView> create_banner(const std::string& unit_id, BannerSize size,
                                              AdPosition position) override;
    std::unique_ptr<InterstitialAd> create_interstitial(const std::string& unit_id) override;
    RewardedVideoAd& rewarded_video() override;
    void pump(double game_time) override;
    void wait_until_idle() override;

    // How loads requested from now on, and videos shown from now on, are answered.
    void set_rewarded_answer(RewardedAnswer answer);
    void set_interstitial_answer(InterstitialAnswer answer);
    RewardedAnswer rewarded_answer() const;
    InterstitialAnswer interstitial_answer() const;

    bool initialized() const;
    const std::string& app_id() const;
    FullScreenPause full_screen_pause() const;

    class State; // shared with the ad objects it hands out

private:
    std::shared_ptr<State> m_state;
    std::unique_ptr<RewardedVideoAd> m_rewarded;
};

} // namespace platform
