#pragma once
// The pause menu: opening it pauses the game, closing it resumes through the countdown; its
// buttons leave for the lobby or restart the song.

#include "popups/popup.h"

class PopupGameMenu : public Popup {
public:
    void OnPopupShow() override;
    void OnPopupClose() override;

    void GoToLobby();
    void RestartGame();
};
