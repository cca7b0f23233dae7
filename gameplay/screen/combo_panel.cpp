/*
 * Shows the combo count and replays the panel's animation on each positive value; start() sets 0,
 * so the panel begins hidden.
 */
#include "gameplay/screen/combo_panel.h"

#include <string>

void ComboPanel::awake() {
    anim = get_component<platform::Animator>();
}

void ComboPanel::start() {
    SetCombo(0);
}

void ComboPanel::SetCombo(int combo) {
    if (combo <= 0) {
        object().set_active(false);
        return;
    }
    object().set_active(true);
    if (platform::Animator* animator = anim.get()) (void)animator->play_default();
    if (platform::Text* text = textComboCount.get()) text->set_text(std::to_string(combo));
}
