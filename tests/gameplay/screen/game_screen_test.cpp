// The game screen's displays as the game controller drives them, and the difficulty buttons.

#include "gameplay/game_board_manager.h"
#include "gameplay/screen/combo_panel.h"
#include "gameplay/screen/difficulty_button.h"
#include "gameplay/screen/game_cues.h"
#include "gameplay/screen/judgement_text.h"
#include "gameplay/screen/life_bar.h"
#include "gameplay/screen/score_panel.h"
#include "platform/camera.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "scenes/game_templates.h"
#include "tests/support/screen_fixture.h"

namespace tapline::testing {
namespace {

// Each test begins in the entered game scene with no track running. Judgements are applied after
// StartGame(); the two button tests work on the scene as it was entered.
class GameScreen : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        EnterGame(3);
    }
    // The argument is a path below the canvas, so nested names such as ScorePanel/TextScore work.
    // The result is a reference, so the child must exist; its name is printed when the lookup
    // fails.
    platform::Object& Canvas(const std::string& child) {
        platform::Object* found = Find("Canvas/" + child);
        EXPECT_NE(found, nullptr) << child;
        return *found;
    }
    // True when the animator's state has just been entered afresh.
    static bool JustRestarted(platform::Animator& animator) {
        // Exact equality with zero is meant: the first frame after a restart moves the time on.
        // Ask right after the judgement, before any step().
        return animator.normalized_time() == 0;
    }
};

TEST_F(GameScreen, ButtonsShowTheirTracksDifficulties) {
    std::vector<DifficultyButton*> buttons;
    Find("DifficultyButtons")->get_components_in_children(buttons);
    const auto& tracks = game().GetSongData()->trackData->tracks;
    ASSERT_EQ(buttons.size(), tracks.size());
    for (DifficultyButton* button : buttons) {
        SCOPED_TRACE(button->trackIndex);
        // The difficulty serves as an index into three parallel arrays of four (texts, shadows and
        // sprites), so it has to lie in 0 .. 3. Buttons find their track by trackIndex, not by
        // their order in the hierarchy.
        auto difficulty = static_cast<std::size_t>(
            *tracks[static_cast<std::size_t>(button->trackIndex)].GetDifficulty());
        // One text and one shadow may be on: for difficulty 2, index 2 is active while 0, 1 and 3
        // are off.
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(button->difficultyText[i]->active_self(), i == difficulty);
            EXPECT_EQ(button->difficultyShadow[i]->active_self(), i == difficulty);
        }
        EXPECT_EQ(button->bottom, button->difficultySprite[difficulty]);
    }
}

TEST_F(GameScreen, ReleasingAButtonStartsItsTrackWithAnEffect) {
    std::vector<DifficultyButton*> buttons;
    Find("DifficultyButtons")->get_components_in_children(buttons);
    ASSERT_FALSE(buttons.empty());
    DifficultyButton* last = buttons.back();
    // Track and position are copied before the click, so the checks compare with the button as it
    // stood when it was pressed.
    int track = last->trackIndex;
    platform::Vec3 at = last->object().position();
    ASSERT_TRUE(platform::click(engine(), last->object()));
    EXPECT_TRUE(game().isPlayingGame);
    EXPECT_EQ(game().trackNum, track);
    platform::Object* effect = nullptr;
    // The effect is a root of the scene, not a child of the button or the canvas, so the search
    // goes through the roots by name.
    for (const auto& root : engine().active_scene()->roots())
        if (root->name() == "DifficultyStartEffect") effect = root.get();
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(effect->active_self());
    EXPECT_FLOAT_EQ(effect->position().y, at.y + 1);
    // The effect plays out within this second and is then switched off, not destroyed, which is
    // why the raw pointer can still be read below.
    seconds(1.0f);
    step();
    EXPECT_FALSE(effect->active_in_hierarchy()); // back in the pool
}

TEST_F(GameScreen, MissHidesTheComboAndStillPulsesTheScore) {
    StartGame();
    game().ApplyJugment(JudgementType::Perfect);
    game().ApplyJugment(JudgementType::Great);
    platform::Object& combo = Canvas("ComboPanel");
    EXPECT_TRUE(combo.active_self());
    EXPECT_EQ(TextAt("Canvas/ComboPanel/TextComboCount"), "2");
    // Ten frames end the pulse of the two hits. Without them the small scale checked below could
    // be left over from the Great.
    step(10);
    game().ApplyJugment(JudgementType::Miss);
    EXPECT_FALSE(combo.active_self());
    step();
    platform::Object& score = Canvas("ScorePanel/TextScore");
    EXPECT_LT(score.local_scale().x, 1.0f); // pulsing up from 0.7
    EXPECT_EQ(TextAt("Canvas/ScorePanel/TextScore"), std::to_string(game().currentScore));
    // The pulse is over within these ten frames, and the score is back at exactly its full size.
    step(10);
    EXPECT_FLOAT_EQ(score.local_scale().x, 1.0f);
}

TEST_F(GameScreen, LossFlashesTheBarAndEveryChangePlaysTheMissEffect) {
    StartGame();
    LifeBar& bar = *Canvas("LifeBar").get_component<LifeBar>();
    platform::Animator& flash = *bar.anim;
    platform::Animator& miss = *bar.missEffect;
    // Both animators run away from time zero first; otherwise a restart could not be told from an
    // animator that had never moved.
    step(30);
    game().ApplyJugment(JudgementType::Perfect);
    EXPECT_TRUE(miss.object().active_self());
    EXPECT_TRUE(JustRestarted(miss));
    // A Perfect restarts the miss effect but leaves the flash running, which ties the flash to a
    // loss of life.
    EXPECT_FALSE(JustRestarted(flash));
    step(30);
    game().ApplyJugment(JudgementType::Miss);
    EXPECT_TRUE(JustRestarted(miss));
    EXPECT_TRUE(JustRestarted(flash));
    // goalLife takes the new life within the judgement itself. The slider travels there over the
    // following frames, hence the wait and the tolerance of 0.01 below.
    EXPECT_FLOAT_EQ(bar.goalLife, game().currentLife);
    step(100);
    EXPECT_NEAR(bar.mainSlider->value(), game().currentLife, 0.01f);
}

TEST_F(GameScreen, SubGaugeTrailsTheMainGauge) {
    StartGame();
    LifeBar& bar = *Canvas("LifeBar").get_component<LifeBar>();
    // Both gauges settle before the loss, so the gap measured afterwards comes from this one Miss.
    step(200);
    game().ApplyJugment(JudgementType::Miss);
    step(5);
    // Five frames in, the values stand in the order goalLife < main < sub. A much longer wait
    // would let the main gauge arrive and the strict comparisons fail.
    EXPECT_LT(bar.mainSlider->value(), bar.subSlider->value());
    EXPECT_GT(bar.mainSlider->value(), bar.goalLife);
}

TEST_F(GameScreen, SameJudgementTwiceRestartsItsLabel) {
    StartGame();
    JudgementText& labels = *Canvas("JudgementText").get_component<JudgementText>();
    game().ApplyJugment(JudgementType::Great);
    step(5);
    // The labels are indexed by judgement: 0 is Perfect and 1 is Great, so the loop at the end
    // covers the other three.
    platform::Object& great = *labels.judgementEffects[1];
    auto& pop = *great.get_component<platform::Animator>();
    EXPECT_GT(pop.normalized_time(), 0);
    game().ApplyJugment(JudgementType::Great);
    EXPECT_TRUE(great.active_self());
    EXPECT_TRUE(JustRestarted(pop));
    for (std::size_t i : {0u, 2u, 3u})
        EXPECT_FALSE(labels.judgementEffects[i]->active_self());
}

// A label pops in and fades out by itself, staying active (its object is the judgement's
// record); a new judgement brings it back at full strength.
TEST_F(GameScreen, AJudgementLabelFadesAwayUntilTheNextJudgement) {
    StartGame();
    JudgementText& labels = *Canvas("JudgementText").get_component<JudgementText>();
    platform::Object& perfect = *labels.judgementEffects[0];
    auto& group = *perfect.get_component<platform::CanvasGroup>();
    game().ApplyJugment(JudgementType::Perfect);
    // Alpha is written by the running animation, so one frame has to pass before it is read.
    step();
    EXPECT_FLOAT_EQ(group.alpha(), 1);
    seconds(1);
    EXPECT_TRUE(perfect.active_self());
    EXPECT_FLOAT_EQ(group.alpha(), 0) << "no stale label";
    game().ApplyJugment(JudgementType::Perfect);
    step();
    EXPECT_FLOAT_EQ(group.alpha(), 1);
}

// The combo and the judgement label stand beside the lane on a phone's tall screen, the
// reference shape and a landscape window, so the notes fall unhidden.
TEST_F(GameScreen, TheComboAndTheLabelStayOutOfTheLane) {
    StartGame();
    game().ApplyJugment(JudgementType::Perfect);
    step(15); // past their pops
    JudgementText& labels = *Canvas("JudgementText").get_component<JudgementText>();
    auto* camera = Find("GameCamera")->get_component<platform::Camera>();
    for (platform::ScreenSize screen :
         {platform::ScreenSize{720, 1280}, {1080, 2340}, {1600, 900}}) {
        SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
        // The new size reaches the canvas layout and the camera in the next frame, so rectangles
        // and lane edges are read after the step.
        app.device().set_screen_size(screen);
        step();
        // The lane is taken as one note's width plus 0.5 world units, centred on x = 0, and its
        // edges are projected to pixels to compare with the screen rectangles.
        float halfLane = (game_templates::kNoteWidth + 0.5f) / 2;
        float laneLeft = camera->world_to_screen({-halfLane, 0, 0}).x;
        float laneRight = camera->world_to_screen({halfLane, 0, 0}).x;
        ASSERT_LT(laneLeft, laneRight);
        auto* combo = Canvas("ComboPanel").get_component<platform::RectTransform>();
        auto* label = labels.judgementEffects[0]->get_component<platform::RectTransform>();
        platform::Rect left = combo->screen_rect();
        platform::Rect right = label->screen_rect();
        EXPECT_LE(left.x + left.width, laneLeft);
        EXPECT_GE(left.x, 0);
        EXPECT_GE(right.x, laneRight);
        EXPECT_LE(right.x + right.width, static_cast<float>(screen.width));
    }
}

// "Ready" shows from the start of a game until its first note comes into sight; the bar fills
// with the chart, from empty at the start to full at its end.
TEST_F(GameScreen, ReadyShowsUntilTheFirstNoteAndTheBarFollowsTheChart) {
    platform::Object& ready = Canvas("ReadyCue/TextReady");
    auto& fill = *Canvas("SongProgress/Fill").get_component<platform::Image>();
    step();
    EXPECT_FALSE(ready.active_self()) << "not before a track is chosen";
    StartGame();
    step();
    EXPECT_TRUE(ready.active_self());
    EXPECT_EQ(TextAt("Canvas/ReadyCue/TextReady"), "Ready");
    EXPECT_FLOAT_EQ(fill.fill_amount(), 0);
    GameBoardManager& board = GameBoardManager::Instance();
    const float firstNote = board.track.notes.front().time;
    // The second condition ends the loop when the first note arrives, so a cue that never hides
    // fails the next check instead of hanging the test.
    while (ready.active_self() && board.GetNotePos(firstNote) > 0)
        step();
    // The cue should vanish when the note is kClearSeconds of travel away. The tolerance is 0.041
    // seconds of travel at the same speed.
    EXPECT_NEAR(board.GetNotePos(firstNote), ReadyCue::kClearSeconds * board.boardSpeed,
                board.boardSpeed * 0.041f); // it looks before the board moves
    float before = fill.fill_amount();
    EXPECT_GT(before, 0);
    step(50);
    EXPECT_GT(fill.fill_amount(), before);
    EXPECT_FALSE(ready.active_self()) << "not back once the notes came";
    const tapline::SongNote& last = board.track.notes.back();
    // Unplayed notes are missed; the test keeps the life up so that the chart runs out.
    for (int i = 0; i < 20000 && board.GetNotePos(last.time + last.duration) > 0; ++i) {
        // Life is refilled every frame, since the misses of a whole unplayed chart would otherwise
        // end the game. The chart's end is the last note's time plus its duration, and the 20000
        // frames bound a board that stands still.
        game().currentLife = 100;
        step();
    }
    step();
    EXPECT_FLOAT_EQ(fill.fill_amount(), 1);
}

} // namespace
} // namespace tapline::testing
