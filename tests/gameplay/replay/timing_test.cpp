// Timing feedback: the result's summary of how early or late the presses were, and the sound
// delay the last plays suggest on the calibration screen.

#include <gtest/gtest.h>

#include <cmath>

#include "calibration/sync_manager.h"
#include "gameplay/replay/replay_module.h"
#include "gameplay/replay/replay_store.h"
#include "gameplay/replay/timing_feedback.h"
#include "platform/sha256.h"
#include "platform/ui/event_system.h"
#include "popups/popup_manager.h"
#include "tests/gameplay/game_scene_fixture.h"

using tapline::testing::ChartNote;
using tapline::testing::GameScene;

namespace {

ReplayHeader Play(float soundDelay, std::vector<float> offsetsMs) {
    ReplayHeader header;
    header.record.soundDelay = soundDelay;
    header.pressOffsetsMs = std::move(offsetsMs);
    return header;
}

} // namespace

TEST(Timing, TheSummaryCountsBinsAndSpread) {
    // Within 10 ms of the line is on time, neither early nor late.
    const std::vector<float> offsets = {-250, -30, -19.9f, 0, 9.5f, 20, 60, 300};
    TimingSummary s = SummariseTiming(offsets);
    EXPECT_EQ(s.presses, 8);
    EXPECT_EQ(s.early, 3);
    EXPECT_EQ(s.late, 3);
    EXPECT_NEAR(s.meanMs, 11.2, 1e-3);
    EXPECT_NEAR(s.spreadMs, 140.04f, 0.01f);
    // 40 ms bins around 0: -20 .. 20 is the middle one; beyond ±220 lands in the outer bins.
    EXPECT_EQ(s.histogram, (std::array<int, 11>{1, 0, 0, 0, 1, 3, 1, 1, 0, 0, 1}));
    EXPECT_EQ(SummariseTiming({}).presses, 0);
}

TEST(Timing, TheSuggestionIsTheMedianOfWhatEachPressAskedFor) {
    // Fewer than fifty presses: nothing is offered.
    EXPECT_FALSE(
        SuggestSoundDelay(std::vector<ReplayHeader>{Play(0.2f, std::vector<float>(49, 30))}));
    // Plays made with different delays agree when the player's device did not change: 0.20 s
    // played 30 ms late and 0.25 s played 20 ms early both ask for 0.23 s.
    const std::vector<ReplayHeader> plays = {Play(0.2f, std::vector<float>(30, 30)),
                                             Play(0.25f, std::vector<float>(30, -20)),
                                             Play(0.2f, {400})};
    auto suggestion = SuggestSoundDelay(plays);
    ASSERT_TRUE(suggestion);
    EXPECT_EQ(suggestion->presses, 61);
    EXPECT_FLOAT_EQ(suggestion->soundDelay, 0.23f);
}

// A player who presses every note 30 ms after it reaches the line: the game's replay holds
// those offsets, and the calibration screen offers the delay 30 ms later and moves its slider
// there when asked, leaving the stored delay alone until the player confirms.
TEST(Timing, PressesThirtyMillisecondsLateMoveTheSuggestionThirtyMillisecondsLater) {
    std::vector<ChartNote> notes;
    // Times a hundredth off the frame grid: 30 ms after each arrival falls on a frame.
    for (int i = 0; i < 60; ++i)
        notes.push_back({"F0", 1.01f + 0.5f * static_cast<float>(i)});
    GameScene scene(tapline::testing::MakeChart({notes}));
    scene.song->name = "Late";
    scene.song->chartSha256 = platform::sha256_hex("late chart");
    const double step = 0.02;
    scene.Start(0, step);
    const float late = -0.03f * scene.board().boardSpeed;
    bool down = false;
    for (int i = 0; i < 5000 && scene.Top() != PopupType::PopupGameResult; ++i) {
        if (down) {
            scene.Touch(0, platform::TouchPhase::Ended);
            down = false;
        } else if (Note* front = scene.Front();
                   front && scene.board().GetNotePos(*front) - 0.4f <= late + 0.01f) {
            scene.Touch(0, platform::TouchPhase::Began);
            down = true;
        }
        scene.Step(1, step);
    }
    ASSERT_EQ(scene.Top(), PopupType::PopupGameResult);
    const auto& played = ReplayModule::Of(scene.Engine()).LastRecorded();
    ASSERT_TRUE(played);
    ASSERT_EQ(played->header.pressOffsetsMs.size(), 60u);
    for (float ms : played->header.pressOffsetsMs)
        EXPECT_NEAR(ms, 30, 1);

    ReplayStore store(ReplayModule::Of(scene.Engine()).Folder());
    auto suggestion = SuggestSoundDelay(store.RecentPlayerHeaders(kSuggestionPlays));
    ASSERT_TRUE(suggestion);
    const float stored = PlayerDataManager::Instance().GetSoundDelay();
    EXPECT_NEAR(suggestion->soundDelay - stored, 0.03f, 0.0051f);

    PopupManager::Instance().CloseAllPopup(); // the result, which would cover the screen
    SceneControlManager::Instance().LoadScene(SceneType::SyncRhythm);
    ASSERT_TRUE(scene.app.RunUntilScene("SyncRhythm", 50));
    scene.Step(2);
    auto* sync = scene.Engine().find_component<SyncManager>();
    ASSERT_TRUE(sync);
    ASSERT_TRUE(sync->suggestionButton->object().active_in_hierarchy());
    EXPECT_EQ(sync->suggestionText->text(),
              "From your plays: " + SyncManager::FormatDelay(suggestion->soundDelay));
    auto clicked = platform::click(scene.Engine(), "Canvas/ButtonSuggestedDelay");
    ASSERT_TRUE(clicked) << clicked.error().message;
    EXPECT_FLOAT_EQ(sync->delayControlSlider->value(), suggestion->soundDelay);
    EXPECT_FLOAT_EQ(sync->soundDelay, suggestion->soundDelay);
    EXPECT_EQ(PlayerDataManager::Instance().GetSoundDelay(), stored);
}
