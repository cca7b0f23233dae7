/*
 * Compares the screen's width and height on each fixed step and emits an event when its shape
 * turns. It also switches the jewel counter's layer on or off, above or below the popups, reaching
 * the layer's root through the jewel camera's parent.
 */
#include "ui/ui_manager.h"

#include "platform/engine.h"
#include "popups/popup_manager.h"
#include "ui/jewel_text.h"

bool UIManager::IsNotchScreen() const {
    platform::ScreenSize screen = engine().device().screen_size();
    return screen.width == 1125 && screen.height == 2436;
}

void UIManager::fixed_update() {
    // Without subscribers the stored orientation is not updated, so a turn made meanwhile is
    // emitted once someone subscribes.
    if (eventOrientation.subscriber_count() == 0) return;
    platform::ScreenSize screen = engine().device().screen_size();
    if (screen.width > screen.height) {
        if (CurrentOrientationLandscapeOrPortrait != ScreenOrientation::LandscapeLeft) {
            // Stored before emitting, so a subscriber reading the field sees the new value and the
            // next step does not emit again.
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
    // Without the camera the canvas keeps its sort order too, so the two never move apart here.
    if (!camera) return;
    if (platform::Object* layer = camera->object().parent()) layer->set_active(true);
    camera->depth = isOverLayer ? kOverLayerDepth : kUnderLayerDepth;
    if (platform::Canvas* canvas = jewelCanvas.get())
        canvas->set_sort_order(isOverLayer ? kOverLayerSortOrder : kUnderLayerSortOrder);
}

void UIManager::HideCurrencyLayer() {
    platform::Camera* camera = jewelCamera.get();
    if (!camera) return;
    if (platform::Object* layer = camera->object().parent()) layer->set_active(false);
}

void UIManager::SetJewelText(int jewel) {
    if (JewelText* counter = jewelText.get()) counter->SetJewelText(jewel);
    if (platform::ParticleEffect* sparkle = jewelEffect.get()) sparkle->play();
}

int UIManager::GetJewelTextInt() const {
    const JewelText* counter = jewelText.get();
    return counter ? counter->GetJewelTextInt() : 0;
}

platform::Vec2 UIManager::GetJewelTargetViewportPos() const {
    const platform::Camera* camera = jewelCamera.get();
    const platform::RectTransform* target = jewelTarget.get();
    // Falls back to the middle of the viewport, whose coordinates run from 0 to 1.
    if (!camera || !target) return {0.5f, 0.5f};
    return camera->world_to_viewport(target->object().position()).xy();
}

void UIManager::OpenPopupShop() {
    PopupManager& popups = PopupManager::Instance();
    if (popups.GetCurrentPopupType() == PopupType::PopupShop) return;
    popups.Open(PopupType::PopupShop, nullptr);
}
