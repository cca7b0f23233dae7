/*
 * Shows a jewel number as plain digits in a text component and reads it back by parsing that text,
 * keeping no separate copy.
 */
#include "ui/jewel_text.h"

#include <charconv>
#include <string>

void JewelText::awake() {
    textJewel = get_component<platform::Text>();
}

void JewelText::start() {
    PlayerDataManager& player = PlayerDataManager::Instance();
    SetJewelText(player.GetJewel());
    if (isAutoJewelText) {
        platform::Handle<JewelText> self(this);
        // The handle is resolved per event, so a label that is gone is skipped.
        jewelChange = player.jewelChangeEvent.subscribe([self](int jewel) {
            if (JewelText* text = self.get()) text->SetJewelText(jewel);
        });
    }
}

void JewelText::on_destroy() {
    jewelChange.reset();
}

void JewelText::SetJewelText(int jewel) {
    if (platform::Text* text = textJewel.get()) text->set_text(std::to_string(jewel));
}

int JewelText::GetJewelTextInt() const {
    const platform::Text* text = textJewel.get();
    if (!text) return 0;
    const std::string& shown = text->text();
    int value = 0;
    auto [end, error] = std::from_chars(shown.data(), shown.data() + shown.size(), value);
    // The whole text must parse: "120" gives 120, but "120x" stops early and gives 0.
    return error == std::errc() && end == shown.data() + shown.size() ? value : 0;
}
