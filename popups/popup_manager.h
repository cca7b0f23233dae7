#pragma once
// The popup stack. Opening pushes, closing always removes the top; the back block sits right
// beneath the top popup and takes its colour.

#include <functional>
#include <vector>

#include "app/mono_singleton.h"
#include "platform/camera.h"
#include "platform/scene.h"
#include "popups/popup.h"

class DynamicCanvasScaler;

class PopupManager : public MonoSingleton<PopupManager> {
public:
    std::vector<platform::Handle<Popup>> openedPopupList; // top = back
    platform::TemplateRef popupListPrefab = nullptr;
    platform::Handle<DynamicCanvasScaler> canvasScaler;
    platform::Handle<platform::Object> popupParent;
    platform::Handle<platform::Object> backBlockPanel;
    platform::Handle<platform::Camera> popupCamera;

    // Opens a new popup of `type` on top and returns it for its set-up; none (and a message
    // on stderr) for a type without a registered template.
    Popup* Open(PopupType type, std::function<void()> closeEvent);
    // Closes the top popup without its own close logic or close event.
    void Close();
    void CloseAllPopup();
    void CloseByBackBlock();
    Popup* GetCurrentPopup() const;
    PopupType GetCurrentPopupType() const;
    // True while `popup` is on the stack. A reward that arrives a frame after its ad is only
    // granted to a popup that is still open.
    bool IsPopupOpen(const Popup* popup) const;
    platform::Vec2 GetViewPortPos(const platform::Object& obj) const;
    DynamicCanvasScaler* GetCanvasScaler() const { return canvasScaler.get(); }
    void SetBackBlockBlur();

protected:
    void awake() override;

private:
    void RestoreSceneCurrencyLayer();
};
