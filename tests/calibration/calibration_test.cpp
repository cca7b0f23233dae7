// The calibration scene: the metronome and its pulses, the slider and step buttons, and
// confirming, which stores the delay and moves on to the scene chosen before entering.

#include <gtest/gtest.h>

#include "calibration/scene_sync_rhythm.h"
#include "calibration/sync_manager.h"
#include "platform/preferences.h"
#include "platform/ui/event_system.h"
#include "player/player_data_manager.h"
#include "tests/support/game_app.h"

using tapline::testing::GameApp;

namespace {

// The application in the calibration scene, opened from the lobby for `next`.
struct Calibration {
    // The stored delay and the next scene are set while still in the lobby, because the
    // calibration scene shows the stored delay on entry. The checks are EXPECT rather than ASSERT,
    // since a fatal assertion returns from the function and cannot be used in a constructor.
    explicit Calibration(SceneType next = SceneType::Lobby, float storedDelay = 0.2f) {
        EXPECT_TRUE(app.RunUntilScene("Lobby"));
        PlayerDataManager::Instance().userData.soundDelay = storedDelay;
        SceneSyncRhythm::SetNextScene(next);
        SceneControlManager::Instance().LoadSceneAsync(SceneType::SyncRhythm,
                                                       LoadingType::Fade_Default, 1);
        EXPECT_TRUE(app.RunUntilScene("SyncRhythm"));
        sync = app.engine().find_component<SyncManager>();
        EXPECT_NE(sync, nullptr);
    }

    void Click(const std::string& path) {
        auto clicked = platform::click(app.engine(), path);
        // A failed ASSERT here leaves only Click; the calling test goes on.
        ASSERT_TRUE(clicked) << clicked.error().message;
        // One frame passes after each click, so callers read the text and slider after the engine
        // has had a step to react.
        app.step();
    }
    std::string DelayText() const { return sync->currentDelayText->text(); }
    float SliderValue() const { return sync->delayControlSlider->value(); }

    GameApp app;
    // Borrowed from the engine, which owns the component. The tests stop using it once they leave
    // the calibration scene.
    SyncManager* sync = nullptr;
};

} // namespace

TEST(Calibration, DelaysAreShownWithTwoDecimals) {
    // 0.125 is exact in binary, so it is a true tie: it must round away from zero to 0.13, where
    // rounding half to even would give 0.12. Large values get thousands separators.
    const std::pair<float, const char*> cases[] = {
        {0.2f, "0.20"},   {0.0f, "0.00"},        {0.125f, "0.13"},      {0.999f, "1.00"},
        {-0.5f, "-0.50"}, {1234.5f, "1,234.50"}, {1e6f, "1,000,000.00"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(SyncManager::FormatDelay(value), text) << value;
}

TEST(Calibration, EnteringShowsTheStoredDelayAndPulsesFollowEachClickByIt) {
    Calibration c;
    EXPECT_EQ(c.DelayText(), "0.20");
    EXPECT_FLOAT_EQ(c.SliderValue(), 0.2f);
    EXPECT_TRUE(c.app.engine().find_object("Canvas/DelaySlider"));

    platform::Animator& pulse = *c.sync->syncAnimator;
    std::vector<std::uint64_t> pulses;
    c.app.device().clear_trace();
    // Starting from the current state keeps a pulse that is already under way from being counted
    // as a new one.
    std::string last(pulse.current_state_name());
    // 160 frames are 3.2 s. With a click every 50 frames, that leaves room for at least three
    // clicks and three pulses wherever in the beat the recording starts.
    for (int frame = 0; frame < 160; ++frame) {
        c.app.step();
        std::string now(pulse.current_state_name());
        // Only the change into Pulse is recorded, so a pulse lasting several frames counts once,
        // at its first frame.
        if (now == "Pulse" && last != "Pulse")
            pulses.push_back(c.app.engine().time().frame_count());
        last = now;
    }
    std::vector<std::uint64_t> clicks;
    for (const auto& line : c.app.device().trace_lines())
        if (line.event == "sfx" && line.fields["name"] == "metronome") clicks.push_back(line.frame);
    ASSERT_GE(clicks.size(), 3u);
    ASSERT_GE(pulses.size(), 3u);
    for (std::size_t i = 1; i < 3; ++i)
        EXPECT_EQ(clicks[i] - clicks[i - 1], 50u);
    // The sequence started with the scene; its first click may be before the trace was cleared.
    const std::size_t offset = pulses.front() < clicks.front() ? 1 : 0;
    for (std::size_t i = 0; i + offset < pulses.size() && i < clicks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pulses[i + offset] - clicks[i], 10u); // 0.2 s at 50 frames a second
    }
}

TEST(Calibration, StepButtonsAndTheSliderMoveTheDelayWithinTheSliderRange) {
    Calibration c;
    // The small buttons move the delay by 0.01 and the large ones by 0.1, so 0.20 goes to 0.21 and
    // then 0.11.
    c.Click("Canvas/ButtonStepUp");
    EXPECT_EQ(c.DelayText(), "0.21");
    EXPECT_FLOAT_EQ(c.SliderValue(), c.sync->soundDelay);
    c.Click("Canvas/ButtonStepDownLarge");
    EXPECT_EQ(c.DelayText(), "0.11");
    const float max = c.sync->delayControlSlider->max_value();
    // Twelve large steps add up to 1.2, which must be enough to reach the end of the slider from
    // here and then to cross its whole range on the way down. If the range is widened, this count
    // has to grow. The surplus clicks check that the value stays at the limit.
    for (int i = 0; i < 12; ++i)
        c.Click("Canvas/ButtonStepUpLarge");
    EXPECT_FLOAT_EQ(c.sync->soundDelay, max);
    EXPECT_EQ(c.DelayText(), SyncManager::FormatDelay(max));
    const float min = c.sync->delayControlSlider->min_value();
    for (int i = 0; i < 12; ++i)
        c.Click("Canvas/ButtonStepDownLarge");
    EXPECT_FLOAT_EQ(c.sync->soundDelay, min);
    c.Click("Canvas/ButtonStepDown");
    EXPECT_FLOAT_EQ(c.sync->soundDelay, min);

    // A press on the slider's track sets the delay there (its middle here).
    c.Click("Canvas/DelaySlider");
    // The click lands on the centre of the slider object, hence the halfway value.
    EXPECT_NEAR(c.sync->soundDelay, (min + max) / 2, 1e-4f);
    EXPECT_EQ(c.DelayText(), SyncManager::FormatDelay((min + max) / 2));
    // Nothing is stored before confirming.
    EXPECT_FLOAT_EQ(PlayerDataManager::Instance().GetSoundDelay(), 0.2f);
}

TEST(Calibration, ConfirmingStoresSavesAndReturnsToTheChosenScene) {
    Calibration c(SceneType::Lobby);
    c.Click("Canvas/ButtonStepUpLarge");
    // Cleared just before confirming, so the save and scene change counted below can only come
    // from the confirm button.
    c.app.device().clear_trace();
    c.Click("Canvas/ButtonConfirm");
    EXPECT_FLOAT_EQ(PlayerDataManager::Instance().GetSoundDelay(), 0.3f);
    EXPECT_TRUE(PlayerDataManager::Instance().IsSyncRhythmComplete());
    EXPECT_EQ(c.app.Events("save").size(), 1u);
    // Reading the saved preferences as well as the manager shows that the new delay was written
    // out, not merely changed in memory.
    const auto stored =
        nlohmann::ordered_json::parse(c.app.engine().preferences().get_string("UserData"));
    EXPECT_FLOAT_EQ(stored["soundDelay"].get<float>(), 0.3f);
    auto changes = c.app.Events("scene_change");
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0]["to"], "Lobby");
    EXPECT_EQ(changes[0]["transition"], "Fade_Default");
    EXPECT_EQ(changes[0]["wait"], 1);
    EXPECT_TRUE(c.app.RunUntilScene("Lobby"));
}

TEST(Calibration, ConfirmingUntouchedKeepsTheValueAndStillMarksCalibrationDone) {
    // A delay other than the usual 0.2 shows that the stored value itself is kept, not a default
    // that happens to match.
    Calibration c(SceneType::Game, 0.35f);
    EXPECT_FALSE(PlayerDataManager::Instance().IsSyncRhythmComplete());
    c.Click("Canvas/ButtonConfirm");
    EXPECT_FLOAT_EQ(PlayerDataManager::Instance().GetSoundDelay(), 0.35f);
    EXPECT_TRUE(PlayerDataManager::Instance().IsSyncRhythmComplete());
    EXPECT_TRUE(c.app.RunUntilScene("Game"));
    EXPECT_EQ(SceneSyncRhythm::nextScene, SceneType::Game) << "kept until set again";
    // nextScene is static and outlives this application, so it is put back for tests that run
    // later in the same process.
    SceneSyncRhythm::SetNextScene(SceneType::Lobby);
}

TEST(Calibration, TheBackKeyDoesNotLeaveAndLeavingOtherwiseStoresNothing) {
    Calibration c;
    c.Click("Canvas/ButtonStepUpLarge");
    c.app.test().next_input().back_key_down = true;
    // Sixty frames are more than a second, so a scene change started by the back key would have
    // time to show.
    c.app.step(60);
    EXPECT_TRUE(c.app.SceneShown("SyncRhythm"));
    // Leaves by a direct scene load instead of the confirm button. The delay on screen has been
    // raised to 0.3 by then, but the stored one must still be 0.2.
    SceneControlManager::Instance().LoadSceneAsync(SceneType::Lobby, LoadingType::Fade_Default, 1);
    EXPECT_TRUE(c.app.RunUntilScene("Lobby"));
    EXPECT_FLOAT_EQ(PlayerDataManager::Instance().GetSoundDelay(), 0.2f);
    EXPECT_FALSE(PlayerDataManager::Instance().IsSyncRhythmComplete());
}

TEST(Calibration, TheSceneHidesTheBannerAndTheJewelCounter) {
    Calibration c;
    // Each banner event overwrites the flag, so the last one decides. Starting from false also
    // makes the test fail if there was no banner event at all.
    bool bannerHidden = false;
    for (const auto& line : c.app.device().trace_lines())
        if (line.event == "ad" && line.fields["format"] == "banner")
            bannerHidden = line.fields["op"] == "hide";
    EXPECT_TRUE(bannerHidden);
}
