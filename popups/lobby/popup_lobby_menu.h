#pragma once

#include "popups/popup.h"

// Calibration and quit. Nothing in the lobby opens it today: the lobby's back key quits at once
// and the lobby has its own calibration button.
class PopupLobbyMenu : public Popup {
public:
    void GoToSyncRhythm();
    void GameQuit();
};
