// The note tutorial: the first note of a kind stops on the line until the player performs its
// gesture.

#include "gameplay/game_board_manager.h"
#include "gameplay/note.h"
#include "popups/game/popup_note_tutorial.h"
#include "tests/support/screen_fixture.h"

namespace tapline::testing {
namespace {

class NoteTutorial : public ScreenTest {
protected:
    void Tap() {
        app.test().next_input().touches.push_back({0, platform::TouchPhase::Began, {360, 300}, {}});
        step();
        app.test().next_input().touches.push_back({0, platform::TouchPhase::Ended, {360, 300}, {}});
        step();
    }
};

TEST_F(NoteTutorial, FirstTapNoteStopsUntilTappedAfterTheSettlingTime) {
    EnterGame(0, /*teachNotes=*/false);
    StartGame();
    ASSERT_TRUE(RunUntilPopup(PopupType::PopupNoteTutorial, 800));
    auto* popup = Top<PopupNoteTutorial>();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(popup->note);
    EXPECT_TRUE(game().isPauseGame);
    auto kind = static_cast<std::size_t>(popup->note->GetNoteType());
    for (std::size_t i = 0; i < popup->tutorialPanels.size(); ++i)
        EXPECT_EQ(popup->tutorialPanels[i]->active_self(), i == kind);
    if (popup->note->GetNoteType() != NoteType::Note_Touch)
        GTEST_SKIP() << "the song opens with another kind";

    std::size_t judgements = CountEvents("judgement");
    Tap(); // within 0.3 s: ignored
    EXPECT_EQ(TopType(), PopupType::PopupNoteTutorial);
    step(15);
    PressBack(); // only the note ends it
    EXPECT_EQ(TopType(), PopupType::PopupNoteTutorial);
    popups().CloseByBackBlock();
    EXPECT_EQ(TopType(), PopupType::PopupNoteTutorial);
    Tap();
    step();
    EXPECT_EQ(TopType(), PopupType::PopupNone);
    EXPECT_FALSE(game().isPauseGame);
    step(2);
    auto events = app.Events("judgement");
    ASSERT_GT(events.size(), judgements);
    EXPECT_EQ(events[judgements]["type"], "Perfect");
    EXPECT_EQ(popup->tutorialShowCount, 1);
}

} // namespace
} // namespace tapline::testing
