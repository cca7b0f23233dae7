/*
 * Runs the steps of entering the lobby and handles its back action. The first-lobby flag lives in
 * LobbySession rather than here; the music and tutorial steps read it, and the entry sequence
 * clears it at its end. Background music may arrive later through a callback, which then also
 * refreshes the song list.
 */
#include "lobby/scene_lobby.h"

#include "audio/sound_manager.h"
#include "lobby/lobby_manager.h"
#include "lobby/lobby_session.h"
#include "platform/engine.h"
#include "player/player_data_manager.h"
#include "popups/popup_manager.h"
#include "services/admob_manager.h"
#include "services/app_event_manager.h"
#include "songs/game_data_manager.h"
#include "ui/ui_manager.h"

bool SceneLobby::isSessionFIrstLobby() {
    return LobbySession::Instance().isSessionFIrstLobby;
}

void SceneLobby::SetCurrencyLayer() {
    UIManager::Instance().SetCurrencyLayer(false);
}

void SceneLobby::OnSceneShow() {
    SetCurrencyLayer();
    AdMobManager::Instance().ShowBannerAd();
    RandomMusicPlay();
    StartTutorial();
    AppEventManager::Instance().SendAppEventInitialLaunchFunnel(
        AppEventManager::InitialLaunchFunnelSteps::_02LobbyEnter);
    // Cleared last, because RandomMusicPlay and StartTutorial both read it above; clearing it
    // earlier would skip the first-run track and the tutorial.
    LobbySession::Instance().isSessionFIrstLobby = false;
}

void SceneLobby::OnPressEscapeButton() {
    OpenLobbyMenu();
}

void SceneLobby::OpenLobbyMenu() {
    // Where a back gesture is easily made, the menu (with Quit in it) comes first.
    if (engine().config().back_asks_before_quitting)
        PopupManager::Instance().Open(PopupType::PopupLobbyMenu, nullptr);
    else
        engine().quit();
}

void SceneLobby::RandomMusicPlay() {
    if (PlayerDataManager::Instance().IsFirstPlay() && isSessionFIrstLobby()) {
        SoundManager::Instance().PlayMusic(kFirstRunMusic, false);
        return;
    }
    // Only songs whose music is on the device are chosen, so nothing is downloaded here.
    SongData* song = GameDataManager::Instance().GetRandomDownloadedMusic();
    if (!song) return;
    // The clip may come after the lobby has been left, so the callback goes through a handle and
    // does nothing once the scene object is gone.
    platform::Handle<SceneLobby> self(this);
    song->SetAudioClip([self](AudioClipRef clip) {
        if (SceneLobby* lobby = self.get()) lobby->RandomMusicPlayCallback(std::move(clip));
    });
}

void SceneLobby::RandomMusicPlayCallback(AudioClipRef clip) {
    SoundManager::Instance().PlayMusic(std::move(clip), true);
    // Follows PlayMusic because a row has a state of its own for the song playing now.
    LobbyManager::Instance().SongListRefresh();
}

void SceneLobby::StartTutorial() {
    // Both conditions are needed: a player who returns to the lobby without having played is not
    // given the tutorial again in the same run.
    if (PlayerDataManager::Instance().GetTotalPlayCount() == 0 && isSessionFIrstLobby())
        LobbyManager::Instance().StartFirstTutorial();
}
