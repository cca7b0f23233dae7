#pragma once

#include "platform/ui/graphics.h"
#include "popups/popup.h"

// Asks before a song of the player's own is removed: its folder goes, its record stays (a new
// import of the same song finds its scores again).
class PopupRemoveSong : public Popup {
public:
    platform::Handle<platform::Text> textMessage;

    // The song's title in the question.
    void SetData(int songId);
    void RemoveSong();

private:
    int m_songId = -1;
};
