/*
 * Keeps an event for the next lobby start, pays jewels, and leads from the lobby into calibration.
 * Pending state sits in LobbySession behind static accessors, so SetLobbyEnterEvent can be called
 * from another scene; start() then takes the event out and runs it once. The tutorial path runs
 * from StartFirstTutorial through a blocker popup to GoToTutorialSync. Callbacks given to popups
 * and ads hold a Handle instead of `this`, because the lobby may be gone when they run.
 */
#include "lobby/lobby_manager.h"

#include "app/scene_control_manager.h"
#include "audio/sound_manager.h"
#include "calibration/scene_sync_rhythm.h"
#include "gameplay/game_manager.h"
#include "lobby/lobby_session.h"
#include "lobby/lobby_song_button.h"
#include "lobby/song_list_scroll.h"
#include "online/online_module.h"
#include "player/player_data_manager.h"
#include "popups/lobby/popup_tutorial_blocker.h"
#include "popups/popup_manager.h"
#include "popups/popup_warning.h"
#include "services/admob_manager.h"
#include "services/app_event_manager.h"
#include "songs/game_data_manager.h"

namespace {

using Funnel = AppEventManager::InitialLaunchFunnelSteps;

constexpr platform::Vec2 kScreenCentre{0.5f, 0.5f};
constexpr float kSyncRhythmWait = 1.0f;

// Shared by both outcomes of the reward ad, so the player gets the same 20 jewels whether or not
// the lobby still exists.
void GrantFreeJewels() {
    PlayerDataManager::Instance().GainJewel(LobbyManager::kRewardAdJewels, kScreenCentre, 0);
}

} // namespace

int& LobbyManager::enterJewelGainCount() {
    return LobbySession::Instance().enterJewelGainCount;
}

std::function<void()>& LobbyManager::lobbyEnterEvent() {
    return LobbySession::Instance().lobbyEnterEvent;
}

void LobbyManager::start() {
    // Games waiting in the outbox since an earlier run go out from here on.
    const UserData& record = PlayerDataManager::Instance().PlayersRecord();
    OnlineModule::Of(engine()).SetAccount({record.onlineName, record.onlineServer});
    // Moved out first: the event may schedule another one.
    std::function<void()> pending = std::move(lobbyEnterEvent());
    // A moved-from std::function is left in an unspecified state, so it is emptied explicitly;
    // otherwise the same event might run again at the next lobby start.
    lobbyEnterEvent() = nullptr;
    if (pending) pending();
}

void LobbyManager::OpenOnline() {
    SoundManager::Instance().PlaySFX("sfx_button");
    PopupManager::Instance().Open(PopupType::PopupOnline,
                                  [self = platform::Handle<LobbyManager>(this)] {
                                      // The rows' leaderboard buttons follow whether online is on.
                                      if (LobbyManager* manager = self.get())
                                          manager->SongListRefresh();
                                  });
}

void LobbyManager::SongListRefresh() {
    if (SongListScroll* list = songListScroll.get()) list->RefreshAllItem();
}

void LobbyManager::SetLobbyEnterEvent(std::function<void()> enterEvent) {
    if (SceneControlManager::Instance().currentSceneType == SceneType::Lobby) {
        if (enterEvent) enterEvent();
        return;
    }
    lobbyEnterEvent() = std::move(enterEvent);
}

void LobbyManager::SetLobbyEnterEventGainJewel(int gainJewel) {
    // The count must be stored before the event is handed over: when the lobby is the current
    // scene, GetJewelEvent runs inside the next call and reads it. With 30, the player gains 30 at
    // once there, or at the next lobby start elsewhere.
    enterJewelGainCount() = gainJewel;
    SetLobbyEnterEvent(&LobbyManager::GetJewelEvent);
}

void LobbyManager::GetJewelEvent() {
    int count = enterJewelGainCount();
    if (count > 0) PlayerDataManager::Instance().GainJewel(count, kScreenCentre, 0);
}

void LobbyManager::ShowLobbyRewardAd() {
    platform::Handle<LobbyManager> self(this);
    AdMobManager::Instance().ShowRewardAd([self] {
        if (LobbyManager* manager = self.get()) {
            manager->LobbyRewardAdCallback();
        } else {
            GrantFreeJewels(); // earned; the lobby went away meanwhile
        }
    });
}

void LobbyManager::LobbyRewardAdCallback() {
    if (platform::Object* button = rewardAdsButton.get()) button->set_active(false);
    GrantFreeJewels();
}

// Opens the blocker over the play button of the row with id 0. Without a list, that row or its
// button there is nothing to point at, so the tutorial does not start.
void LobbyManager::StartFirstTutorial() {
    SongListScroll* list = songListScroll.get();
    LobbySongButton* row = list ? list->GetLobbySongButtonById(0) : nullptr;
    platform::Object* playButton = row ? row->GetPlayButton() : nullptr;
    if (!playButton) return;
    platform::Handle<LobbyManager> self(this);
    auto* blocker = dynamic_cast<PopupTutorialBlocker*>(
        PopupManager::Instance().Open(PopupType::PopupTutorialBlocker, [self] {
            if (LobbyManager* manager = self.get()) manager->GoToTutorialSync();
        }));
    if (!blocker) return;
    // The mark is a viewport position. It is taken through the camera that draws the lobby when
    // there is one, and from PopupManager's own conversion otherwise.
    platform::Vec2 mark = lobbyCamera ? lobbyCamera->world_to_viewport(playButton->position()).xy()
                                      : PopupManager::Instance().GetViewPortPos(*playButton);
    blocker->SetData(mark, kTutorialCheckerSize);
}

void LobbyManager::GoToTutorialSync() {
    // Sent before the checks below, so the step is counted even when the song turns out not to be
    // playable.
    AppEventManager::Instance().SendAppEventInitialLaunchFunnel(Funnel::_03TutorialClick);
    GameDataManager& catalogue = GameDataManager::Instance();
    if (catalogue.songDataList.empty()) return;
    SongData& first = *catalogue.songDataList[0];
    first.SetAudioClip(nullptr); // loads the clip now, or starts its download
    // The first song's game follows calibration; a song that cannot be played is not started.
    if (!GameManager::SetSongData(&first)) {
        OpenWarning(WarningMessageType::Chart_Not_Playable);
        return;
    }
    SoundManager& sound = SoundManager::Instance();
    sound.RemoveMusic();
    sound.PlaySFX("sfx_play_button");
    // The scene that follows calibration has to be set before the load begins. Here it is the
    // game, which already has its song from SetSongData; GoToSyncRhythm sets the lobby instead.
    SceneSyncRhythm::SetNextScene(SceneType::Game);
    SceneControlManager::Instance().LoadSceneAsync(SceneType::SyncRhythm, LoadingType::Fade_Default,
                                                   kSyncRhythmWait);
}

void LobbyManager::OpenOptions() {
    PopupManager::Instance().Open(PopupType::PopupOptions, nullptr);
}

void LobbyManager::GoToSyncRhythm() {
    SoundManager& sound = SoundManager::Instance();
    sound.PlaySFX("sfx_button");
    sound.RemoveMusic();
    SceneSyncRhythm::SetNextScene(SceneType::Lobby);
    SceneControlManager::Instance().LoadSceneAsync(SceneType::SyncRhythm, LoadingType::Fade_Default,
                                                   kSyncRhythmWait);
}
