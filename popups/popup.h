#pragma once
// Base of every dialog. Popups are made from templates, kept on the popup manager's stack, and
// reused: a reused popup keeps the values of its last opening except what its set-up resets.

#include <functional>

#include "platform/math.h"
#include "platform/motion/tween.h"
#include "platform/object.h"
#include "popups/popup_type.h"

class Popup : public platform::Component {
public:
    PopupType type = PopupType::PopupNone;
    std::function<void()> closeEvent;
    bool isTweening = true;
    bool useBackBlockClose = true;
    platform::Color colorBackBlock{0, 0, 0, 0.78431f};
    bool isPlayOpenSound = true;
    bool isPlayCloseSound = true;
    bool canOverlapPopup = false;
    bool canBackButtonClose = true;

    virtual void SetCurrencyLayer() {}
    virtual void OnPopupShow() { SetCurrencyLayer(); }
    // The popup's own close logic: every close by button, back key or back block runs it.
    virtual void OnPopupClose();
    virtual void PlayOpenSound();
    virtual void PlayCloseSound();

    void PlayOpenAnimation();

protected:
    virtual void OnOpenAnimationStart() {}
    virtual void OnOpenAnimationEnd() {}
    virtual platform::TweenHandle OpenAnitaion();

    platform::TweenHandle openTween;
    platform::Vec3 openRestScale = platform::Vec3::one();
};
