#pragma once
// Screen adaptation. The interface is laid out for 720 x 1280 canvas units; a canvas matches
// the reference width, or the reference height on a screen relatively wider than the
// reference, so the whole reference area always stays visible.

#include "platform/event.h"
#include "platform/math.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "ui/ui_manager.h"

// 1 (match height) when the screen is relatively wider than the reference, else 0 (width).
float MatchForScreen(platform::ScreenSize screen, platform::Vec2 reference);

class DynamicCanvasScaler : public platform::Component {
public:
    bool isDynamicScale = true;
    platform::Handle<platform::CanvasScaler> scaler;
    platform::Handle<platform::RectTransform> RT;

    platform::Vec2 ScreenToCansvasPos(platform::Vec2 screenPos) const;
    platform::Vec2 ViewPortToCansvasPos(platform::Vec2 viewportPos) const;
    void SetResolution(ScreenOrientation orientation);

protected:
    void awake() override;
    void on_destroy() override { m_orientation.reset(); }

private:
    platform::Event<ScreenOrientation>::Subscription m_orientation;
};

class TitleScaler : public platform::Component {
public:
    platform::Handle<platform::CanvasScaler> scaler;

protected:
    void awake() override { scaler = get_component<platform::CanvasScaler>(); }
    void start() override;
};

// Moves a panel's bottom edge up by the banner's height, once, so the banner hides nothing.
class BannerScreenPanel : public platform::Component {
public:
    platform::Handle<DynamicCanvasScaler> canvsScaler;

protected:
    void awake() override;
};

// Notch screens get no special layout: these only record the original values.
class SupportNotchScreenAnchoredPosition : public platform::Component {
public:
    ScreenOrientation SupportOrientation = ScreenOrientation::Portrait;
    platform::Vec2 xPosition;
    platform::Vec2 yPosition;
    platform::Vec2 orgAnchoredPosition;
    bool isNotchScreen = false;
    bool isPortraitView = true;

    static bool IsNotchScreen() { return false; }

protected:
    void start() override;
};

class SupportNotchScreenCanvasScaler : public platform::Component {
public:
    ScreenOrientation SupportOrientation = ScreenOrientation::Portrait;
    float matchWidthOrHeight = 0;
    float orgMathWidthOrHeight = 0;
    bool isNotchScreen = false;
    bool isPortraitView = true;

protected:
    void start() override;
};
