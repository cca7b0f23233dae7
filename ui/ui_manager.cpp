#include "ui/ui_manager.h"

#include "platform/engine.h"

bool UIManager::IsNotchScreen() const {
    platform::ScreenSize screen = engine().device().screen_size();
    return screen.width == 1125 && screen.height == 2436;
}

void UIManager::fixed_update() {
    if (eventOrientation.subscriber_count() == 0) return;
    platform::ScreenSize screen = engine().device().screen_size();
    if (screen.width > screen.height) {
        if (CurrentOrientationLandscapeOrPortrait != ScreenOrientation::LandscapeLeft) {
            CurrentOrientationLandscapeOrPortrait = ScreenOrientation::LandscapeLeft;
            eventOrientation.emit(ScreenOrientation::LandscapeLeft);
        }
    } else if (CurrentOrientationLandscapeOrPortrait != ScreenOrientation::Portrait) {
        CurrentOrientationLandscapeOrPortrait = ScreenOrientation::Portrait;
        eventOrientation.emit(ScreenOrientation::Portrait);
    }
}

void UIManager::SetCurrencyLayer(bool isOverLayer) {
    platform::Camera* camera = jewelCamera.get();
    if (!camera) return;
    if (platform::Object* layer = camera->object().parent()) layer->set_active(true);
    camera->depth = isOverLayer ? 11.0f : 1.0f;
}

void UIManager::HideCurrencyLayer() {
    platform::Camera* camera = jewelCamera.get();
    if (!camera) return;
    if (platform::Object* layer = camera->object().parent()) layer->set_active(false);
}
