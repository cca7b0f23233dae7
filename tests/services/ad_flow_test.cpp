// Advertising in the running game over our own ad network, whose reports come from its worker
// thread: rewards land in the frame after the report, and a missing video shows the warning.

#include <gtest/gtest.h>

#include <cstdlib>

#include "popups/popup_manager.h"
#include "popups/popup_warning.h"
#include "services/admob_manager.h"
#include "tests/services/service_app.h"

using tapline::testing::DataFolder;
using tapline::testing::ServiceApp;

namespace {

std::vector<std::uint64_t> AdFrames(const ServiceApp& app, const std::string& format,
                                    const std::string& op) {
    std::vector<std::uint64_t> frames;
    for (const auto& line : app.Events("ad"))
        if (line.fields["format"] == format && line.fields["op"] == op)
            frames.push_back(line.frame);
    return frames;
}

} // namespace

TEST(AdFlow, ARewardReportedByTheNetworkThreadIsGrantedInTheNextFrame) {
    DataFolder data;
    ServiceApp app(data.path());
    ASSERT_TRUE(app.RunUntilScene("Lobby"));
    AdMobManager& ads = AdMobManager::Instance();
    ASSERT_TRUE(ads.rewardBasedVideoAd && ads.rewardBasedVideoAd->is_loaded());
    std::vector<std::uint64_t> rewardedIn;
    ASSERT_TRUE(ads.ShowRewardAd([&] { rewardedIn.push_back(app.engine().time().frame_count()); }));
    app.step(100);
    const auto reported = AdFrames(app, "rewarded", "reward");
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(rewardedIn, (std::vector<std::uint64_t>{reported[0] + 1}));
    // The next video was requested in that same frame and has loaded since.
    EXPECT_EQ(AdFrames(app, "rewarded", "load").back(), reported[0] + 1);
    EXPECT_TRUE(ads.rewardBasedVideoAd->is_loaded());

    // A closed interstitial is replaced in the frame after its close.
    ASSERT_TRUE(ads.ShowInterstitial(2));
    app.step(100);
    const auto closed = AdFrames(app, "interstitial", "close");
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(AdFrames(app, "interstitial", "load").back(), closed[0] + 1);
}

TEST(AdFlow, WithNoVideoLoadedThePlayerIsWarnedAndAFailedLoadIsRetried) {
    ::setenv("TAPLINE_ADREWARDED", "fail", 1);
    DataFolder data;
    ServiceApp app(data.path());
    ::unsetenv("TAPLINE_ADREWARDED");
    ASSERT_TRUE(app.RunUntilScene("Lobby"));
    ASSERT_EQ(AdFrames(app, "rewarded", "fail").size(), 1u);
    bool rewarded = false;
    EXPECT_FALSE(AdMobManager::Instance().ShowRewardAd([&] { rewarded = true; }));
    EXPECT_EQ(PopupManager::Instance().GetCurrentPopupType(), PopupType::PopupWarning);
    auto* warning = dynamic_cast<PopupWarning*>(PopupManager::Instance().GetCurrentPopup());
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(warning->textWarning->text(), "No video is ready yet. Please try again in a moment.");
    EXPECT_EQ(AdFrames(app, "rewarded", "load").size(), 2u) << "the failed load is retried";
    app.step(60);
    EXPECT_FALSE(rewarded);
}
