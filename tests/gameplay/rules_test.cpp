// Score, life, combo, rank, reward and saving, on the real game controller of the game scene.

#include <gtest/gtest.h>

#include <climits>

#include "gameplay/game_manager.h"
#include "tests/gameplay/game_scene_fixture.h"

using tapline::Difficulty;
using tapline::testing::GameScene;
using tapline::testing::MakeChart;
using J = JudgementType;

namespace {

// Judgements go straight to the controller, with no presses and no time passing, so each expected
// number depends only on the judgements and the values a test sets.
class Rules : public ::testing::Test {
protected:
    // The scene must be declared before the reference below it, since members are initialised in
    // the order they are declared. Track 0 is Hard and track 1 is Easy.
    GameScene scene{MakeChart({{{"F0", 10}}, {{"F0", 10}}}, {"Hard", "Easy"})};
    GameManager& game = scene.game();

    void Apply(J type, int times = 1) {
        for (int i = 0; i < times; ++i)
            game.ApplyJugment(type);
    }
};

} // namespace

TEST_F(Rules, ScoreAndLifeGrowWithTheComboBeforeTheJudgement) {
    Apply(J::Perfect);
    EXPECT_EQ(game.currentScore, 300);
    EXPECT_FLOAT_EQ(game.currentLife, 51);
    Apply(J::Perfect, 9); // combo 10 from here
    int score = game.currentScore;
    float life = game.currentLife;
    // The combo is 10 before this Perfect and adds 20 to the base of 300, or 2 a step. At combo 60
    // it adds 120, hence 420 further down.
    Apply(J::Perfect);
    EXPECT_EQ(game.currentScore - score, 320);
    EXPECT_NEAR(game.currentLife - life, 1.2f, 1e-4f);
    Apply(J::Perfect, 49); // combo 60 from here
    score = game.currentScore;
    // Life is set back to 50 so that the gain can be read exactly. At the rate seen at combo 10,
    // which is 0.2 extra, it would be 2.2; the expected 2 is the cap for a Perfect.
    game.currentLife = 50;
    Apply(J::Perfect);
    EXPECT_EQ(game.currentScore - score, 420);
    EXPECT_FLOAT_EQ(game.currentLife, 52);
    Apply(J::Great);
    EXPECT_FLOAT_EQ(game.currentLife, 53.5f) << "Great gains are capped at 1.5";
    // 1 + 9 + 1 + 49 + 1 Perfects and one Great make 62.
    EXPECT_EQ(game.maxCombo, 62);
}

TEST_F(Rules, MissesInARowCostTwentyFifteenThenTenAndAGoodStartsTheRunAgain) {
    game.currentLife = 100;
    Apply(J::Miss, 4);
    // 100 - 20 - 15 - 10 - 10 = 45. The Good after it leaves life alone, so the next Miss goes
    // from 45 to 25.
    EXPECT_FLOAT_EQ(game.currentLife, 45);
    Apply(J::Good);
    EXPECT_EQ(game.missCombo, 0);
    EXPECT_EQ(game.currentCombo, 0);
    Apply(J::Miss);
    EXPECT_FLOAT_EQ(game.currentLife, 25) << "the first Miss after a Good costs 20 again";
    EXPECT_EQ(game.currentScore, 100) << "Good 100, Miss nothing";
    EXPECT_EQ(game.judgementCount, (std::array<int, 4>{0, 0, 1, 5}));
}

TEST_F(Rules, ScoreAndCountersStopAtTheEndOfIntInsteadOfWrapping) {
    // 100,000 Perfects in a row score over 10 billion: more than the 32-bit score holds.
    struct Case {
        int score, combo;
        J type;
        int expectedScore, expectedCombo;
    };
    // In the first case the Perfect is worth 300 + 2 x 99,999 = 200,298 with only 100 left before
    // the limit. In the second, doubling the combo would already overflow an int. The last gives a
    // Good, worth 100, only 50 of room.
    for (Case c : {Case{INT_MAX - 100, 99'999, J::Perfect, INT_MAX, 100'000},
                   Case{INT_MAX - 100, INT_MAX, J::Perfect, INT_MAX, INT_MAX},
                   Case{INT_MAX, INT_MAX, J::Great, INT_MAX, INT_MAX},
                   Case{INT_MAX - 50, 0, J::Good, INT_MAX, 0}}) {
        SCOPED_TRACE(::testing::Message() << c.score << " at combo " << c.combo);
        game.currentScore = c.score;
        game.currentCombo = c.combo;
        game.currentLife = 50;
        game.judgementCount.fill(INT_MAX);
        Apply(c.type);
        EXPECT_EQ(game.currentScore, c.expectedScore);
        EXPECT_EQ(game.currentCombo, c.expectedCombo);
        EXPECT_EQ(game.judgementCount[static_cast<std::size_t>(c.type)], INT_MAX);
    }
    // Hits are twice INT_MAX and Goods a fiftieth of it, a share of 2 / 2.02 or about 99%, enough
    // for S. Added up as ints, the counts would overflow.
    game.judgementCount = {INT_MAX, INT_MAX, INT_MAX / 50, 0};
    game.isClearGame = true;
    EXPECT_EQ(game.GetRank(), GameRank::S) << "the share of counts whose sum exceeds an int";

    game.missCombo = INT_MAX;
    game.gameOverCount = INT_MAX;
    // With 1 life left the Miss uses it up, so the game-over counter is tried at its limit along
    // with the run of misses.
    game.currentLife = 1;
    Apply(J::Miss);
    EXPECT_EQ(game.missCombo, INT_MAX);
    EXPECT_EQ(game.gameOverCount, INT_MAX);

    SongUserData record;
    record.clearCount = INT_MAX;
    // The game still counts as cleared from above, so this save would add a clear if there were
    // room.
    game.SaveUserSongData(record, GameRank::S);
    EXPECT_EQ(record.clearCount, INT_MAX);
}

TEST_F(Rules, ComboParticlesFireAtTwentyAndEveryFifty) {
    std::vector<int> fired;
    for (int combo = 1; combo <= 150; ++combo) {
        // Emission is stopped and cleared before each judgement, so what is seen afterwards was
        // started by that judgement alone.
        game.comboParticle->stop();
        game.comboParticle->clear();
        Apply(J::Great);
        if (game.comboParticle->is_emitting()) fired.push_back(combo);
        game.currentLife = 50;
    }
    EXPECT_EQ(fired, (std::vector<int>{20, 50, 100, 150}));
}

TEST_F(Rules, RankFollowsTheShareOfPerfectAndGreatOnceCleared) {
    struct Case {
        int hits, goods;
        GameRank rank;
    };
    // The counts add up to 100, so hits read as a percentage. The pairs 98 and 97, and 89 and 88,
    // sit on either side of a change of rank.
    for (Case c :
         {Case{98, 2, GameRank::S}, Case{97, 3, GameRank::A}, Case{94, 6, GameRank::A},
          Case{89, 11, GameRank::B}, Case{88, 12, GameRank::C}, Case{100, 0, GameRank::S}}) {
        game.judgementCount = {c.hits, 0, c.goods, 0};
        game.isClearGame = false;
        EXPECT_EQ(game.GetRank(), GameRank::F);
        EXPECT_FALSE(game.IsAllCombo());
        game.isClearGame = true;
        EXPECT_EQ(game.GetRank(), c.rank) << c.hits << " of 100";
        EXPECT_EQ(game.IsAllCombo(), c.goods == 0);
    }
}

TEST_F(Rules, JewelRewardGrowsWithRankAndDifficultyAndHalvesRoundingToEven) {
    struct Case {
        GameRank rank;
        Difficulty difficulty;
        int first, again;
    };
    game.isClearGame = true;
    // The repeat reward is half the first, with ties going to the even number: 3 gives 1.5 and so
    // 2, 5 gives 2.5 and so 2, 9 gives 4.5 and so 4, 15 gives 7.5 and so 8.
    for (Case c :
         {Case{GameRank::C, Difficulty::Easy, 2, 1}, Case{GameRank::B, Difficulty::Easy, 3, 2},
          Case{GameRank::S, Difficulty::Easy, 5, 2}, Case{GameRank::A, Difficulty::Normal, 8, 4},
          Case{GameRank::B, Difficulty::Hard, 9, 4}, Case{GameRank::S, Difficulty::Hard, 15, 8},
          Case{GameRank::B, Difficulty::Crazy, 18, 9},
          Case{GameRank::S, Difficulty::Crazy, 30, 15}}) {
        EXPECT_EQ(game.GetResultJewelCount(c.rank, c.difficulty, false), c.first);
        EXPECT_EQ(game.GetResultJewelCount(c.rank, c.difficulty, true), c.again);
    }
    game.isClearGame = false;
    EXPECT_EQ(game.GetResultJewelCount(GameRank::F, Difficulty::Crazy, false), 2);
    EXPECT_EQ(game.GetResultJewelCount(GameRank::F, Difficulty::Crazy, true), 1);
}

TEST_F(Rules, SavingKeepsTheBestRankPerTrackTheBestScoreAndCountsClears) {
    SongUserData record;
    game.trackNum = 1;
    game.isClearGame = true;
    game.currentScore = 900;
    // Clearing the trace drops saves made while the scene was set up, so exactly one must be
    // counted below.
    scene.app.device().clear_trace();
    game.SaveUserSongData(record, GameRank::B);
    // The record began with no ranks. Saving track 1 also fills in track 0, which was not played,
    // with F.
    EXPECT_EQ(record.bestRankList, (std::vector<GameRank>{GameRank::F, GameRank::B}));
    EXPECT_EQ(record.bestScore, 900);
    EXPECT_EQ(record.clearCount, 1);
    EXPECT_EQ(scene.app.Events("save").size(), 1u) << "the record is written";
    game.isClearGame = false;
    game.currentScore = 400;
    game.SaveUserSongData(record, GameRank::F);
    EXPECT_EQ(record.bestRankList, (std::vector<GameRank>{GameRank::F, GameRank::B}));
    EXPECT_EQ(record.bestScore, 900);
    EXPECT_EQ(record.clearCount, 1) << "a game that was not cleared is not counted";
    EXPECT_EQ(game.GetCurrentSongDifficulty(), Difficulty::Easy) << "track 1 is the Easy one";
}

TEST_F(Rules, TheDifficultyButtonsStandInTrackOrderCentredOnTheRow) {
    platform::Object& row = *game.difficultyButtonParent;
    ASSERT_EQ(row.child_count(), 2u);
    // Two buttons 2.6 apart, centred on 0, stand at -1.3 and 1.3.
    EXPECT_FLOAT_EQ(row.child(0).local_position().x, -1.3f);
    EXPECT_FLOAT_EQ(row.child(1).local_position().x, 1.3f);
    game.GameStart(1);
    EXPECT_EQ(row.child_count(), 0u) << "starting takes every button back";
    EXPECT_EQ(PlayerDataManager::Instance().GetTotalPlayCount(), 2);
    EXPECT_EQ(PlayerDataManager::Instance().GetSessionPlayCount(), 1);
}
