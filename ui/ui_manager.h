#pragma once
// The screen and currency side of the interface: watches the screen's shape and tells the
// canvases when it turns, and shows or hides the jewel counter's layer.

#include "app/mono_singleton.h"
#include "platform/camera.h"
#include "platform/event.h"
#include "platform/math.h"

enum class ScreenOrientation { Portrait, LandscapeLeft };

class UIManager : public MonoSingleton<UIManager> {
public:
    ScreenOrientation CurrentOrientationLandscapeOrPortrait = ScreenOrientation::Portrait;
    platform::Vec2 referenceResolution{720, 1280};
    platform::Event<ScreenOrientation> eventOrientation;

    platform::Handle<platform::Camera> jewelCamera;

    bool IsNotchScreen() const;

    // The currency layer: shown above the popups when `isOverLayer`, else below them.
    void SetCurrencyLayer(bool isOverLayer);
    void HideCurrencyLayer();

protected:
    void fixed_update() override;
};
