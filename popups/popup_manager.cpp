/*
 * Keeps the open popups as a stack and moves them between it and the object pool. Open takes an
 * object from the generator, pushes it, places the back block and then shows it; Close pops the
 * top, shows the one beneath again and gives the object back. A popup's own OnPopupClose calls
 * Close and then runs its close event, so calling Close directly skips that event. Both restore
 * the scene's currency layer before showing a popup, which may then set its own.
 */
#include "popups/popup_manager.h"

#include <algorithm>
#include <cstdio>

#include "app/object_generator.h"
#include "app/scene_control_manager.h"
#include "platform/engine.h"
#include "platform/ui/rect_transform.h"
#include "popups/back_blocking.h"
#include "popups/popup_list.h"

using platform::Object;

void PopupManager::awake() {
    MonoSingleton<PopupManager>::awake();
    ObjectGenerator::Instance().GenerateObject(popupListPrefab, &object());
}

void PopupManager::RestoreSceneCurrencyLayer() {
    if (!SceneControlManager::HasInstance()) return;
    if (SceneClass* scene = SceneControlManager::Instance().currentScene.get())
        scene->SetCurrencyLayer();
}

Popup* PopupManager::Open(PopupType type, std::function<void()> closeEvent) {
    RestoreSceneCurrencyLayer();
    platform::TemplateRef popupTemplate = PopupList::Instance().GetPopup(type);
    Object* made = ObjectGenerator::Instance().GenerateObject(popupTemplate, popupParent.get());
    Popup* popup = made ? made->get_component<Popup>() : nullptr;
    if (!popup) {
        std::fprintf(stderr, "tapline: no popup template is registered for %s\n",
                     PopupTypeName(type).c_str());
        // An object without a Popup goes back to the generator; the close event is dropped without
        // being run.
        if (made) ObjectGenerator::Instance().UnActiveObject(*made);
        return nullptr;
    }
    popup->type = type;
    popup->closeEvent = std::move(closeEvent);
    if (popup->isPlayOpenSound) popup->PlayOpenSound();
    auto* rect = made->get_component<platform::RectTransform>();
    auto* templateRect = popupTemplate->prototype().get_component<platform::RectTransform>();
    if (rect && templateRect) {
        rect->set_size_delta(templateRect->size_delta());
        // A reused popup came back from the pool keeping its world position, which put it
        // elsewhere than a new copy; every opening sits where the template places it.
        rect->set_anchored_position(templateRect->anchored_position());
    }
    // Only the popup directly beneath is hidden; a new one that may overlap leaves it visible.
    if (!popup->canOverlapPopup && !openedPopupList.empty())
        if (Popup* below = openedPopupList.back().get()) below->object().set_active(false);
    // Pushed before the back block is set, since SetBackBlockBlur reads the top of the stack.
    openedPopupList.push_back(platform::Handle<Popup>(popup));
    engine().trace("popup_open", {{"type", PopupTypeName(type)}});
    SetBackBlockBlur();
    popup->OnPopupShow();
    popup->PlayOpenAnimation();
    return popup;
}

void PopupManager::Close() {
    if (openedPopupList.empty()) return;
    RestoreSceneCurrencyLayer();
    Popup* closed = openedPopupList.back().get();
    openedPopupList.pop_back();
    if (!closed) { // its object went away without closing; nothing left to put back
        SetBackBlockBlur();
        return;
    }
    engine().trace("popup_close", {{"type", PopupTypeName(closed->type)}});
    if (closed->isPlayCloseSound) closed->PlayCloseSound();
    if (!openedPopupList.empty()) {
        if (Popup* top = openedPopupList.back().get()) {
            // Mirrors Open: only a popup that hid the one beneath has to bring it back.
            // OnPopupShow runs either way, so the uncovered popup can set its currency layer
            // again.
            if (!closed->canOverlapPopup) {
                top->object().set_active(true);
                top->PlayOpenAnimation();
            }
            top->OnPopupShow();
        }
    }
    ObjectGenerator::Instance().UnActiveObject(closed->object());
    SetBackBlockBlur();
}

// Each Close removes one entry, even one whose object is gone. No close events run, though popups
// uncovered on the way still get their OnPopupShow.
void PopupManager::CloseAllPopup() {
    while (!openedPopupList.empty())
        Close();
}

void PopupManager::CloseByBackBlock() {
    Popup* top = GetCurrentPopup();
    if (top && top->useBackBlockClose) top->OnPopupClose();
}

Popup* PopupManager::GetCurrentPopup() const {
    return openedPopupList.empty() ? nullptr : openedPopupList.back().get();
}

bool PopupManager::IsPopupOpen(const Popup* popup) const {
    return popup && std::any_of(openedPopupList.begin(), openedPopupList.end(),
                                [popup](const auto& open) { return open.get() == popup; });
}

PopupType PopupManager::GetCurrentPopupType() const {
    Popup* top = GetCurrentPopup();
    return top ? top->type : PopupType::PopupNone;
}

platform::Vec2 PopupManager::GetViewPortPos(const Object& obj) const {
    platform::Camera* camera = popupCamera.get();
    // Without a camera the centre of the screen is given.
    if (!camera) return {0.5f, 0.5f};
    return camera->world_to_viewport(obj.position()).xy();
}

void PopupManager::SetBackBlockBlur() {
    Object* panel = backBlockPanel.get();
    if (!panel) return;
    if (openedPopupList.empty()) {
        panel->set_active(false);
        return;
    }
    panel->set_active(true);
    // Counts the popups below the top one: with three open the index is 2.
    panel->set_sibling_index(openedPopupList.size() - 1);
    if (Popup* top = GetCurrentPopup()) BackBlocking::Instance().SetBackBlock(*top);
}
