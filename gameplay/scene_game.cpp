#include "gameplay/scene_game.h"

#include "services/admob_manager.h"
#include "ui/ui_manager.h"

void SceneGame::SetCurrencyLayer() { UIManager::Instance().HideCurrencyLayer(); }

void SceneGame::OnSceneShow() {
    SetCurrencyLayer();
    AdMobManager::Instance().HideBannerAd();
}
