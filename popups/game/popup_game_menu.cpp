/*
 * Ties showing and closing this popup to pausing and resuming the game, and sends lobby, restart
 * and practice out through one helper that removes the music, asks for an interstitial and loads
 * the scene. Options and practice open as further popups through PopupManager.
 */
#include "popups/game/popup_game_menu.h"

#include "app/scene_control_manager.h"
#include "audio/sound_manager.h"
#include "gameplay/game_manager.h"
#include "popups/popup_manager.h"
#include "popups/popup_practice.h"
#include "services/admob_manager.h"

namespace {

// Leaving closes the menu through the scene change, which runs no close logic: the game is
// not resumed on the way out.
void LeaveGameFor(SceneType scene) {
    SoundManager::Instance().RemoveMusic();
    AdMobManager::Instance().ShowInterstitial(1);
    SceneControlManager::Instance().LoadSceneAsync(scene, LoadingType::Fade_Default, 1);
}

} // namespace

void PopupGameMenu::OnPopupShow() {
    Popup::OnPopupShow();
    GameManager::Instance().PauseGame();
}

void PopupGameMenu::OnPopupClose() {
    Popup::OnPopupClose();
    GameManager::Instance().ResumeStart();
}

void PopupGameMenu::GoToLobby() {
    LeaveGameFor(SceneType::Lobby);
}

void PopupGameMenu::RestartGame() {
    LeaveGameFor(SceneType::Game);
}

void PopupGameMenu::OpenOptions() {
    PopupManager::Instance().Open(PopupType::PopupOptions, nullptr);
}

// Starts from the practice set-up in force, or a default one when there is none. The callback
// stores the player's choice before it asks for the Game scene.
void PopupGameMenu::OpenPractice() {
    SongData* song = GameManager::GetSongData();
    if (!song) return;
    const std::optional<PracticeSetup>& now = GameManager::GetPractice();
    if (auto* popup = dynamic_cast<PopupPractice*>(
            PopupManager::Instance().Open(PopupType::PopupPractice, nullptr)))
        popup->SetData(song, now ? *now : PracticeSetup{}, [](PracticeSetup setup) {
            GameManager::SetPractice(setup);
            LeaveGameFor(SceneType::Game);
        });
}
