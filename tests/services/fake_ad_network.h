/*
 * Turns every request made through the platform's ad interfaces into a counter or a stored value
 * that a test can read, and answers is_loaded from flags that the test sets. Nothing happens by
 * itself: a load never makes an ad ready, and an event occurs only when a test calls the stored
 * handlers, usually through the thread helper of the network class. Interstitials and banners are
 * handed over to the caller, while the network keeps a shared record or a plain pointer to look at
 * them. The rewarded video is a single object inside the network and serves every load and show.
 */
#pragma once
// A scripted ad network for tests of the advertising manager: the test decides what is loaded
// and raises the network's events itself, from a thread of its own as a real network would.

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/services/ad_network.h"

namespace tapline::testing {

// Shared between the ad and the network's list, so a test can still read the counters after the
// manager has replaced and destroyed the ad.
struct FakeInterstitialRecord {
    std::string unit;
    platform::InterstitialHandlers handlers;
    bool loaded = false;
    int loads = 0;
    int shows = 0;
};

class FakeInterstitial final : public platform::InterstitialAd {
public:
    explicit FakeInterstitial(std::shared_ptr<FakeInterstitialRecord> record, int& queries)
        : m_record(std::move(record)), m_queries(queries) {}
    void set_handlers(platform::InterstitialHandlers handlers) override {
        m_record->handlers = std::move(handlers);
    }
    void load(const platform::AdRequest&) override { ++m_record->loads; }
    bool is_loaded() const override {
        // Counts into the network's own total, which lets a test prove that no question was asked.
        // The reference ties every interstitial to the network that made it, which must outlive
        // it.
        ++m_queries;
        return m_record->loaded;
    }
    void show() override {
        ++m_record->shows;
        // A shown ad is used up, so a second show needs the test to set the flag again.
        m_record->loaded = false;
    }

private:
    std::shared_ptr<FakeInterstitialRecord> m_record;
    int& m_queries;
};

class FakeRewarded final : public platform::RewardedVideoAd {
public:
    platform::RewardedVideoHandlers handlers;
    std::vector<platform::AdRequest> loads;
    std::vector<std::string> unitIds;
    bool loaded = false;
    int shows = 0;

    void set_handlers(platform::RewardedVideoHandlers h) override { handlers = std::move(h); }
    void load(const platform::AdRequest& request, const std::string& unit) override {
        // The request and its unit are stored together, so the same index in both lists belongs to
        // the same load.
        loads.push_back(request);
        unitIds.push_back(unit);
    }
    bool is_loaded() const override { return loaded; }
    void show() override {
        ++shows;
        loaded = false;
    }
};

class FakeBanner final : public platform::BannerView {
public:
    explicit FakeBanner(float height) : m_height(height) {}
    platform::BannerHandlers handlers;
    int loads = 0;
    bool shown = false;
    void set_handlers(platform::BannerHandlers h) override { handlers = std::move(h); }
    void load(const platform::AdRequest&) override { ++loads; }
    void show() override { shown = true; }
    void hide() override { shown = false; }
    float height_in_pixels() const override { return m_height; }

private:
    float m_height;
};

class FakeAdNetwork final : public platform::AdNetwork {
public:
    std::string appId;
    platform::FullScreenPause pause = platform::FullScreenPause::KeepRunning;
    std::vector<std::shared_ptr<FakeInterstitialRecord>> interstitials;
    int interstitialQueries = 0;
    FakeRewarded rewarded;
    // Not owned: valid only as long as the caller keeps the banner it was given, and null until
    // one is created.
    FakeBanner* banner = nullptr;
    std::string bannerUnit;
    // Copied into the banner on creation, so a change made afterwards does not reach an existing
    // banner.
    float bannerHeight = 100;

    void set_full_screen_pause(platform::FullScreenPause p) override { pause = p; }
    void initialize(const std::string& id) override { appId = id; }
    std::unique_ptr<platform::BannerView>
    create_banner(const std::string& unit, platform::BannerSize, platform::AdPosition) override {
        bannerUnit = unit;
        auto created = std::make_unique<FakeBanner>(bannerHeight);
        banner = created.get();
        return created;
    }
    std::unique_ptr<platform::InterstitialAd>
    create_interstitial(const std::string& unit) override {
        auto record = std::make_shared<FakeInterstitialRecord>();
        record->unit = unit;
        interstitials.push_back(record);
        return std::make_unique<FakeInterstitial>(record, interstitialQueries);
    }
    platform::RewardedVideoAd& rewarded_video() override { return rewarded; }
    // Nothing can be pending, because the helper below joins its thread before it returns.
    void wait_until_idle() override {}

    // The newest interstitial, which changes with every replacement. At least one must have been
    // created, since back() on an empty list is undefined.
    FakeInterstitialRecord& current() { return *interstitials.back(); }

    // Runs `report` on another thread and waits for it, as a network's event would arrive.
    template <class F>
    static void FromNetworkThread(F report) {
        std::thread thread(report);
        // Joining makes everything the report wrote visible to the test, so the plain counters and
        // flags need no lock.
        thread.join();
    }
};

} // namespace tapline::testing
