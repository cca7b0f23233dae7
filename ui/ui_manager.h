#pragma once
// The screen and currency side of the interface: watches the screen's shape and tells the
// canvases when it turns; shows or hides the jewel counter's layer, above or below the popups,
// and keeps the counter.

#include "app/mono_singleton.h"
#include "platform/camera.h"
#include "platform/event.h"
#include "platform/math.h"
#include "platform/motion/particle_effect.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

class JewelText;

enum class ScreenOrientation { Portrait, LandscapeLeft };

class UIManager : public MonoSingleton<UIManager> {
public:
    // Canvases draw by sort order, so the layer's canvas moves with the camera's depth:
    // above the popup canvas or below it.
    static constexpr float kOverLayerDepth = 11;
    static constexpr float kUnderLayerDepth = 1;
    static constexpr int kOverLayerSortOrder = 31;
    static constexpr int kUnderLayerSortOrder = 20;

    ScreenOrientation CurrentOrientationLandscapeOrPortrait = ScreenOrientation::Portrait;
    platform::Vec2 referenceResolution{720, 1280};
    platform::Event<ScreenOrientation> eventOrientation;

    // Draws the currency layer; its parent object is the layer's root.
    platform::Handle<platform::Camera> jewelCamera;
    platform::Handle<platform::Canvas> jewelCanvas;
    platform::Handle<JewelText> jewelText;
    platform::Handle<platform::RectTransform> jewelTarget;
    platform::Handle<platform::ParticleEffect> jewelEffect;

    bool IsNotchScreen() const;

    // The currency layer: shown above the popups when `isOverLayer`, else below them.
    void SetCurrencyLayer(bool isOverLayer);
    void HideCurrencyLayer();

    // Sets the counter and plays its sparkle.
    void SetJewelText(int jewel);
    int GetJewelTextInt() const;
    // Where flying jewels land, in viewport coordinates of the jewel camera.
    platform::Vec2 GetJewelTargetViewportPos() const;
    // Opens the shop unless it is already the top popup.
    void OpenPopupShop();

protected:
    void fixed_update() override;
};
