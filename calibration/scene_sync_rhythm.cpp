#include "calibration/scene_sync_rhythm.h"

#include "ui/ui_manager.h"

void SceneSyncRhythm::SetCurrencyLayer() { UIManager::Instance().HideCurrencyLayer(); }
