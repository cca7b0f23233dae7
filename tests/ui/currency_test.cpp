// Where the jewel counter's layer stands in each scene and under each popup.

#include "popups/popup_warning.h"
#include "tests/support/screen_fixture.h"
#include "ui/ui_manager.h"

namespace tapline::testing {
namespace {

enum class Layer { Hidden, UnderPopups, OverPopups };

class CurrencyLayer : public ScreenTest {
protected:
    // The parent object is checked first, so a hidden layer is reported without looking at depth
    // or sort order. For a visible layer the camera's depth picks the answer and the canvas's sort
    // order has to agree with it. A mismatch fails the test but still returns a value, so the
    // caller's own expectation runs too.
    Layer Shown() {
        UIManager& ui = UIManager::Instance();
        platform::Camera& camera = *ui.jewelCamera;
        if (!camera.object().parent()->active_in_hierarchy()) return Layer::Hidden;
        int sort = ui.jewelCanvas->sort_order();
        if (camera.depth == UIManager::kOverLayerDepth) {
            EXPECT_EQ(sort, UIManager::kOverLayerSortOrder);
            return Layer::OverPopups;
        }
        EXPECT_EQ(camera.depth, UIManager::kUnderLayerDepth);
        EXPECT_EQ(sort, UIManager::kUnderLayerSortOrder);
        return Layer::UnderPopups;
    }
};

TEST_F(CurrencyLayer, LobbyShowsItUnderThePopups) {
    EXPECT_EQ(Shown(), Layer::UnderPopups);
    OpenWarning(WarningMessageType::Ads_Not_Loaded);
    EXPECT_EQ(Shown(), Layer::UnderPopups);
}

// One continuous run: each step starts from the popup the step before left open, so the steps
// can't be reordered or taken out singly.
TEST_F(CurrencyLayer, GameHidesItAndItsPopupsChooseTheirOwn) {
    EnterGame(3);
    EXPECT_EQ(Shown(), Layer::Hidden);
    StartGame();
    PressBack();
    EXPECT_EQ(TopType(), PopupType::PopupGameMenu);
    EXPECT_EQ(Shown(), Layer::Hidden); // the menu keeps the scene's choice
    PressBack();
    EXPECT_EQ(TopType(), PopupType::PopupResumeCount);
    EXPECT_EQ(Shown(), Layer::Hidden);
    seconds(3);

    ForceGameOver();
    EXPECT_EQ(Shown(), Layer::OverPopups);
    // With no jewels to pay with, the revive button brings up the warning, which is the popup this
    // part needs on top of the game-over one.
    player().userData.jewel = 0;
    step(kOpenFrames);
    ClickPopup("PopupGameOver/ButtonReviveJewel");
    EXPECT_EQ(TopType(), PopupType::PopupWarning);
    EXPECT_EQ(Shown(), Layer::Hidden); // a warning leaves the scene's choice
    step(kOpenFrames);
    ClickPopup("PopupWarning/ButtonClose");
    EXPECT_EQ(Shown(), Layer::OverPopups); // shown again, the game-over popup applies its own
    step(kOpenFrames);
    ClickPopup("PopupGameOver/ButtonResult");
    EXPECT_EQ(TopType(), PopupType::PopupGameResult);
    EXPECT_EQ(Shown(), Layer::OverPopups);

    step(kOpenFrames);
    ClickPopup("PopupGameResult/ButtonLobby");
    ASSERT_TRUE(app.RunUntilScene("Lobby"));
    EXPECT_EQ(Shown(), Layer::UnderPopups);
}

TEST_F(CurrencyLayer, ShopButtonOpensTheShopOnce) {
    if (!PopupList::Instance().GetPopup(PopupType::PopupShop))
        GTEST_SKIP() << "no shop in this build";
    Click("Managers/UIManager/CurrencyLayer/JewelCanvas/JewelPanel/ButtonShop");
    ASSERT_EQ(TopType(), PopupType::PopupShop);
    // The shop is already open from the click, so this second request must leave the list at one
    // entry.
    UIManager::Instance().OpenPopupShop();
    EXPECT_EQ(popups().openedPopupList.size(), 1u);
}

} // namespace
} // namespace tapline::testing
