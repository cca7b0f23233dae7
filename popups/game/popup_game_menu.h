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
    void OpenOptions();
    // The practice set-up for the song in play; its Start plays the song again as practice.
    void OpenPractice();
};
