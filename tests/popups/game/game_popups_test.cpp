// The pause menu, the game-over popup and the resume countdown on the real game scene.

#include "platform/local/ad_panel.h"
#include "platform/services/ad_network.h"
#include "popups/game/popup_game_over.h"
#include "popups/game/popup_resume_count.h"
#include "popups/popup_warning.h"
#include "tests/support/screen_fixture.h"

namespace tapline::testing {
namespace {

using GamePopups = ScreenTest;

// The pause must survive the handover from the menu to the countdown. It is still set while "1" is
// shown and ends only when the countdown popup has gone, three seconds after it opened.
TEST_F(GamePopups, BackKeyPausesAndClosingResumesThroughTheCountdown) {
    EnterGame(3);
    StartGame();
    PressBack();
    ASSERT_EQ(TopType(), PopupType::PopupGameMenu);
    EXPECT_TRUE(game().isPauseGame);

    PressBack(); // the back key runs the menu's own close logic
    ASSERT_EQ(TopType(), PopupType::PopupResumeCount);
    EXPECT_TRUE(game().isPauseGame);
    std::string count = std::string(kPopupParent) + "PopupResumeCount/TextResumeCount";
    EXPECT_EQ(TextAt(count), "3");
    seconds(1);
    EXPECT_EQ(TextAt(count), "2");
    seconds(1);
    EXPECT_EQ(TextAt(count), "1");
    EXPECT_TRUE(game().isPauseGame);
    seconds(1);
    EXPECT_EQ(TopType(), PopupType::PopupNone);
    EXPECT_FALSE(game().isPauseGame);
}

TEST_F(GamePopups, MenuButtonAndResumeButton) {
    EnterGame(3);
    StartGame();
    Click("Canvas/ButtonGameMenu");
    ASSERT_EQ(TopType(), PopupType::PopupGameMenu);
    // Gives the popup its opening frames before one of its buttons is pressed.
    step(kOpenFrames);
    ClickPopup("PopupGameMenu/ButtonResume");
    EXPECT_EQ(TopType(), PopupType::PopupResumeCount);
    seconds(3);
    EXPECT_FALSE(game().isPauseGame);
}

// A press outside the menu must lead into the countdown just as the back key does, not drop the
// player straight into play.
TEST_F(GamePopups, BackBlockClosesTheMenuThroughItsCloseLogic) {
    EnterGame(3);
    StartGame();
    PressBack();
    step(kOpenFrames);
    popups().CloseByBackBlock();
    EXPECT_EQ(TopType(), PopupType::PopupResumeCount);
}

TEST_F(GamePopups, NoMenuInTheFirstGameNorAfterAClear) {
    EnterGame(0); // this game is the player's first
    StartGame();
    PressBack();
    EXPECT_EQ(TopType(), PopupType::PopupNone);
    EXPECT_FALSE(game().isPauseGame);

    // Lifts the first-game condition, so the second refusal can only come from the game having
    // been cleared.
    player().userData.totalPlayCount = 2;
    game().ClearGame();
    PressBack();
    EXPECT_EQ(TopType(), PopupType::PopupNone);
}

TEST_F(GamePopups, LeavingForTheLobbyDoesNotResume) {
    EnterGame(3);
    StartGame();
    PressBack();
    step(kOpenFrames);
    // Events add up over the run, so the count is taken before the click and compared afterwards.
    std::size_t countdowns = CountEvents("popup_open", "type", "PopupResumeCount");
    ClickPopup("PopupGameMenu/ButtonLobby");
    ASSERT_TRUE(app.RunUntilScene("Lobby"));
    EXPECT_EQ(CountEvents("popup_open", "type", "PopupResumeCount"), countdowns);
    EXPECT_GE(CountEvents("music", "op", "remove"), 1u);
}

TEST_F(GamePopups, RestartLoadsTheGameAgain) {
    EnterGame(3);
    StartGame();
    PressBack();
    step(kOpenFrames);
    // The scene being left is also called Game, so its name alone cannot tell a reload from the
    // old scene. One more scene event does.
    std::size_t games = CountEvents("scene", "name", "Game");
    ClickPopup("PopupGameMenu/ButtonRestart");
    step(5);
    ASSERT_TRUE(app.RunUntilScene("Game"));
    EXPECT_EQ(CountEvents("scene", "name", "Game"), games + 1);
    // The reloaded game waits to be started; it does not carry on playing.
    EXPECT_FALSE(game().isPlayingGame);
}

// The price is 20 for the first game over and 10 more for each later one, capped at 50: the fourth
// reaches the cap, and the fifth and ninth stay there.
TEST(RevivePrice, RisesWithEachGameOverUpToFifty) {
    const std::pair<int, int> cases[] = {{1, 20}, {2, 30}, {3, 40}, {4, 50}, {5, 50}, {9, 50}};
    for (auto [gameOvers, price] : cases)
        EXPECT_EQ(PopupGameOver::RevivePrice(gameOvers), price) << gameOvers << " game overs";
}

TEST_F(GamePopups, ThirdGameOverCostsFortyAndExactlyFortyRevives) {
    EnterGame(3);
    StartGame();
    for (int i = 0; i < 2; ++i) {
        ForceGameOver();
        // Refilled each round so that the first two revives, at 20 and 30, are affordable whatever
        // was spent before.
        player().userData.jewel = 100;
        step(kOpenFrames);
        ClickPopup("PopupGameOver/ButtonReviveJewel");
        ASSERT_EQ(TopType(), PopupType::PopupResumeCount);
        // Lets the countdown run out, so that the next game over happens in a running game.
        seconds(3);
    }
    ForceGameOver();
    EXPECT_EQ(game().gameOverCount, 3);
    EXPECT_EQ(
        TextAt(std::string(kPopupParent) + "PopupGameOver/ButtonReviveJewel/Price/TextAmount"),
        "40");
    // Exactly the price, the lowest balance that works: 40 - 40 leaves 0. It is set after the
    // popup opened, so the press must use the current balance.
    player().userData.jewel = 40;
    step(kOpenFrames);
    ClickPopup("PopupGameOver/ButtonReviveJewel");
    EXPECT_EQ(player().GetJewel(), 0);
    EXPECT_EQ(TopType(), PopupType::PopupResumeCount);
    // Life is back as soon as the revive is paid for, while the game stays paused until the
    // countdown ends.
    EXPECT_FLOAT_EQ(game().currentLife, 50);
    EXPECT_TRUE(game().isPauseGame);
    seconds(3);
    EXPECT_FALSE(game().isPauseGame);
}

TEST_F(GamePopups, OneJewelShortWarnsAndChangesNothing) {
    EnterGame(3);
    StartGame();
    ForceGameOver();
    // One below the first price of 20, so the warning must report 1 missing.
    player().userData.jewel = 19;
    step(kOpenFrames);
    ClickPopup("PopupGameOver/ButtonReviveJewel");
    EXPECT_EQ(TopType(), PopupType::PopupWarning);
    EXPECT_EQ(player().GetJewel(), 19);
    EXPECT_FLOAT_EQ(game().currentLife, 0);
    EXPECT_TRUE(game().isPauseGame);
    // The warning lies on top of the game-over popup, which stays open so the player can still
    // choose another way on.
    EXPECT_EQ(popups().openedPopupList.size(), 2u);
    EXPECT_NE(
        TextAt(std::string(kPopupParent) + "PopupWarning/TextWarning").find("you need 1 more"),
        std::string::npos)
        << "the warning says how many jewels are missing";
}

// The jewel counter stands above game over and the result where the game's score is drawn: the
// score gives way while they are open, and comes back with a revive.
TEST_F(GamePopups, TheGamesScoreGivesWayToTheJewelCounter) {
    EnterGame(3);
    StartGame();
    platform::Object* score = Find("Canvas/ScorePanel");
    ASSERT_NE(score, nullptr);
    EXPECT_TRUE(score->active_self());
    ForceGameOver();
    EXPECT_FALSE(score->active_self());
    player().userData.jewel = 100;
    step(kOpenFrames);
    ClickPopup("PopupGameOver/ButtonReviveJewel");
    // The score is back at the revive itself, before the countdown has finished.
    EXPECT_TRUE(score->active_self());
    seconds(3);
    ForceGameOver();
    step(kOpenFrames);
    ClickPopup("PopupGameOver/ButtonResult");
    ASSERT_EQ(TopType(), PopupType::PopupGameResult);
    EXPECT_FALSE(score->active_self());
}

// Only uncovered time counts: one second takes 5s to 4s, three seconds under the warning change
// nothing, one more gives 3s, and the last three open the result.
TEST_F(GamePopups, CountdownHoldsUnderAWarningAndGoesOnAfterIt) {
    EnterGame(3);
    StartGame();
    ForceGameOver();
    const std::string count = std::string(kPopupParent) + "PopupGameOver/TextReviveCount";
    EXPECT_EQ(TextAt(count), "5s");
    seconds(1);
    EXPECT_EQ(TextAt(count), "4s");
    // With no jewels the press opens the warning and leaves the game-over popup beneath it.
    player().userData.jewel = 0;
    ClickPopup("PopupGameOver/ButtonReviveJewel");
    ASSERT_EQ(TopType(), PopupType::PopupWarning);
    seconds(3);
    EXPECT_EQ(TextAt(count), "4s");
    EXPECT_EQ(popups().openedPopupList.front()->type, PopupType::PopupGameOver);

    step(kOpenFrames);
    ClickPopup("PopupWarning/ButtonClose");
    ASSERT_EQ(TopType(), PopupType::PopupGameOver);
    seconds(1);
    EXPECT_EQ(TextAt(count), "3s");
    seconds(3);
    EXPECT_EQ(TopType(), PopupType::PopupGameResult);
}

TEST_F(GamePopups, UncoveredCountdownOpensTheResultAfterFiveSeconds) {
    EnterGame(3);
    StartGame();
    ForceGameOver();
    // The five seconds last 250 frames of 0.02 s, so this stops one frame short. The text rounds
    // up: with 0.02 s left it still reads 1s.
    step(249);
    EXPECT_EQ(TopType(), PopupType::PopupGameOver);
    EXPECT_EQ(TextAt(std::string(kPopupParent) + "PopupGameOver/TextReviveCount"), "1s");
    step(1);
    EXPECT_EQ(TopType(), PopupType::PopupGameResult);
    EXPECT_FALSE(game().isClearGame);
}

TEST_F(GamePopups, WatchingAVideoRevives) {
    EnterGame(3);
    StartGame();
    ForceGameOver();
    // An empty balance shows that the video revive neither needs nor takes jewels.
    player().userData.jewel = 0;
    step(kOpenFrames);
    ClickPopup("PopupGameOver/ButtonReviveAd");
    seconds(1.5f); // the video plays to its end; the reward comes the frame after
    ASSERT_EQ(TopType(), PopupType::PopupResumeCount);
    EXPECT_FLOAT_EQ(game().currentLife, 50);
    EXPECT_EQ(player().GetJewel(), 0);
}

// The video covers the last second of the countdown. Where the network pauses the application
// (as a phone does) game time holds; where it does not, the countdown holds for the video.
TEST_F(GamePopups, AReviveVideoStartedWithOneSecondLeftStillRevives) {
    // Both modes must end alike; they differ only in whether the engine is paused while the video
    // is up.
    for (auto pause : {platform::FullScreenPause::Pause, platform::FullScreenPause::KeepRunning}) {
        SCOPED_TRACE(pause == platform::FullScreenPause::Pause ? "paused" : "running");
        EnterGame(3);
        engine().module<platform::AdNetworkModule>().network()->set_full_screen_pause(pause);
        StartGame();
        ForceGameOver();
        player().userData.jewel = 0;
        step(230); // 0.4 s of the five seconds left
        ASSERT_EQ(TextAt(std::string(kPopupParent) + "PopupGameOver/TextReviveCount"), "1s");
        const std::size_t results = CountEvents("popup_open", "type", "PopupGameResult");
        ClickPopup("PopupGameOver/ButtonReviveAd");
        step();
        EXPECT_EQ(engine().paused(), pause == platform::FullScreenPause::Pause);
        // Longer than the 0.4 s left on the countdown, so if that were not held, the result would
        // open before the reward arrived.
        seconds(1.5f); // a one-second video, then the reward in the frame after its close
        EXPECT_FALSE(engine().paused());
        ASSERT_EQ(TopType(), PopupType::PopupResumeCount);
        EXPECT_FLOAT_EQ(game().currentLife, 50);
        EXPECT_EQ(CountEvents("popup_open", "type", "PopupGameResult"), results);
        // Removes the resume countdown so that the next pass enters the game with no popup open.
        popups().CloseAllPopup();
    }
}

// The reward comes in the frame after the video closes; a second press of the revive button in
// between finds no video and warns. The revive still leaves no game-over popup (and no countdown
// that would end the revived game) under the warning.
TEST_F(GamePopups, AReviveRewardedUnderAWarningClosesTheGameOverPopup) {
    EnterGame(3);
    StartGame();
    ForceGameOver();
    step(kOpenFrames);
    ClickPopup("PopupGameOver/ButtonReviveAd");
    step();
    // Looks the panel up on each call and treats a missing one as not shown.
    auto adShown = [&] {
        platform::Object* panel = engine().find_object(platform::AdPanel::kName);
        return panel && panel->active_self();
    };
    ASSERT_TRUE(adShown());
    // The limit of 200 frames, four seconds, makes a video that does not close fail the assertion
    // below instead of hanging the test.
    for (int i = 0; i < 200 && adShown(); ++i)
        step();
    ASSERT_FALSE(adShown());
    // The video has closed but its reward has not come yet; the second press has to fall into this
    // gap.
    ASSERT_EQ(TopType(), PopupType::PopupGameOver);
    const std::size_t warnings = CountEvents("popup_open", "type", "PopupWarning");
    ClickPopup("PopupGameOver/ButtonReviveAd"); // the warning, then the reward's frame
    // Counted by event, because the warning is no longer the top popup once the reward has opened
    // the countdown.
    ASSERT_EQ(CountEvents("popup_open", "type", "PopupWarning"), warnings + 1);
    EXPECT_EQ(TopType(), PopupType::PopupResumeCount);
    const std::size_t results = CountEvents("popup_open", "type", "PopupGameResult");
    // Three seconds of resuming plus the full five of a game-over countdown: one left running
    // would have opened the result by now.
    seconds(8); // the countdown, then the game
    EXPECT_EQ(TopType(), PopupType::PopupNone);
    EXPECT_EQ(CountEvents("popup_open", "type", "PopupGameResult"), results);
    EXPECT_TRUE(game().isPlayingGame);
}

// Unlike the pause menu, this popup can be left only by a choice or by its countdown. The opening
// frames pass first, so the refusal is not just that of a popup still opening.
TEST_F(GamePopups, GameOverPopupRefusesTheBackKeyAndTheBackBlock) {
    EnterGame(3);
    StartGame();
    ForceGameOver();
    step(kOpenFrames);
    PressBack();
    popups().CloseByBackBlock();
    EXPECT_EQ(TopType(), PopupType::PopupGameOver);
}

TEST_F(GamePopups, GivingUpShowsTheResult) {
    EnterGame(3);
    StartGame();
    ForceGameOver();
    step(kOpenFrames);
    ClickPopup("PopupGameOver/ButtonResult");
    EXPECT_EQ(TopType(), PopupType::PopupGameResult);
    // The result takes the place of the game-over popup instead of lying on top of it, as a
    // warning does.
    EXPECT_EQ(popups().openedPopupList.size(), 1u);
}

} // namespace
} // namespace tapline::testing
