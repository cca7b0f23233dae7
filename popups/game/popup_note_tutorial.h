#pragma once
// The first note of each kind stops on the line under this panel; touches go to that note
// until the player performs its gesture, then the game resumes. Only the note ends it: the
// template forbids the back key and the back block.

#include <array>

#include "platform/object.h"
#include "popups/popup.h"

class Note;

class PopupNoteTutorial : public Popup {
public:
    static constexpr float tutorialForceShowTime = 0.3f; // seconds in which touches are ignored

    platform::Handle<Note> note;
    int tutorialShowCount = 0;
    float tutorialShowingTime = 0;
    // One explanation panel per NoteType, indexed by its value.
    std::array<platform::Handle<platform::Object>, 5> tutorialPanels;

    // Called by the board right after opening the popup, with the stopped front note (a Note&,
    // a Note* or a handle).
    void SetData(platform::Handle<Note> note);
    void OnPopupClose() override;

protected:
    void update() override;

private:
    void NoteUpdate();
};
