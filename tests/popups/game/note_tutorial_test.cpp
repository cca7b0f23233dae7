// The note tutorial: the first note of a kind stops on the line until the player performs its
// gesture.

#include "gameplay/game_board_manager.h"
#include "gameplay/note.h"
#include "popups/game/popup_note_tutorial.h"
#include "tests/gameplay/game_scene_fixture.h"

namespace tapline::testing {
namespace {

// Starts the game and plays until it stops for the lesson of its first note, which must be of
// `kind`: answers the popup, checked to show that kind's panel alone with the game paused.
PopupNoteTutorial* StopAtLesson(GameScene& scene, NoteType kind) {
    scene.Start();
    for (int i = 0; i < 400 && scene.Top() != PopupType::PopupNoteTutorial; ++i)
        scene.Step();
    auto* popup = dynamic_cast<PopupNoteTutorial*>(PopupManager::Instance().GetCurrentPopup());
    EXPECT_TRUE(popup && popup->note) << "no lesson";
    if (!popup || !popup->note) return nullptr;
    EXPECT_EQ(popup->note->GetNoteType(), kind);
    for (std::size_t i = 0; i < popup->tutorialPanels.size(); ++i)
        EXPECT_EQ(popup->tutorialPanels[i]->active_self(), i == static_cast<std::size_t>(kind))
            << i;
    EXPECT_TRUE(scene.game().isPauseGame);
    return popup;
}

// The first tap note of a chart of its own, for a player who has been taught nothing.
TEST(NoteTutorial, FirstTapNoteStopsUntilTappedAfterTheSettlingTime) {
    GameScene scene(MakeChart({{{"F0", 1.0f}, {"F0", 3.0f}}}), {1, false, 0});
    auto tap = [&] {
        scene.Touch(0, platform::TouchPhase::Began, {360, 300});
        scene.Step();
        scene.Touch(0, platform::TouchPhase::Ended, {360, 300});
        scene.Step();
    };
    PopupNoteTutorial* popup = StopAtLesson(scene, NoteType::Note_Touch);
    ASSERT_NE(popup, nullptr);

    tap(); // within 0.3 s: ignored
    EXPECT_EQ(scene.Top(), PopupType::PopupNoteTutorial);
    scene.Step(15);
    scene.app.test().next_input().back_key_down = true; // only the note ends it
    scene.Step();
    EXPECT_EQ(scene.Top(), PopupType::PopupNoteTutorial);
    PopupManager::Instance().CloseByBackBlock();
    EXPECT_EQ(scene.Top(), PopupType::PopupNoteTutorial);
    tap();
    scene.Step();
    EXPECT_EQ(scene.Top(), PopupType::PopupNone);
    EXPECT_FALSE(scene.game().isPauseGame);
    scene.Step(2);
    EXPECT_EQ(scene.Judgements(), std::vector<std::string>{"Perfect"});
    EXPECT_EQ(popup->tutorialShowCount, 1);
}

// The slide lessons on a chart of one note each, for a player who has been taught nothing.
struct SlideLesson {
    const char* label;
    NoteType kind;
    // One frame's fingers: id, phase, x, dx.
    struct Finger {
        int id;
        platform::TouchPhase phase;
        float x, dx;
    };
    std::vector<std::vector<Finger>> wrong; // gestures that teach nothing
    std::vector<std::vector<Finger>> right;
};

TEST(NoteTutorialSlides, EachSlideLessonWaitsForItsOwnGesture) {
    using P = platform::TouchPhase;
    const SlideLesson lessons[] = {
        {"C0",
         NoteType::Note_Slide_Left,
         {{{0, P::Began, 360, 0}}, {{0, P::Moved, 380, 20}}, {{0, P::Ended, 380, 0}}},
         {{{0, P::Began, 360, 0}}, {{0, P::Moved, 340, -20}}}},
        {"D0",
         NoteType::Note_Slide_Right,
         {{{0, P::Began, 360, 0}}, {{0, P::Moved, 340, -20}}, {{0, P::Ended, 340, 0}}},
         {{{0, P::Began, 360, 0}}, {{0, P::Moved, 380, 20}}}},
        {"E0",
         NoteType::Note_Slide_Both,
         // One finger spreading alone, then two moving the same way.
         {{{0, P::Began, 300, 0}},
          {{0, P::Moved, 280, -20}},
          {{0, P::Ended, 280, 0}},
          {{0, P::Began, 300, 0}, {1, P::Began, 420, 0}},
          {{0, P::Moved, 280, -20}, {1, P::Moved, 400, -20}},
          {{0, P::Ended, 280, 0}, {1, P::Ended, 400, 0}}},
         {{{0, P::Began, 420, 0}, {1, P::Began, 300, 0}},
          {{0, P::Moved, 440, 20}, {1, P::Moved, 280, -20}}}},
    };
    for (const SlideLesson& lesson : lessons) {
        SCOPED_TRACE(lesson.label);
        GameScene scene(MakeChart({{{lesson.label, 1.0f}, {"F0", 3.0f}}}), {1, false, 0});
        ASSERT_NE(StopAtLesson(scene, lesson.kind), nullptr);
        scene.Step(13); // past the 0.3 s in which the panel settles

        auto play = [&](const std::vector<std::vector<SlideLesson::Finger>>& frames) {
            for (const auto& fingers : frames) {
                for (const auto& f : fingers)
                    scene.Touch(f.id, f.phase, {f.x, 400}, {f.dx, 0});
                scene.Step();
            }
        };
        play(lesson.wrong);
        scene.Step(5);
        EXPECT_EQ(scene.Top(), PopupType::PopupNoteTutorial) << "the wrong gesture teaches nothing";
        EXPECT_TRUE(scene.Judgements().empty());

        play(lesson.right);
        scene.Step(); // the popup closes in the frame after the gesture
        EXPECT_EQ(scene.Top(), PopupType::PopupNone);
        EXPECT_FALSE(scene.game().isPauseGame);
        scene.Step(2);
        EXPECT_EQ(scene.Judgements(), std::vector<std::string>{"Perfect"});
        EXPECT_TRUE(PlayerDataManager::Instance().IsTutorialCompleteNote(lesson.kind));
    }
}

} // namespace
} // namespace tapline::testing
