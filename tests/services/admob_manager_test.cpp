// The advertising manager against a scripted network: interstitial rationing, the hand-over of
// rewarded-video reports to the next frame, and what it asks of the network.

#include <gtest/gtest.h>

#include <thread>

#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "services/admob_manager.h"
#include "services/game_define.h"
#include "tests/services/fake_ad_network.h"
#include "tests/support/test_engine.h"
#include "ui/dynamic_canvas_scaler.h"

using tapline::testing::FakeAdNetwork;
using tapline::testing::TestEngine;

namespace {

// Each id gets a distinct value, so a swapped field shows up in the comparisons. The app id has no
// test counterpart, while the banner, interstitial and reward units each have one.
GameSettings IdSettings() {
    GameSettings settings;
    settings.adAppId = "app-id";
    settings.adBannerId = "banner-unit";
    settings.adInterstitialId = "interstitial-unit";
    settings.adRewardId = "reward-unit";
    settings.adTestBannerId = "test-banner";
    settings.adTestInterstitialId = "test-interstitial";
    settings.adTestRewardId = "test-reward";
    return settings;
}

// A manager on a fresh engine with a scripted network (or none).
struct Ads {
    enum class Network { Fake, None };

    explicit Ads(Network with = Network::Fake) {
        // The ids live in a static that every Ads overwrites, so they are set before the manager
        // is added. The release variant takes the plain units, "banner-unit" and not
        // "test-banner".
        GameDefine::adMobData = AdmobData_Release(IdSettings());
        if (with == Network::Fake) {
            auto fake = std::make_unique<FakeAdNetwork>();
            // The raw pointer is taken before the move, because the engine's module owns the fake
            // from then on and the local unique_ptr is left empty.
            network = fake.get();
            test.engine().module<platform::AdNetworkModule>().set_network(std::move(fake));
        }
        // Added last: the tests read the ids and load counts straight after construction, without
        // a step, so the ids and the network must already be in place when the component is added.
        manager =
            &test.engine().create_persistent_object("AdMobManager").add_component<AdMobManager>();
    }

    // The engine is the only owner here; the two pointers below point into it and are good only
    // while it lives. With Network::None, network stays null and must not be dereferenced.
    TestEngine test;
    FakeAdNetwork* network = nullptr;
    AdMobManager* manager = nullptr;
};

} // namespace

TEST(AdMobManager, StartsTheNetworkAndLoadsEachFormatWithTheSettingsIds) {
    Ads ads;
    FakeAdNetwork& net = *ads.network;
    EXPECT_EQ(net.appId, "app-id");
    // The fake starts out as KeepRunning, so reading Pause proves that the manager set it.
    EXPECT_EQ(net.pause, platform::FullScreenPause::Pause);
    EXPECT_EQ(net.bannerUnit, "banner-unit");
    ASSERT_NE(net.banner, nullptr);
    EXPECT_EQ(net.banner->loads, 1);
    // Start-up loads the banner but leaves it hidden until ShowBannerAd is called.
    EXPECT_FALSE(net.banner->shown);
    ASSERT_EQ(net.interstitials.size(), 1u);
    EXPECT_EQ(net.current().unit, "interstitial-unit");
    EXPECT_EQ(net.current().loads, 1);
    ASSERT_EQ(net.rewarded.loads.size(), 1u);
    EXPECT_EQ(net.rewarded.unitIds.front(), "reward-unit");
    const auto& extras = net.rewarded.loads.front().extras;
    ASSERT_EQ(extras.size(), 1u);
    EXPECT_EQ(extras.front(), (std::pair<std::string, std::string>{"max_ad_content_rating", "T"}));
    ads.manager->ShowBannerAd();
    EXPECT_TRUE(net.banner->shown);
    ads.manager->HideBannerAd();
    EXPECT_FALSE(net.banner->shown);
}

TEST(AdMobManager, TheDebugVariantTakesTheTestUnitsAndKeepsTheAppId) {
    AdmobData_Debug debug(IdSettings());
    EXPECT_EQ(debug.appID, "app-id");
    EXPECT_EQ(debug.bannerID, "test-banner");
    EXPECT_EQ(debug.interstitialID, "test-interstitial");
    EXPECT_EQ(debug.rewardID, "test-reward");
    EXPECT_EQ(AdmobData().bannerID, "undefined");
}

// Each call adds its increase to the credit. An interstitial is shown only when the credit has
// reached 2 and one is loaded, and a show puts the credit back to 0 whatever it had grown to: in
// the third case it climbs 1, 2, 3 with nothing loaded, then the fourth call brings it to 4, shows
// and leaves 0.
TEST(AdMobManager, InterstitialRationingByCredit) {
    struct Call {
        int increase;
        bool loaded;
        bool lastLoadFailed; // the network reports a failed load before the call
        bool shown;
        int creditAfter;
        // This total includes the interstitial made at start-up, so 1 means that no new one was
        // requested.
        std::size_t interstitialsAfter; // a failed load is retried with a new interstitial
    };
    struct Case {
        const char* name;
        std::vector<Call> calls;
    };
    // In the last case the failure is reported before call 1, but the credit is then 1, so nothing
    // is retried. Call 2 reaches 2 and requests the second interstitial; call 3 finds no new
    // failure and requests none. The failure before call 4 brings the third, and call 5 shows that
    // one. No case reports a close, so a show by itself never adds to the total.
    const std::vector<Case> cases = {
        {"every second game exit shows",
         {{1, true, false, false, 1, 1},
          {1, true, false, true, 0, 1},
          {1, true, false, false, 1, 1},
          {1, true, false, true, 0, 1}}},
        {"the first song start of a later run shows at once", {{2, true, false, true, 0, 1}}},
        {"the credit keeps growing while nothing is loaded",
         {{1, false, false, false, 1, 1},
          {1, false, false, false, 2, 1},
          {1, false, false, false, 3, 1},
          {1, true, false, true, 0, 1}}},
        {"a failed load is retried once, by the first call past the threshold",
         {{1, false, true, false, 1, 1},
          {1, false, false, false, 2, 2},
          {1, false, false, false, 3, 2},
          {1, false, true, false, 4, 3},
          {1, true, false, true, 0, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh manager per case starts with credit 0 and one interstitial, while the calls
        // inside a case build on each other.
        Ads ads;
        FakeAdNetwork& net = *ads.network;
        for (std::size_t i = 0; i < c.calls.size(); ++i) {
            SCOPED_TRACE("call " + std::to_string(i + 1));
            const Call& call = c.calls[i];
            // Set again before each call, because a retry makes a new record current and a show
            // clears the flag on the old one.
            net.current().loaded = call.loaded;
            if (call.lastLoadFailed) {
                auto handlers = net.current().handlers;
                FakeAdNetwork::FromNetworkThread(
                    [handlers] { handlers.on_failed_to_load("no fill"); });
            }
            // Read before the call, since the show counter of a record adds up over the case: in
            // the first case the same interstitial is shown twice.
            const int shows = net.current().shows;
            EXPECT_EQ(ads.manager->ShowInterstitial(call.increase), call.shown);
            EXPECT_EQ(ads.manager->interstitialCount, call.creditAfter);
            EXPECT_EQ(net.interstitials.size(), call.interstitialsAfter);
            if (call.shown) {
                EXPECT_EQ(net.interstitials.back()->shows, shows + 1);
            }
        }
    }
}

TEST(AdMobManager, BelowTheThresholdTheNetworkIsNotAsked) {
    Ads ads;
    // The interstitial is ready, so the refusal can only come from the credit being 1. The query
    // counter then shows that is_loaded was not even called.
    ads.network->current().loaded = true;
    EXPECT_FALSE(ads.manager->ShowInterstitial(1));
    EXPECT_EQ(ads.network->interstitialQueries, 0);
}

TEST(AdMobManager, AClosedInterstitialIsReplacedInTheNextFrame) {
    Ads ads;
    FakeAdNetwork& net = *ads.network;
    net.current().loaded = true;
    // An increase of 2 reaches the threshold in a single call from credit 0.
    ASSERT_TRUE(ads.manager->ShowInterstitial(2));
    auto handlers = net.current().handlers;
    FakeAdNetwork::FromNetworkThread([handlers] { handlers.on_closed(); });
    // The close handler has already finished by now, yet the count is unchanged: the handler only
    // leaves word, and the request is made during the next step.
    EXPECT_EQ(net.interstitials.size(), 1u);
    ads.test.step();
    ASSERT_EQ(net.interstitials.size(), 2u);
    EXPECT_EQ(net.current().loads, 1);
    // Further steps check that one close is consumed once and does not request an interstitial in
    // every frame.
    ads.test.step(3);
    EXPECT_EQ(net.interstitials.size(), 2u);
}

TEST(AdMobManager, TheRewardCallbackRunsOnTheMainThreadInTheNextFrame) {
    Ads ads;
    FakeAdNetwork& net = *ads.network;
    net.rewarded.loaded = true;
    int calls = 0;
    std::thread::id ranOn;
    std::size_t loadsWhenRun = 0;
    ASSERT_TRUE(ads.manager->ShowRewardAd([&] {
        ++calls;
        ranOn = std::this_thread::get_id();
        // Records how many loads had been requested when the callback ran, which reveals the order
        // of the two pieces of work done in that frame.
        loadsWhenRun = net.rewarded.loads.size();
    }));
    EXPECT_EQ(net.rewarded.shows, 1);
    // One load from start-up, so the callback is expected to see 2.
    const std::size_t loadsBefore = net.rewarded.loads.size();
    auto handlers = net.rewarded.handlers;
    FakeAdNetwork::FromNetworkThread([handlers] {
        handlers.on_completed();
        handlers.on_rewarded({"reward", 1});
        handlers.on_closed();
    });
    EXPECT_EQ(calls, 0) << "never inside the network's handler";
    ads.test.step();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    // Both reports before the same frame: the next video is requested first.
    EXPECT_EQ(loadsWhenRun, loadsBefore + 1);
    // The stored callback is emptied once it has run, so the later steps cannot grant the reward
    // again.
    EXPECT_FALSE(ads.manager->callback);
    ads.test.step(5);
    EXPECT_EQ(calls, 1);
}

TEST(AdMobManager, AVideoClosedEarlyNeverRewardsAndTheNextShowDiscardsItsCallback) {
    Ads ads;
    FakeAdNetwork& net = *ads.network;
    int first = 0, second = 0;
    net.rewarded.loaded = true;
    ASSERT_TRUE(ads.manager->ShowRewardAd([&] { ++first; }));
    auto handlers = net.rewarded.handlers;
    // A close with no reward report before it stands for a video left early. It still requests the
    // next video, giving 2 loads, but must not run the callback.
    FakeAdNetwork::FromNetworkThread([handlers] { handlers.on_closed(); });
    ads.test.step();
    EXPECT_EQ(net.rewarded.loads.size(), 2u);
    EXPECT_EQ(first, 0);

    // Showing the first video cleared this flag, and without setting it again the second show
    // would be refused.
    net.rewarded.loaded = true;
    ASSERT_TRUE(ads.manager->ShowRewardAd([&] { ++second; }));
    // The handlers copied after the first show serve the second as well, since the rewarded video
    // is one object for the whole run. A first callback still held by the manager would be run by
    // this report and leave first at 1.
    FakeAdNetwork::FromNetworkThread([handlers] {
        handlers.on_rewarded({"reward", 1});
        handlers.on_closed();
    });
    ads.test.step(2);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

// A refused show requests a new video only if the last load is known to have failed; a load still
// under way is left alone. The load count therefore goes 1, 2, 2 over the three calls.
TEST(AdMobManager, NothingLoadedRetriesOnlyAFailedLoad) {
    Ads ads;
    FakeAdNetwork& net = *ads.network;
    bool rewarded = false;
    // Still loading: no new request.
    EXPECT_FALSE(ads.manager->ShowRewardAd([&] { rewarded = true; }));
    EXPECT_EQ(net.rewarded.loads.size(), 1u);
    auto handlers = net.rewarded.handlers;
    FakeAdNetwork::FromNetworkThread([handlers] { handlers.on_failed_to_load("no fill"); });
    EXPECT_FALSE(ads.manager->ShowRewardAd([&] { rewarded = true; }));
    EXPECT_EQ(net.rewarded.loads.size(), 2u);
    // The retry clears the failure flag, which is why the third call takes the video to be loading
    // again and makes no further request.
    EXPECT_FALSE(ads.manager->flags->RewardAdsLoadFail);
    EXPECT_FALSE(ads.manager->ShowRewardAd([&] { rewarded = true; }));
    EXPECT_EQ(net.rewarded.loads.size(), 2u);
    // A callback passed to a refused show must not run later either.
    ads.test.step(3);
    EXPECT_FALSE(rewarded);
    EXPECT_EQ(net.rewarded.shows, 0);
}

TEST(AdMobManager, WithoutANetworkNothingLoadsAndTheBannerHasNoHeight) {
    Ads ads(Ads::Network::None);
    EXPECT_FALSE(ads.manager->banner);
    // An increase of 2 is enough credit, so the refusal here comes from having no interstitial at
    // all.
    EXPECT_FALSE(ads.manager->ShowInterstitial(2));
    EXPECT_FALSE(ads.manager->ShowRewardAd([] {}));
    // Neither call has a banner to act on, and both must simply return.
    ads.manager->ShowBannerAd();
    ads.manager->HideBannerAd();
    auto& canvas = ads.test.engine().create_object("Canvas");
    platform::rect_transform(canvas);
    auto& scaler = canvas.add_component<DynamicCanvasScaler>();
    EXPECT_EQ(ads.manager->CalculateBannerHeight(scaler), 0);
}

// The banner's height comes in screen pixels and is converted by its share of the screen height:
// 100 pixels on a screen 1280 high, with a canvas 640 units high, would give 100 / 1280 * 640 = 50
// units.
TEST(AdMobManager, BannerHeightIsInTheCanvasUnitsOfTheGivenCanvas) {
    Ads ads;
    platform::Object& canvas = ads.test.engine().create_object("Canvas");
    platform::rect_transform(canvas);
    canvas.add_component<platform::Canvas>();
    auto& canvasScaler = canvas.add_component<platform::CanvasScaler>();
    canvasScaler.set_scale_mode(platform::ScaleMode::ScaleWithScreenSize);
    canvasScaler.set_reference_resolution({360, 640});
    auto& scaler = canvas.add_component<DynamicCanvasScaler>();
    // The canvas height is read only after a frame has run with the scaler set up, so that the
    // expected value uses the scaled canvas.
    ads.test.step();
    const platform::ScreenSize screen = ads.test.device().screen_size();
    const float canvasHeight = platform::rect_transform(canvas).rect().height;
    EXPECT_FLOAT_EQ(ads.manager->CalculateBannerHeight(scaler),
                    ads.network->bannerHeight / static_cast<float>(screen.height) * canvasHeight);
}
