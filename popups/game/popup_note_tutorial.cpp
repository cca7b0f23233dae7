/*
 * Hands each frame to the taught note until its gesture is done. SetData chooses the panel and
 * restarts the clock; NoteUpdate waits out the forced showing time, then drives the note, and once
 * the note is clear closes the popup and resumes the game.
 */
#include "popups/game/popup_note_tutorial.h"

#include "gameplay/game_manager.h"
#include "gameplay/note.h"
#include "services/app_event_manager.h"

void PopupNoteTutorial::SetData(platform::Handle<Note> taught) {
    note = taught;
    ++tutorialShowCount;
    tutorialShowingTime = 0;
    // Matches no panel index, so without a note every panel is hidden.
    int shown = -1;
    if (Note* n = note.get()) shown = static_cast<int>(n->GetNoteType());
    for (std::size_t i = 0; i < tutorialPanels.size(); ++i)
        if (platform::Object* panel = tutorialPanels[i].get())
            panel->set_active(static_cast<int>(i) == shown);
}

void PopupNoteTutorial::update() {
    NoteUpdate();
}

void PopupNoteTutorial::NoteUpdate() {
    tutorialShowingTime += engine().time().delta_time();
    if (tutorialShowingTime <= tutorialForceShowTime) return;
    if (Note* n = note.get(); n && !n->IsTutorialClear()) {
        // The game stays paused; the note reads this frame's touches by its own rules.
        n->NoteUpdate();
        return;
    }
    // Also reached when the note no longer exists, so losing it cannot leave the game paused.
    note.reset();
    OnPopupClose();
    GameManager::Instance().ResumeGame();
}

void PopupNoteTutorial::OnPopupClose() {
    Popup::OnPopupClose();
    using Step = AppEventManager::InitialLaunchFunnelSteps;
    static constexpr Step kSteps[] = {Step::_07_1TutorialComplete1, Step::_07_2TutorialComplete2,
                                      Step::_07_3TutorialComplete3, Step::_07_4TutorialComplete4,
                                      Step::_07_5TutorialComplete5};
    // The third showing sends kSteps[2]; from the sixth on nothing is sent.
    if (tutorialShowCount >= 1 && tutorialShowCount <= 5)
        AppEventManager::Instance().SendAppEventInitialLaunchFunnel(kSteps[tutorialShowCount - 1]);
}
