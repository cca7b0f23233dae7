#pragma once
// The combo counter: hidden while the combo is 0, pulsing on every new combo value.

#include "platform/motion/animator.h"
#include "platform/object.h"
#include "platform/ui/graphics.h"

class ComboPanel : public platform::Component {
public:
    platform::Handle<platform::Animator> anim; // the panel's own, taken on creation
    platform::Handle<platform::Text> textComboCount;

    void SetCombo(int combo);

protected:
    void awake() override;
    void start() override;
};
