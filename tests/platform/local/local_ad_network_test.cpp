// Our own ad network: answers by the game clock, traced on the main thread, handlers called from
// its worker thread and settled before the next frame.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/local/local_ad_network.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphics.h"
#include "platform/ui/rect_transform.h"
#include "tests/support/test_engine.h"

using namespace platform;
using tapline::testing::TestEngine;

namespace {

// Ties an engine to a local ad network for one test. The engine's ad module owns the network, and
// the raw pointer only borrows it, so it must not be used after the module replaces or drops it.
struct Network {
    explicit Network(LocalServiceSettings settings = {}, std::string language = "en")
        : test({}, std::move(language)) {
        // The raw pointer is taken before the move, because the unique_ptr is null afterwards.
        auto local = std::make_unique<LocalAdNetwork>(test.engine(), settings);
        network = local.get();
        test.engine().module<AdNetworkModule>().set_network(std::move(local));
    }

    // Frames in which an `ad` event of this format and op was traced.
    std::vector<std::uint64_t> Frames(const std::string& format, const std::string& op) {
        // Frame numbers come back in trace order, one per matching line, so comparing with a
        // one-element vector also proves that the event happened just once. No match gives an
        // empty vector.
        std::vector<std::uint64_t> frames;
        for (const auto& line : test.device().trace_lines())
            if (line.event == "ad" && line.fields["format"] == format && line.fields["op"] == op)
                frames.push_back(line.frame);
        return frames;
    }

    TestEngine test;
    LocalAdNetwork* network = nullptr;
};

// Counts handler calls. The fields are atomic because the worker thread writes them while the test
// thread reads them. Build it on the test's own thread: the thread id stored here is what counts
// as main.
struct Reports {
    std::atomic<int> loaded = 0, failed = 0, rewarded = 0, closed = 0;
    // Starts true and can only drop to false, so it means something only together with a count
    // showing that handlers ran.
    std::atomic<bool> offMainThread = true;
    std::thread::id main = std::this_thread::get_id();

    // The handlers hold a pointer to this object, so it must outlive any call they can still
    // receive.
    RewardedVideoHandlers Rewarded() {
        auto mark = [this] {
            if (std::this_thread::get_id() == main) offMainThread = false;
        };
        // The comma operator runs the thread check before the increment, so a test that sees the
        // new count also sees the result of the check.
        return {.on_loaded = [this, mark] { mark(), ++loaded; },
                .on_failed_to_load = [this, mark](const std::string&) { mark(), ++failed; },
                .on_rewarded = [this, mark](const AdReward&) { mark(), ++rewarded; },
                .on_closed = [this, mark] { mark(), ++closed; }};
    }
};

} // namespace

TEST(LocalAdNetwork, ALoadIsAnsweredAfterItsDelayAndReportedBeforeTheNextFrame) {
    LocalServiceSettings settings;
    settings.adLoadDelay = 0.5f;
    settings.adShowLength = 1.0f;
    Network n(settings);
    Reports reports;
    RewardedVideoAd& video = n.network->rewarded_video();
    video.set_handlers(reports.Rewarded());
    n.test.step(); // frame 0
    video.load({}, "unit");
    // A frame lasts 0.02 s, so frame 24 is 0.48 s after the request, one frame short of the 0.5 s
    // delay.
    n.test.step(24); // frames 1..24
    EXPECT_FALSE(video.is_loaded());
    n.test.step(); // frame 25: 0.5 s after the request
    EXPECT_TRUE(video.is_loaded());
    // The ad is loaded as soon as the frame has run, but its handler may still be running on the
    // worker, so settle before reading the count.
    n.test.engine().settle_background_work();
    EXPECT_EQ(reports.loaded, 1);
    EXPECT_EQ(n.Frames("rewarded", "loaded"), (std::vector<std::uint64_t>{25}));

    video.show();
    // Runs frames 26 to 76. The ad was shown after frame 25 and lasts 1 s, or 50 frames, so reward
    // and close both fall on frame 75.
    n.test.step(51);
    EXPECT_EQ(n.Frames("rewarded", "reward"), (std::vector<std::uint64_t>{75}));
    EXPECT_EQ(n.Frames("rewarded", "close"), (std::vector<std::uint64_t>{75}));
    n.test.engine().settle_background_work();
    EXPECT_EQ(reports.rewarded, 1);
    EXPECT_EQ(reports.closed, 1);
    EXPECT_TRUE(reports.offMainThread);
    // Showing uses up the loaded video; another show needs another load.
    EXPECT_FALSE(video.is_loaded());
}

TEST(LocalAdNetwork, AnswersFollowTheSettingsAndTheirLaterChanges) {
    LocalServiceSettings settings;
    settings.adRewarded = "fail";
    settings.adInterstitial = "fail";
    // With no delay the first frame gives the answer, and the second cannot begin until the
    // handlers have settled. That is why the counts below are read without an explicit settle.
    settings.adLoadDelay = 0;
    Network n(settings);
    Reports reports;
    RewardedVideoAd& video = n.network->rewarded_video();
    video.set_handlers(reports.Rewarded());
    std::atomic<int> interstitialFailed = 0;
    auto interstitial = n.network->create_interstitial("unit");
    interstitial->set_handlers(
        {.on_failed_to_load = [&](const std::string&) { ++interstitialFailed; }});
    video.load({}, "unit");
    interstitial->load({});
    n.test.step(2);
    EXPECT_FALSE(video.is_loaded());
    EXPECT_FALSE(interstitial->is_loaded());
    EXPECT_EQ(reports.failed, 1);
    EXPECT_EQ(interstitialFailed, 1);

    // A video closed early: no reward, only the close.
    n.network->set_rewarded_answer(RewardedAnswer::Close);
    video.load({}, "unit");
    n.test.step(2);
    ASSERT_TRUE(video.is_loaded());
    video.show();
    // These 60 frames are 1.2 s. The close has to come before the last of them, as nothing settles
    // the worker afterwards.
    n.test.step(60);
    EXPECT_EQ(reports.rewarded, 0);
    // The count covers the whole test, so it also shows that the failed load reported no close.
    EXPECT_EQ(reports.closed, 1);

    // The new answer applies to an interstitial that already exists, and a failed load does not
    // use that object up: it can be loaded again.
    n.network->set_interstitial_answer(InterstitialAnswer::Loaded);
    interstitial->load({});
    n.test.step(2);
    EXPECT_TRUE(interstitial->is_loaded());
}

TEST(LocalAdNetwork, NoHandlerIsCalledOnceItsAdIsGone) {
    Network n;
    std::atomic<int> calls = 0;
    auto interstitial = n.network->create_interstitial("unit");
    interstitial->set_handlers({.on_loaded = [&] { ++calls; }});
    interstitial->load({});
    // Destroys the ad while its load is still waiting for an answer.
    interstitial.reset();
    n.test.step(60);
    n.test.engine().settle_background_work();
    EXPECT_EQ(calls, 0);
    // The trace is empty too, so the pending answer itself was dropped, not just the call to the
    // handler.
    EXPECT_TRUE(n.Frames("interstitial", "loaded").empty());

    // Replaced handlers are never called either.
    auto second = n.network->create_interstitial("unit");
    second->set_handlers({.on_loaded = [&] { ++calls; }});
    second->load({});
    std::atomic<int> replaced = 0;
    // Swapped while the load is pending: the answer goes to the handlers in place when it arrives,
    // not to those set when load was called. The single call also proves that 60 frames outlast
    // the default delay, without which the first half would prove nothing.
    second->set_handlers({.on_loaded = [&] { ++replaced; }});
    n.test.step(60);
    n.test.engine().settle_background_work();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(replaced, 1);
}

TEST(LocalAdNetwork, AnInterstitialIsShownOnceAndTheBannerHasASmartHeight) {
    LocalServiceSettings settings;
    settings.adLoadDelay = 0;
    settings.adShowLength = 0;
    Network n(settings);
    std::atomic<int> closed = 0;
    auto interstitial = n.network->create_interstitial("unit");
    interstitial->set_handlers({.on_closed = [&] { ++closed; }});
    interstitial->load({});
    n.test.step();
    interstitial->show();
    n.test.step(2);
    EXPECT_EQ(closed, 1);
    // Unlike after a failed load, an interstitial that has been shown cannot be loaded again, so
    // each showing needs a new object.
    interstitial->load({});
    n.test.step(2);
    EXPECT_FALSE(interstitial->is_loaded());

    // A 720 x 1280 screen is 360 x 640 at twice the density: a 50-pixel banner, 100 on screen.
    n.test.device().set_screen_size({720, 1280});
    EXPECT_FLOAT_EQ(
        n.network->create_banner("unit", BannerSize::Smart, AdPosition::Bottom)->height_in_pixels(),
        100);
    // Measured the same way, this is 360 x 760 at four times the density, and 360 on screen is a
    // 90-pixel banner. The taller screen gets a taller banner, not just a scaled one.
    n.test.device().set_screen_size({1440, 3040});
    EXPECT_FLOAT_EQ(
        n.network->create_banner("unit", BannerSize::Smart, AdPosition::Bottom)->height_in_pixels(),
        360);
}

// The screen shows the room a banner takes: a plain strip of its height on its edge while it
// is shown, taking no touches.
TEST(LocalAdNetwork, AShownBannerIsAStripOfItsHeightOnItsEdge) {
    Network n;
    n.test.device().set_screen_size({720, 1280});
    for (AdPosition position : {AdPosition::Bottom, AdPosition::Top}) {
        auto banner = n.network->create_banner("unit", BannerSize::Smart, position);
        banner->show();
        n.test.step();
        Object* strip = n.test.engine().find_object("BannerStandIn/Strip");
        ASSERT_NE(strip, nullptr);
        ASSERT_TRUE(strip->active_in_hierarchy());
        const Rect rect = strip->get_component<RectTransform>()->screen_rect();
        EXPECT_FLOAT_EQ(rect.height, banner->height_in_pixels());
        EXPECT_FLOAT_EQ(rect.width, 720);
        // Screen y grows upwards from the bottom edge. The strip is 100 high on this screen, so a
        // top banner starts at 1280 - 100 = 1180.
        EXPECT_FLOAT_EQ(rect.y, position == AdPosition::Bottom ? 0 : 1280 - rect.height);
        EXPECT_FALSE(strip->get_component<Image>()->raycast_target());
        banner->hide();
        n.test.step();
        // The strip found earlier is read again here, so hiding must deactivate the object and not
        // destroy it.
        EXPECT_FALSE(strip->active_in_hierarchy());
    }
}

// The stand-in speaks the device's language, as a real ad would: Korean on a Korean device.
TEST(LocalAdNetwork, TheAdPanelSpeaksTheDevicesLanguage) {
    struct Case {
        const char* language;
        const char* title;
        const char* kind;
        const char* status;
        const char* close;
    };
    for (const Case& c : {Case{"en", "Advertisement", "Rewarded video", "Reward in 2 s", "Close"},
                          Case{"ko", "광고", "보상형 영상", "2초 후 보상", "닫기"}}) {
        SCOPED_TRACE(c.language);
        LocalServiceSettings settings;
        settings.adLoadDelay = 0;
        // Sets the number in the status line: the text is read one 0.02 s frame after show, when
        // the countdown still reads 2 s.
        settings.adShowLength = 2.0f;
        Network n(settings, c.language);
        RewardedVideoAd& video = n.network->rewarded_video();
        n.test.step();
        video.load({}, "unit");
        n.test.step();
        ASSERT_TRUE(video.is_loaded());
        video.show();
        n.test.step();
        // A missing object or one without a Text yields "(none)", so the comparison fails with a
        // readable message instead of dereferencing null.
        auto text = [&](const std::string& path) {
            Object* o = n.test.engine().find_object("AdPanel/" + path);
            return o && o->get_component<Text>() ? o->get_component<Text>()->text() : "(none)";
        };
        EXPECT_EQ(text("Title"), c.title);
        EXPECT_EQ(text("Kind"), c.kind);
        EXPECT_EQ(text("Status"), c.status);
        EXPECT_EQ(text("ButtonClose/Text"), c.close);
    }
}

TEST(LocalAdNetwork, AFullScreenAdCoversAndPausesTheApplicationUntilItCloses) {
    LocalServiceSettings settings;
    settings.adLoadDelay = 0;
    settings.adShowLength = 1.0f;
    Network n(settings);
    Engine& engine = n.test.engine();
    n.network->set_full_screen_pause(FullScreenPause::Pause);
    Reports reports;
    RewardedVideoAd& video = n.network->rewarded_video();
    video.set_handlers(reports.Rewarded());
    n.test.step();
    video.load({}, "unit");
    n.test.step();
    ASSERT_TRUE(video.is_loaded());
    video.show();
    // Read before another frame runs, so it is the exact moment at which the game clock should
    // stop.
    const double shownAt = engine.time().time();
    n.test.step(10);
    EXPECT_TRUE(engine.paused());
    // Exact equality is right here because a paused clock adds nothing. The unscaled clock goes on
    // adding 10 x 0.02 s, hence the tolerance for rounding on the next check.
    EXPECT_EQ(engine.time().time(), shownAt) << "game time holds";
    EXPECT_NEAR(engine.time().unscaled_time(), shownAt + 0.2, 1e-9);
    // The click lands 0.2 s into a 1 s ad, before the reward is due, so only the close may be
    // reported.
    Status clicked = click(engine, "AdPanel/ButtonClose");
    ASSERT_TRUE(clicked) << clicked.error().message;
    n.test.step();
    EXPECT_FALSE(engine.paused());
    // Just one frame has run since the click, so the close handler may still be on the worker.
    engine.settle_background_work();
    EXPECT_EQ(reports.closed, 1);
    EXPECT_EQ(reports.rewarded, 0) << "closed early";
}
