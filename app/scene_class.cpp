#include "app/scene_class.h"

#include "app/scene_control_manager.h"
#include "platform/engine.h"
#include "popups/popup.h"
#include "popups/popup_manager.h"

void SceneClass::awake() {
    SceneControlManager& manager = SceneControlManager::Instance();
    manager.currentScene = this;
    manager.currentSceneType = sceneType;
}

void SceneClass::update() {
    if (!engine().input().back_key_down()) return;
    PopupManager& popups = PopupManager::Instance();
    if (popups.GetCurrentPopupType() != PopupType::PopupNone) {
        Popup* top = popups.GetCurrentPopup();
        // A popup that refuses the back key swallows it: the scene's action does not run.
        if (top && top->canBackButtonClose) top->OnPopupClose();
        return;
    }
    OnPressEscapeButton();
}
