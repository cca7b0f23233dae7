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

bool SceneGame::IsGameMenuAvailable() {
    GameManager& game = GameManager::Instance();
    if (game.isClearGame) return false;
    // Practice counts no plays, and is never the first game the rule below protects.
    if (game.IsPractice()) return true;
    // Kept from the player's very first game. The count rises as a game starts, so a count of
    // 1 before this scene's game has started means the first game is over: there the menu
    // opens as in any later game, and the player can leave the difficulty choice.
    int played = PlayerDataManager::Instance().GetTotalPlayCount();
    return played > 1 || (played == 1 && !game.isPlayingGame);
}

void SceneGame::update() {
    SceneClass::update(); // the back key
    if (!GameManager::HasInstance()) return;
    platform::Object* button = GameManager::Instance().gameMenuButton.get();
    if (!button) return;
    if (const bool shown = IsGameMenuAvailable(); button->active_self() != shown)
        button->set_active(shown);
}

void SceneGame::OpenGameMenu() {
    if (!IsGameMenuAvailable()) return;
    PopupManager::Instance().Open(PopupType::PopupGameMenu, nullptr);
}
