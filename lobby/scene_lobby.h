#pragma once
// The lobby's scene controller. When the lobby is shown it puts the jewel counter below the
// popups, shows the banner, starts background music, starts the first-run tutorial when due and
// reports the launch-funnel step. Its back action leaves the game, or opens the lobby menu
// first where the back key is a system gesture.

#include "app/scene_class.h"
#include "audio/sound_lists.h"

class SceneLobby : public SceneClass {
public:
    // The track a fresh player hears, once, in the first lobby of the first run.
    static constexpr const char* kFirstRunMusic = "Let's Trap";

    // True until the first lobby of this run has been shown (kept in LobbySession).
    static bool isSessionFIrstLobby();

    void SetCurrencyLayer() override;
    void OnSceneShow() override;
    void OnPressEscapeButton() override;
    void OpenLobbyMenu();
    void RandomMusicPlay();
    void RandomMusicPlayCallback(AudioClipRef clip);
    void StartTutorial();
};
