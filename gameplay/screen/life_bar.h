#pragma once
// The life gauge: a main bar that follows the life quickly and a sub bar that trails behind it.

#include "platform/motion/animator.h"
#include "platform/object.h"
#include "platform/ui/controls.h"

class LifeBar : public platform::Component {
public:
    static constexpr float mainSliderSpeed = 10;
    static constexpr float subSliderSpeed = 2;

    platform::Handle<platform::Animator> anim; // the bar's own loss flash, taken on creation
    platform::Handle<platform::Slider> mainSlider;
    platform::Handle<platform::Slider> subSlider;
    platform::Handle<platform::Animator> missEffect;
    float goalLife = 0;

    void SetLife(float life);

protected:
    void awake() override;
    void update() override;
};
