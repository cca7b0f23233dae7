/*
 * SetLife only stores the life as a goal; update() then moves both sliders towards it, each at its
 * own speed.
 */
#include "gameplay/screen/life_bar.h"

#include <algorithm>

#include "platform/engine.h"

namespace {

float Lerp(float from, float to, float weight) {
    return from + (to - from) * std::clamp(weight, 0.0f, 1.0f);
}

} // namespace

void LifeBar::awake() {
    anim = get_component<platform::Animator>();
}

void LifeBar::SetLife(float life) {
    if (platform::Animator* effect = missEffect.get()) {
        effect->object().set_active(true);
        (void)effect->play_default();
    }
    // Compares with the old goal, so it must run before goalLife is overwritten.
    if (life < goalLife)
        if (platform::Animator* flash = anim.get()) (void)flash->play_default();
    goalLife = life;
}

void LifeBar::update() {
    float dt = engine().time().delta_time();
    // At 0.02 seconds a frame the main bar closes 0.2 of its gap, the sub bar 0.04.
    if (platform::Slider* main = mainSlider.get())
        main->set_value(Lerp(main->value(), goalLife, dt * mainSliderSpeed), platform::Notify::No);
    if (platform::Slider* sub = subSlider.get())
        sub->set_value(Lerp(sub->value(), goalLife, dt * subSliderSpeed), platform::Notify::No);
}
