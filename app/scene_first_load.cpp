/*
 * Asks for the title through LoadScene, the change without a cover, as soon as the scene starts.
 * Showing the boot scene hides the currency layer and the banner ad.
 */
#include "app/scene_first_load.h"

#include "app/scene_control_manager.h"
#include "services/admob_manager.h"
#include "services/global_setting.h"
#include "ui/ui_manager.h"

void SceneFirstLoad::start() {
    engine().set_target_frame_rate(GlobalSetting::FPS);
    SceneControlManager::Instance().LoadScene(SceneType::Title);
}

void SceneFirstLoad::SetCurrencyLayer() {
    UIManager::Instance().HideCurrencyLayer();
}

void SceneFirstLoad::OnSceneShow() {
    SetCurrencyLayer();
    AdMobManager::Instance().HideBannerAd();
}
