// The flow of a game through its stops: tutorial notes, pauses, the background, game over and
// revive, the clear and its result.

#include <gtest/gtest.h>

#include "platform/ui/event_system.h"
#include "popups/game/popup_game_over.h"
#include "tests/gameplay/game_scene_fixture.h"

using platform::TouchPhase;
using tapline::testing::ChartNote;
using tapline::testing::GameScene;
using tapline::testing::MakeChart;
using tapline::testing::PlayerSetup;

namespace {

using Names = std::vector<std::string>;
constexpr int kSecond = 40; // frames of 25 ms

// Leaves the release queued for the next frame that is stepped. A caller that stops right after
// Tap has delivered only the press, so tests step once more where the release matters.
void Tap(GameScene& scene, int id) {
    scene.Touch(id, TouchPhase::Began);
    scene.Step();
    scene.Touch(id, TouchPhase::Ended);
}

// Note i stands at from + every * i seconds: Taps(200, 1, 0.25f) runs from 1 s to 50.75 s.
std::vector<ChartNote> Taps(int count, float from, float every) {
    std::vector<ChartNote> notes;
    for (int i = 0; i < count; ++i)
        notes.push_back({"F0", from + every * static_cast<float>(i)});
    return notes;
}

} // namespace

TEST(NoteTutorial, TheFirstTapOfAFreshPlayerStopsOnTheLineUntilItIsTapped) {
    // No games played and nothing taught, so the first tap note has to stop the game.
    GameScene scene(MakeChart({{{"F0", 1}, {"F0", 2}, {"G0", 4, 0.5f}}}), PlayerSetup{0, false, 0});
    scene.Start();
    while (!scene.game().isPauseGame)
        scene.Step();
    EXPECT_EQ(scene.Top(), PopupType::PopupNoteTutorial);
    EXPECT_LE(scene.FrontPos(), 0);
    Tap(scene, 0); // within the panel's first 0.3 s
    // With the frame inside Tap this makes 5 frames, 0.125 s, so the panel must have ignored the
    // tap. The 8 frames below bring it to 13, 0.325 s, just past the 0.3 s during which it takes
    // no tap.
    scene.Step(4);
    EXPECT_TRUE(scene.game().isPauseGame);
    scene.Step(8);
    Tap(scene, 1);
    // Delivers the release of touch 1. By the end of this frame the panel is gone, the game runs
    // again and the waiting note is judged.
    scene.Step();
    EXPECT_FALSE(scene.game().isPauseGame);
    EXPECT_EQ(scene.Top(), PopupType::PopupNone);
    EXPECT_EQ(scene.Judgements(), (Names{"Perfect"})) << "judged right after the resume";
    // The second tap plays as usual; the tutorial hold pressed before the line never stops.
    ASSERT_TRUE(scene.StepUntilNextPos(0));
    Tap(scene, 2);
    ASSERT_TRUE(scene.StepUntilNextPos(1));
    // Pressed with the head one unit short of the line, two frames early at half a unit per frame,
    // so the hold is already being played when it gets there.
    scene.Touch(3, TouchPhase::Began);
    scene.Step();
    // 30 frames are 0.75 s, enough to outlast the 0.5 s hold. The finger is queued again for each
    // frame, since a frame gets its own touch list.
    for (int i = 0; i < 30; ++i) {
        scene.Touch(3, TouchPhase::Stationary);
        scene.Step();
    }
    EXPECT_EQ(scene.Opened("PopupNoteTutorial"), 1);
    // Two taps give one judgement each, the hold gives two: one for its press and one for its end.
    EXPECT_EQ(scene.Judgements(), (Names{"Perfect", "Perfect", "Perfect", "Perfect"}));
    // The hold counts as taught although no panel was opened for it; playing it in time is enough.
    EXPECT_EQ(PlayerDataManager::Instance().userData.tutorialCompleteNoteList,
              (std::vector<NoteType>{NoteType::Note_Touch, NoteType::Note_Touch_Long}));
}

TEST(Pause, TheBackKeyAndTheMenuButtonPauseAndClosingResumesAfterThreeSeconds) {
    // The only note is 20 s away, so nothing is judged or cleared while the menu and the countdown
    // are tried.
    GameScene scene(MakeChart({{{"F0", 20}}}), PlayerSetup{1, true, 0});
    scene.Start();
    scene.app.test().next_input().back_key_down = true;
    scene.Step();
    EXPECT_EQ(scene.Top(), PopupType::PopupGameMenu);
    EXPECT_TRUE(scene.board().isBoardPause);
    float stopped = scene.board().noteParent->local_position().y;
    // The same key closes the menu, and the countdown is on top within that one frame, so the game
    // never runs in between.
    scene.app.test().next_input().back_key_down = true;
    scene.Step();
    EXPECT_EQ(scene.Top(), PopupType::PopupResumeCount);
    // 119 frames keep the game paused and the 120th resumes it. The board height is compared
    // exactly because a paused board must not move at all.
    scene.Step(3 * kSecond - 1);
    EXPECT_TRUE(scene.game().isPauseGame);
    EXPECT_EQ(scene.board().noteParent->local_position().y, stopped);
    scene.Step();
    EXPECT_FALSE(scene.game().isPauseGame);
    EXPECT_EQ(scene.Top(), PopupType::PopupNone);

    platform::Object* button = scene.Engine().find_object("Canvas/ButtonGameMenu");
    ASSERT_NE(button, nullptr);
    // The click opens the menu at once, without a frame being stepped.
    ASSERT_TRUE(platform::click(scene.Engine(), *button));
    EXPECT_EQ(scene.Top(), PopupType::PopupGameMenu);
}

TEST(Pause, NoMenuInTheFirstGameNorAfterAClear) {
    GameScene scene(MakeChart({{{"F0", 0.5f}}}), PlayerSetup{0, true, 0});
    EXPECT_FALSE(scene.game().gameMenuButton->active_self()) << "hidden before the first game";
    scene.Start();
    scene.app.test().next_input().back_key_down = true;
    scene.Step();
    EXPECT_EQ(scene.Top(), PopupType::PopupNone);
    // Lifts the first-game rule, so that below only the clear itself can keep the menu shut.
    PlayerDataManager::Instance().userData.totalPlayCount = 5;
    // The note is left untouched and the game still clears. The key is then pressed in the very
    // next frame, long before the result opens.
    while (!scene.game().isClearGame)
        scene.Step();
    scene.app.test().next_input().back_key_down = true;
    scene.Step();
    EXPECT_EQ(scene.Top(), PopupType::PopupNone);
    EXPECT_FALSE(scene.game().gameMenuButton->active_self()) << "inert after a clear: hidden";
}

// After the first game (one game played), the difficulty choice is no trap: the menu opens
// there as in any later game, so the player can go back to the lobby. The menu button is drawn
// exactly while it acts.
TEST(Pause, TheMenuButtonActsWheneverItIsDrawn) {
    // With startGame false the scene stays at the difficulty buttons. One flag, opens, serves for
    // both the button being shown and the back key working, which ties the two together.
    struct Case {
        const char* what;
        int played;
        bool startGame;
        bool opens;
    };
    for (const Case& c : {Case{"the first game's difficulty choice", 0, false, false},
                          Case{"the first game", 0, true, false},
                          Case{"the difficulty choice after the first game", 1, false, true},
                          Case{"a later game", 1, true, true}}) {
        SCOPED_TRACE(c.what);
        GameScene scene(MakeChart({{{"F0", 20}}}), PlayerSetup{c.played, true, 0});
        if (c.startGame) scene.Start();
        scene.Step();
        platform::Object* button = scene.Engine().find_object("Canvas/ButtonGameMenu");
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->active_self(), c.opens);
        scene.app.test().next_input().back_key_down = true;
        scene.Step();
        EXPECT_EQ(scene.Top(), c.opens ? PopupType::PopupGameMenu : PopupType::PopupNone);
    }
}

TEST(Pause, GoingToTheBackgroundMidSongOpensTheCountdown) {
    GameScene scene(MakeChart({{{"F0", 20}}}), PlayerSetup{3, true, 0});
    scene.Engine().queue_application_event(platform::ApplicationEvent::Background);
    scene.Step();
    EXPECT_EQ(scene.Top(), PopupType::PopupNone) << "nothing before a game has started";
    scene.Start();
    scene.app.device().clear_trace();
    // Unlike the back key, this skips the menu and goes straight to the countdown.
    scene.Engine().queue_application_event(platform::ApplicationEvent::Background);
    scene.Step();
    EXPECT_TRUE(scene.game().isPauseGame);
    EXPECT_EQ(scene.Top(), PopupType::PopupResumeCount);
    scene.Engine().queue_application_event(platform::ApplicationEvent::Foreground);
    // Coming back to the foreground does not end the pause; the full 120 frames still have to
    // pass.
    scene.Step(3 * kSecond);
    EXPECT_FALSE(scene.game().isPauseGame);
}

TEST(GameOver, RevivesCostTwentyThenThirtyAndAShortBalanceIsWarned) {
    // No note is ever touched, so life runs out again after each revive. The price goes 20, 30,
    // 40, and 50 jewels pay for exactly the first two.
    GameScene scene(MakeChart({Taps(200, 1, 0.25f)}), PlayerSetup{3, true, 50});
    scene.Start();
    auto gameOver = [&] {
        // Bounded to 40 s of frames so that a missing game over fails the test instead of hanging
        // it. After a revive these steps also run through the resume countdown.
        for (int i = 0; i < 40 * kSecond && scene.Top() != PopupType::PopupGameOver; ++i)
            scene.Step();
        return dynamic_cast<PopupGameOver*>(PopupManager::Instance().GetCurrentPopup());
    };
    PopupGameOver* popup = gameOver();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->reviveJewelPrice, 20);
    popup->ReviveGameByJewel();
    EXPECT_EQ(PlayerDataManager::Instance().GetJewel(), 30);
    EXPECT_FLOAT_EQ(scene.game().currentLife, 50);
    EXPECT_EQ(scene.Top(), PopupType::PopupResumeCount);
    // The empty check comes first so that Front() is dereferenced only when a note is left.
    EXPECT_TRUE(scene.board().noteList.empty() || !scene.board().CanJudgementNote(*scene.Front()))
        << "the notes in reach were taken away";

    popup = gameOver();
    ASSERT_NE(popup, nullptr);
    // Shows that this is a second game over, not the first popup found again.
    EXPECT_EQ(scene.game().gameOverCount, 2);
    EXPECT_EQ(popup->reviveJewelPrice, 30);
    popup->ReviveGameByJewel();
    EXPECT_EQ(PlayerDataManager::Instance().GetJewel(), 0);

    popup = gameOver();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->reviveJewelPrice, 40);
    // 40 jewels against a balance of 0: nothing is taken, and the warning opens over the game over
    // popup, which stays alive beneath it.
    popup->ReviveGameByJewel();
    EXPECT_EQ(scene.Top(), PopupType::PopupWarning);
    EXPECT_EQ(PlayerDataManager::Instance().GetJewel(), 0);
    std::string shown = popup->textReviveCount->text();
    scene.Step(3 * kSecond);
    EXPECT_EQ(popup->textReviveCount->text(), shown) << "the countdown waits under the warning";
    // With the warning gone the countdown goes on, and running out leads to the result without a
    // revive.
    PopupManager::Instance().GetCurrentPopup()->OnPopupClose();
    for (int i = 0; i < 10 * kSecond && scene.Top() != PopupType::PopupGameResult; ++i)
        scene.Step();
    EXPECT_EQ(scene.Top(), PopupType::PopupGameResult);
    EXPECT_EQ(scene.game().GetRank(), GameRank::F);
    EXPECT_EQ(PlayerDataManager::Instance().GetJewel(), 2) << "the reward of a game given up";
    EXPECT_EQ(PlayerDataManager::Instance().GetSongUserData(0).clearCount, 0);
}

TEST(Result, AClearOpensTheResultThreeSecondsLaterAndSavesTheSong) {
    GameScene scene(MakeChart({{{"F0", 1}, {"F0", 2}}}), PlayerSetup{3, true, 0});
    scene.Start();
    // Both notes are tapped in the frame that puts them exactly on the line. The release left over
    // from the first tap goes out while stepping towards the second.
    for (float pos : {0.0f, 0.0f}) {
        ASSERT_TRUE(scene.StepUntilNextPos(pos));
        Tap(scene, 0);
    }
    while (!scene.game().isClearGame)
        scene.Step();
    // Empties the trace so that the popup and save counts below start at the clear.
    scene.app.device().clear_trace();
    // The result must still be closed after 119 frames and open on the 120th, with a single save
    // by then.
    scene.Step(3 * kSecond - 1);
    EXPECT_EQ(scene.Opened("PopupGameResult"), 0);
    scene.Step();
    EXPECT_EQ(scene.Opened("PopupGameResult"), 1);
    EXPECT_EQ(scene.app.Events("save").size(), 1u);
    const SongUserData& record = PlayerDataManager::Instance().GetSongUserData(0);
    EXPECT_EQ(record.bestRankList, (std::vector<GameRank>{GameRank::S}));
    EXPECT_EQ(record.bestScore, 602);
    EXPECT_EQ(record.clearCount, 1);
    EXPECT_EQ(PlayerDataManager::Instance().GetJewel(), 5) << "S on Easy, never cleared before";
}
