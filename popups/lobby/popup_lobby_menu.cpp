/*
 * Quits the application or loads the calibration scene, telling it beforehand to go on to the
 * lobby afterwards.
 */
#include "popups/lobby/popup_lobby_menu.h"

#include "app/scene_control_manager.h"
#include "calibration/scene_sync_rhythm.h"
#include "platform/engine.h"

void PopupLobbyMenu::GoToSyncRhythm() {
    SceneSyncRhythm::SetNextScene(SceneType::Lobby);
    SceneControlManager::Instance().LoadSceneAsync(SceneType::SyncRhythm, LoadingType::Fade_Default,
                                                   1.0f);
}

void PopupLobbyMenu::GameQuit() {
    engine().quit();
}
