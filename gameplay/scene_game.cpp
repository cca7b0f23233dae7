#include "gameplay/scene_game.h"

#include "gameplay/game_manager.h"
#include "gameplay/replay/replay_module.h"
#include "player/player_data_manager.h"
#include "popups/popup_manager.h"
#include "services/admob_manager.h"
#include "ui/ui_manager.h"

void SceneGame::SetCurrencyLayer() {
    UIManager::Instance().HideCurrencyLayer();
}

void SceneGame::OnSceneShow() {
    SetCurrencyLayer();
    AdMobManager::Instance().HideBannerAd();
}

void SceneGame::OnSceneHide() {
    // Leaving ends the game in play: its replay is written now.
    ReplayModule::Of(engine()).GameLeft();
}

void SceneGame::OpenGameMenu() {
    if (GameManager::Instance().isClearGame) return;
    int played = PlayerDataManager::Instance().GetTotalPlayCount();
    if (played == 0 || played == 1) return;
    PopupManager::Instance().Open(PopupType::PopupGameMenu, nullptr);
}
