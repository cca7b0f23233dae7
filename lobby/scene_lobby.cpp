#include "lobby/scene_lobby.h"

#include "platform/engine.h"
#include "ui/ui_manager.h"

void SceneLobby::SetCurrencyLayer() { UIManager::Instance().SetCurrencyLayer(false); }

void SceneLobby::OnPressEscapeButton() { engine().quit(); }
