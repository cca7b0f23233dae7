// The gestures of the five note kinds, read from the touch list of the frame.

#include <gtest/gtest.h>

#include "gameplay/note_slide.h"
#include "gameplay/note_touch_long.h"
#include "tests/gameplay/game_scene_fixture.h"

using platform::TouchPhase;
using tapline::testing::GameScene;
using tapline::testing::MakeChart;

namespace {

using Names = std::vector<std::string>;

// Steps until the front note will be `pos` from the line in the next frame.
void Reach(GameScene& scene, float pos) {
    ASSERT_TRUE(scene.StepUntilNextPos(pos));
}

} // namespace

TEST(TapNote, ATouchHalfASecondEarlyIsIgnoredAndTheNoteCanStillBePlayed) {
    GameScene scene(MakeChart({{{"F0", 1}}}));
    scene.Start();
    Reach(scene, 6); // 0.3 s early
    scene.Touch(0, TouchPhase::Began);
    scene.Step();
    EXPECT_TRUE(scene.Judgements().empty());
    Reach(scene, 2); // 0.1 s early
    scene.Touch(1, TouchPhase::Began);
    scene.Step();
    EXPECT_EQ(scene.Judgements(), (Names{"Great"}));
}

TEST(HoldNote, PressedLateAndHeldToTheEndIsPerfectTwice) {
    GameScene scene(MakeChart({{{"G0", 1, 1}}}));
    scene.Start();
    Reach(scene, -0.5f); // 0.025 s late
    scene.Touch(3, TouchPhase::Began);
    scene.Step();
    EXPECT_EQ(scene.Judgements(), (Names{"Perfect"}));
    auto* hold = dynamic_cast<Note_TouchLong*>(scene.Front());
    ASSERT_NE(hold, nullptr);
    EXPECT_FLOAT_EQ(hold->imageTouchLongLength->size.y, 19) << "20 units less the head";
    for (int i = 0; i < 60 && scene.Front() == hold; ++i) {
        scene.Touch(3, TouchPhase::Stationary);
        scene.Step();
    }
    EXPECT_EQ(scene.Judgements(), (Names{"Perfect", "Perfect"}));
}

TEST(HoldNote, ReleasedEarlyIsJudgedByWhatIsLeftOfItsBody) {
    GameScene scene(MakeChart({{{"G0", 1, 1}, {"F0", 4}}}));
    scene.Start();
    Reach(scene, 0);
    scene.Touch(0, TouchPhase::Began);
    scene.Step();
    // Let go with 3 units (0.15 s) of the body still ahead of the line.
    auto* hold = dynamic_cast<Note_TouchLong*>(scene.Front());
    while (hold->imageTouching->size.y < hold->imageTouchLongLength->size.y - 3) {
        scene.Touch(0, TouchPhase::Stationary);
        scene.Step();
    }
    scene.Touch(0, TouchPhase::Ended);
    scene.Step();
    EXPECT_EQ(scene.Judgements(), (Names{"Perfect", "Good"}));
}

// On the board a held hold is used up at the line: its head waits there, the drawn body is what
// is left of it and its far end goes on with the board; it clears there. A reused hold starts
// whole again. At any scroll speed the head keeps its height and the body joins it; the body's
// length follows the speed.
TEST(HoldNote, WhileHeldItIsUsedUpAtTheLineAndAReusedOneStartsWhole) {
    for (float speed : {1.0f, 0.5f, 2.0f}) {
        SCOPED_TRACE(speed);
        GameScene scene(MakeChart({{{"G0", 1, 1}, {"G0", 8, 1}}}), {.scrollSpeed = speed});
        scene.Start();
        Reach(scene, 0);
        scene.Touch(0, TouchPhase::Began);
        scene.Step();
        auto* hold = dynamic_cast<Note_TouchLong*>(scene.Front());
        ASSERT_NE(hold, nullptr);
        for (int i = 0; i < 20; ++i) {
            scene.Touch(0, TouchPhase::Stationary);
            scene.Step();
        }
        const float line = scene.board().GetBoardPos().y;
        const BoardSprite& head = *hold->imageNote;
        const BoardSprite& body = *hold->imageTouchLongLength;
        const float held = hold->imageTouching->size.y;
        ASSERT_GT(held, 5);
        EXPECT_FLOAT_EQ(head.object().position().y, line);
        EXPECT_FLOAT_EQ(head.size.y * head.object().lossy_scale().y, head.size.y);
        EXPECT_FLOAT_EQ(body.object().position().y, line + head.size.y);
        const float drawn = body.size.y * body.object().lossy_scale().y;
        EXPECT_FLOAT_EQ(drawn, (body.size.y - held) * speed);
        EXPECT_FLOAT_EQ(body.object().position().y + drawn,
                        hold->object().position().y + head.size.y + body.size.y * speed);

        while (scene.Front() == hold) {
            scene.Touch(0, TouchPhase::Stationary);
            scene.Step();
        }
        scene.Touch(0, TouchPhase::Ended);
        scene.Step(4);
        EXPECT_GT(hold->object().local_scale().y, 1) << "swelling as it clears";
        EXPECT_FLOAT_EQ(head.object().position().y, line) << "on the line, not flying up";
        scene.Step(40); // the rest of its clear animation, back to the pool
        ASSERT_TRUE(scene.StepUntilNextPos(30));
        ASSERT_EQ(scene.Front(), hold) << "the pool hands the same hold out again";
        EXPECT_FLOAT_EQ(head.object().local_position().y, 0);
        EXPECT_FLOAT_EQ(body.object().local_position().y * speed, head.size.y);
        EXPECT_FLOAT_EQ(body.object().lossy_scale().y, speed);
        EXPECT_EQ(scene.Judgements(), (Names{"Perfect", "Perfect"}));
    }
}

// A new record's Easy tracks scroll slower; the others at 1.
TEST(HoldNote, EasyTracksScrollSlowerOnANewRecord) {
    for (auto [mode, speed] : {std::pair{"Easy", 0.7f}, std::pair{"Normal", 1.0f}}) {
        GameScene scene(MakeChart({{{"G0", 1, 1}}}, {mode}), {.scrollSpeed = std::nullopt});
        scene.Start();
        EXPECT_EQ(scene.board().scrollSpeed, speed) << mode;
    }
}

TEST(HoldNote, NeverPressedIsOneMissAndAShortOneCompletesByItself) {
    GameScene scene(MakeChart({{{"G0", 1, 1}, {"G0", 3, 0.05f}}}));
    scene.Start();
    scene.Step(220);
    EXPECT_EQ(scene.Judgements(), (Names{"Miss"}));
    // 0.05 s of hold is no longer than its head: complete once in reach, without a touch.
    Reach(scene, 4);
    scene.Step();
    EXPECT_EQ(scene.Judgements(), (Names{"Miss", "Perfect"}));
}

TEST(HoldNote, WhileHeldTheNotesBehindItWait) {
    GameScene scene(MakeChart({{{"G0", 1, 3}, {"F0", 1.5f}}}));
    scene.Start();
    Reach(scene, 0);
    scene.Touch(0, TouchPhase::Began);
    scene.Step();
    for (int i = 0; i < 40; ++i) {
        scene.Touch(0, TouchPhase::Stationary);
        scene.Step();
    }
    EXPECT_EQ(scene.Judgements(), (Names{"Perfect"})) << "the tap behind is far past the line";
    scene.Touch(0, TouchPhase::Ended);
    scene.Step();
    scene.Step();
    EXPECT_EQ(scene.Judgements(), (Names{"Perfect", "Miss", "Miss"})) << "released, then missed";
}

TEST(SlideNote, ClearsOnTheTrackedFingersMoveTheRightWayOnly) {
    GameScene scene(MakeChart({{{"C0", 1}, {"D0", 3}}}));
    scene.Start();
    Reach(scene, 3);
    scene.Touch(5, TouchPhase::Began);
    scene.Step();
    scene.Touch(5, TouchPhase::Moved, {400, 400}, {40, 0});
    scene.Touch(6, TouchPhase::Moved, {100, 400}, {-40, 0}); // not the tracked finger
    scene.Step();
    EXPECT_TRUE(scene.Judgements().empty()) << "right, and another finger's left";
    scene.Touch(5, TouchPhase::Canceled, {400, 400});
    scene.Step();
    scene.Touch(5, TouchPhase::Moved, {380, 400}, {-20, 0});
    scene.Step();
    EXPECT_EQ(scene.Judgements(), (Names{"Great"})) << "a cancel keeps the finger tracked";
    // The right slide: moving right in the frame the finger is lifted counts too.
    Reach(scene, 0.5f);
    scene.Touch(7, TouchPhase::Began);
    scene.Step();
    scene.Touch(7, TouchPhase::Ended, {420, 400}, {20, 0});
    scene.Step();
    EXPECT_EQ(scene.Judgements(), (Names{"Great", "Perfect"}));
}

TEST(SlideBothNote, NeedsExactlyTwoTouchesOneComingDownWhileInReach) {
    GameScene scene(MakeChart({{{"E0", 1}}}));
    scene.Start();
    Reach(scene, 2.5f);
    // Two fingers already resting when the note comes in reach do not arm it.
    scene.Touch(0, TouchPhase::Stationary, {200, 400});
    scene.Touch(1, TouchPhase::Stationary, {500, 400});
    scene.Step();
    scene.Touch(0, TouchPhase::Moved, {180, 400}, {-20, 0});
    scene.Touch(1, TouchPhase::Moved, {520, 400}, {20, 0});
    scene.Step();
    EXPECT_TRUE(scene.Judgements().empty());
    // Three fingers never clear it.
    scene.Touch(0, TouchPhase::Stationary, {180, 400});
    scene.Touch(1, TouchPhase::Stationary, {520, 400});
    scene.Touch(2, TouchPhase::Began, {360, 700});
    scene.Step();
    scene.Touch(0, TouchPhase::Moved, {160, 400}, {-20, 0});
    scene.Touch(1, TouchPhase::Moved, {540, 400}, {20, 0});
    scene.Touch(2, TouchPhase::Stationary, {360, 700});
    scene.Step();
    EXPECT_TRUE(scene.Judgements().empty());
    // Lifting one and putting it down again arms it; the sides are told by position.
    scene.Touch(0, TouchPhase::Ended, {160, 400});
    scene.Touch(2, TouchPhase::Ended, {360, 700});
    scene.Touch(1, TouchPhase::Stationary, {540, 400});
    scene.Step();
    scene.Touch(1, TouchPhase::Stationary, {540, 400});
    scene.Touch(0, TouchPhase::Began, {160, 400});
    scene.Step();
    auto* both = dynamic_cast<Note_SlideBoth*>(scene.Front());
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both->leftTouchIndex, 1);
    EXPECT_EQ(both->rightTouchIndex, 0);
    scene.Touch(1, TouchPhase::Moved, {560, 400}, {20, 0});
    scene.Touch(0, TouchPhase::Moved, {140, 400}, {-20, 0});
    scene.Step();
    EXPECT_EQ(scene.Judgements(), (Names{"Perfect"}));
}

// The second hold's effect comes from the pool, which keeps its copies across scenes: leaving
// the game mid-hold must put it back, not leave it burning over the next screen.
TEST(HoldNote, LeavingTheGameMidHoldPutsItsEffectBack) {
    GameScene scene(MakeChart({{{"G0", 1, 0.5f}, {"G0", 3, 2}}}));
    scene.Start();
    for (int hold = 0; hold < 2; ++hold) {
        Reach(scene, 0);
        scene.Touch(0, TouchPhase::Began);
        scene.Step();
        for (int i = 0; i < (hold == 0 ? 40 : 10); ++i) {
            scene.Touch(0, TouchPhase::Stationary);
            scene.Step();
        }
        if (hold == 0) {
            scene.Touch(0, TouchPhase::Ended);
            scene.Step();
        }
    }
    auto litEffects = [&] {
        int lit = 0;
        scene.Engine().for_each_loaded_scene([&](const platform::Scene& s) {
            for (const auto& root : s.roots())
                lit += root->name() == "NoteHoldEffect" && root->active_in_hierarchy();
        });
        return lit;
    };
    ASSERT_EQ(litEffects(), 1) << "the second hold is held";
    SceneControlManager::Instance().LoadScene(SceneType::Lobby);
    scene.Step(3);
    EXPECT_EQ(litEffects(), 0);
}
