// The lobby's popups on the real scenes: the shop's repeatable ad reward, the rate-us popup and
// its store address, and the lobby menu.

#include <gtest/gtest.h>

#include <memory>

#include "calibration/scene_sync_rhythm.h"
#include "platform/ui/event_system.h"
#include "player/player_data_manager.h"
#include "popups/lobby/popup_rate_us.h"
#include "popups/popup_manager.h"
#include "services/game_define.h"
#include "tests/support/game_app.h"

using namespace platform;
using tapline::testing::GameApp;

namespace {

constexpr const char* kPopups = "Managers/PopupManager/PopupCanvas/PopupParent/";

// Runs the game up to the lobby before each test and empties the popup stack, so whatever Top()
// reports later was opened by the test itself.
class LobbyPopups : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(app.RunUntilScene("Lobby"));
        PopupManager::Instance().CloseAllPopup(); // the first-run tutorial
        app.step(50);                             // a rewarded video loads
    }
    // Takes a path below the popup parent, such as PopupShop/ButtonClose, and hands back the
    // Status so that an ASSERT_TRUE stops the test when a click does not land.
    Status Click(const std::string& path) { return platform::click(app.engine(), kPopups + path); }
    // A popup takes the pointer once its opening animation has run (0.3 s).
    bool Open(PopupType type) {
        // A null popup means the manager did not open the type; the animation steps are then
        // skipped.
        if (!PopupManager::Instance().Open(type, nullptr)) return false;
        app.step(20);
        return true;
    }
    PopupType Top() { return PopupManager::Instance().GetCurrentPopupType(); }

    GameApp app;
};

} // namespace

TEST_F(LobbyPopups, TheShopGrantsTwentyJewelsForEveryRewardedVideo) {
    ASSERT_TRUE(Open(PopupType::PopupShop));
    const int before = PlayerDataManager::Instance().GetJewel();
    // Two videos within one opening of the shop: 20 jewels each make before + 40, while a reward
    // paid only once would stop at before + 20.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(Click("PopupShop/ButtonFreeJewel"));
        app.step(110); // shown, rewarded, and the next video loaded
    }
    EXPECT_EQ(PlayerDataManager::Instance().GetJewel(), before + 40);
    EXPECT_EQ(Top(), PopupType::PopupShop);
    ASSERT_TRUE(Click("PopupShop/ButtonClose"));
    EXPECT_EQ(Top(), PopupType::PopupNone);
}

TEST_F(LobbyPopups, RatingClosesThePopupThenOpensTheStorePage) {
    // The settings are static, so they outlive this test. The destructor puts them back even when
    // a failed ASSERT leaves the test early.
    struct Restore {
        GameSettings saved = GameDefine::settings;
        ~Restore() { GameDefine::settings = saved; }
    } restore;
    GameDefine::settings.storeUrl = "https://store.example/";
    GameDefine::settings.bundleName = "com.example.tapline";
    // The shop goes first so that closing the rate-us popup has something to uncover.
    ASSERT_TRUE(Open(PopupType::PopupShop));
    ASSERT_TRUE(Open(PopupType::PopupRateUs));
    ASSERT_TRUE(Click("PopupRateUs/ButtonRate"));
    EXPECT_EQ(Top(), PopupType::PopupShop) << "the popup below is on top again";
    ASSERT_EQ(app.device().opened_addresses().size(), 1u);
    // The slash that ends storeUrl and the one that starts the path come out as a single slash.
    EXPECT_EQ(app.device().opened_addresses()[0],
              "https://store.example/store/apps/details?id=com.example.tapline");

    // Without a usable store address nothing is opened.
    GameDefine::settings.storeUrl = "javascript:alert(1)";
    ASSERT_TRUE(Open(PopupType::PopupRateUs));
    ASSERT_TRUE(Click("PopupRateUs/ButtonRate"));
    // The list still holds the one address from the first click, so this click added none.
    EXPECT_EQ(app.device().opened_addresses().size(), 1u);
}

TEST(StoreDetailsUrl, BuildsTheDetailsPageAndRefusesUnsafeSettings) {
    struct Case {
        const char* store;
        const char* bundle;
        const char* url; // null: refused
    };
    const Case cases[] = {
        {"https://play.example", "com.a.b", "https://play.example/store/apps/details?id=com.a.b"},
        {"http://play.example//", "com.a.b", "http://play.example/store/apps/details?id=com.a.b"},
        {"https://play.example", "a&b=c d",
         "https://play.example/store/apps/details?id=a%26b%3Dc%20d"},
        {"ftp://play.example", "com.a.b", nullptr},
        {"", "com.a.b", nullptr},
        {"https://play.example?x=1", "com.a.b", nullptr},
        {"https://play.example", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.store) + " " + c.bundle);
        auto url = StoreDetailsUrl(c.store, c.bundle);
        if (!c.url) {
            ASSERT_FALSE(url);
            // A refusal has to point at the settings as its cause.
            EXPECT_NE(url.error().message.find("setting"), std::string::npos)
                << url.error().message;
            continue;
        }
        ASSERT_TRUE(url) << url.error().message;
        EXPECT_EQ(*url, c.url);
    }
}

TEST_F(LobbyPopups, TheLobbyMenuOpensCalibrationAndQuits) {
    ASSERT_TRUE(Open(PopupType::PopupLobbyMenu));
    // Set to Game beforehand, so the Lobby read after the click can only come from the button.
    SceneSyncRhythm::SetNextScene(SceneType::Game);
    ASSERT_TRUE(Click("PopupLobbyMenu/ButtonSyncRhythm"));
    EXPECT_EQ(SceneSyncRhythm::nextScene, SceneType::Lobby);
    ASSERT_TRUE(app.RunUntilScene("SyncRhythm"));
    ASSERT_TRUE(Open(PopupType::PopupLobbyMenu));
    ASSERT_TRUE(Click("PopupLobbyMenu/ButtonQuit"));
    app.step();
    EXPECT_TRUE(app.engine().quit_done());
}
