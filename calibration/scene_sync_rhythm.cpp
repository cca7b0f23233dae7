/*
 * Showing the calibration scene hides the currency layer and the banner ad, then reports this step
 * of the initial launch funnel.
 */
#include "calibration/scene_sync_rhythm.h"

#include "services/admob_manager.h"
#include "services/app_event_manager.h"
#include "ui/ui_manager.h"

void SceneSyncRhythm::SetCurrencyLayer() {
    UIManager::Instance().HideCurrencyLayer();
}

void SceneSyncRhythm::OnSceneShow() {
    SetCurrencyLayer();
    AdMobManager::Instance().HideBannerAd();
    AppEventManager::Instance().SendAppEventInitialLaunchFunnel(
        AppEventManager::InitialLaunchFunnelSteps::_04SyncRhythmEnter);
}
