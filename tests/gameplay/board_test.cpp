// The board: windows, reach, spawning, missing, pausing and the end of the chart.

#include <gtest/gtest.h>

#include "gameplay/game_board_manager.h"
#include "tests/gameplay/game_scene_fixture.h"

using platform::TouchPhase;
using tapline::testing::GameScene;
using tapline::testing::MakeChart;
using J = JudgementType;

// Drives the real board frame by frame and checks when notes appear, come within reach, are judged
// or missed, and when the chart ends. Positions follow from a speed of 20 units per second: the
// container starts 80 units before the line and moves down with each step, and a note's position
// is its distance still to go, positive when early and negative when late. A touch is queued first
// and read by the next step, so the tests stop one frame short of the position they want, queue
// the touch and then step.
TEST(Board, JudgesTheOffsetAtEachWindowsEdgeEarlyOrLate) {
    GameScene scene(MakeChart({{{"F0", 1}}}));
    GameBoardManager& board = scene.board();
    struct Case {
        float seconds;
        J expected;
    };
    for (Case c :
         {Case{0, J::Perfect}, Case{0.05f, J::Perfect}, Case{0.06f, J::Great},
          Case{0.12f, J::Great}, Case{0.13f, J::Good}, Case{0.2f, J::Good}, Case{0.21f, J::Miss}}) {
        // The edges at 0.05, 0.12 and 0.2 s lie 1, 2.4 and 4 units from the line, and an offset
        // right on an edge still earns the better judgement.
        float distance = c.seconds * board.boardSpeed;
        EXPECT_EQ(board.GetJudgementType(distance), c.expected) << c.seconds << " s early";
        EXPECT_EQ(board.GetJudgementType(-distance), c.expected) << c.seconds << " s late";
    }
}

TEST(Board, ANoteOfTimeZeroSpawnsAfterHalfASecondAndArrivesAfterFour) {
    GameScene scene(MakeChart({{{"F0", 0}}}));
    scene.Start(0, 0.02);
    int frames = 1; // the board has moved once
    while (scene.board().noteList.empty()) {
        scene.Step(1, 0.02);
        ++frames;
    }
    // A frame of 0.02 s moves 0.4 units, so 25 frames cover the first 10 of the 80 units and 200
    // frames cover them all.
    EXPECT_EQ(frames, 25) << "created once the container is below 70 units";
    while (scene.FrontPos() > 0) {
        scene.Step(1, 0.02);
        ++frames;
    }
    EXPECT_EQ(frames, 200);
}

TEST(Board, ANoteExactlyFourUnitsLateIsStillInReachAndMissedJustAfter) {
    GameScene scene(MakeChart({{{"F0", 0}, {"F0", 3}}}));
    scene.Start();
    ASSERT_TRUE(scene.StepUntilNextPos(-4));
    // This frame puts the note at -4; the first one after the resume puts it at -4.5, out of
    // reach.
    scene.Step();
    EXPECT_TRUE(scene.Front()->CanControl());
    EXPECT_TRUE(scene.Judgements().empty());
    scene.game().PauseGame();
    scene.Step(5);
    EXPECT_TRUE(scene.Judgements().empty()) << "nothing is missed while paused";
    scene.game().ResumeGame();
    scene.Step();
    EXPECT_EQ(scene.Judgements(), (std::vector<std::string>{"Miss"}));
    EXPECT_EQ(scene.board().noteList.size(), 1u);
}

TEST(Board, ATouchAtTheEdgeOfReachIsGoodAndOneBeyondIsIgnored) {
    GameScene scene(MakeChart({{{"F0", 0}, {"F0", 5}}}));
    scene.Start();
    ASSERT_TRUE(scene.StepUntilNextPos(4.5f));
    scene.Touch(0, TouchPhase::Began);
    scene.Step();
    scene.Touch(0, TouchPhase::Ended);
    EXPECT_TRUE(scene.Judgements().empty()) << "0.225 s early: not yet in reach";
    scene.Touch(1, TouchPhase::Began);
    scene.Step();
    EXPECT_EQ(scene.Judgements(), (std::vector<std::string>{"Good"})) << "exactly 0.2 s early";
}

TEST(Board, NotesOfTheSameTimeEachNeedATouchOfTheirOwn) {
    GameScene scene(MakeChart({{{"F0", 1}, {"F0", 1}, {"F0", 3}}}));
    scene.Start();
    ASSERT_TRUE(scene.StepUntilNextPos(0));
    EXPECT_EQ(scene.board().noteList.size(), 3u) << "both spawned together";
    scene.Touch(0, TouchPhase::Began);
    scene.Touch(1, TouchPhase::Began);
    scene.Step();
    EXPECT_EQ(scene.Judgements(), (std::vector<std::string>{"Perfect"})) << "one note per frame";
    scene.Touch(0, TouchPhase::Ended);
    scene.Touch(1, TouchPhase::Ended);
    scene.Step();
    EXPECT_EQ(scene.Judgements().size(), 1u) << "no touch began";
    scene.Step();
    // By the frame that reads this touch the second note is three half-unit moves past the line,
    // at -1.5: beyond the 1 unit of Perfect, within the 2.4 of Great.
    scene.Touch(2, TouchPhase::Began);
    scene.Step();
    EXPECT_EQ(scene.Judgements(), (std::vector<std::string>{"Perfect", "Great"})) << "0.075 s late";
}

TEST(Board, UnknownLabelsAreSkippedAndTheChartEndClearsTheGame) {
    GameScene scene(MakeChart({{{"F0", 0}, {"c0", 0.5f}, {"H0", 0.6f}, {"F0", 1, 2}}}));
    scene.Start();
    scene.Step(120);
    // The index also moves past the entries that create no note, so it counts all four.
    EXPECT_EQ(scene.board().noteIndex, 4);
    scene.Step(100);
    EXPECT_EQ(scene.Judgements(), (std::vector<std::string>{"Miss", "Miss"}));
    EXPECT_FALSE(scene.game().isClearGame) << "the last note's duration extends the chart";
    // The end lies 20 x (1 + 2) units past the line.
    while (scene.board().noteParent->local_position().y >= -60)
        scene.Step();
    EXPECT_TRUE(scene.game().isClearGame);
    EXPECT_FALSE(scene.game().isPlayingGame);
}

TEST(Board, AHitchSpawnsAndMissesInBulkAndLandsOnOneGameOver) {
    std::vector<tapline::testing::ChartNote> notes;
    for (int i = 0; i < 40; ++i)
        notes.push_back({"F0", 1 + 0.1f * static_cast<float>(i)});
    GameScene scene(MakeChart({notes}));
    scene.Start(0, 0.02);
    // The move of 200 units takes the container to about -120, past the last note at 4.9 s, or 98
    // units.
    scene.Step(1, 10.0); // ten seconds in one frame
    auto judgements = scene.Judgements();
    EXPECT_EQ(judgements.size(), 40u) << "every note passed, every one is missed";
    // Slot 3 of the counts holds the misses.
    EXPECT_EQ(scene.game().judgementCount[3], 40);
    EXPECT_EQ(scene.game().gameOverCount, 1) << "the life ran out once";
    EXPECT_EQ(scene.Opened("PopupGameOver"), 1);
    EXPECT_FLOAT_EQ(scene.game().currentLife, 0);
    scene.Step(5, 0.5);
    EXPECT_EQ(scene.Judgements().size(), 40u) << "paused by the game over";
}
