/*
 * Fills a locked row's badge: the picture follows the unlock type, and the text is the bare price
 * for jewels or progress towards it otherwise.
 */
#include "lobby/lock_ui.h"

#include <cstdio>

#include "lobby/label_text.h"

void LockUI::SetUnlockUI(UnlockType unlock, int price, int collected) {
    platform::Image* image = imageType.get();
    platform::Text* text = textPrice.get();
    const std::string& sprite = unlock == UnlockType::Jewel ? spriteJewel : spriteAds;
    if (image && image->sprite() != sprite) image->set_sprite(sprite);
    if (!text) return;
    if (unlock == UnlockType::Jewel) {
        SetLabelNumber(*text, price);
        return;
    }
    // With 2 of 5 collected this reads "2 / 5".
    char progress[32];
    int length = std::snprintf(progress, sizeof progress, "%d / %d", collected, price);
    SetLabelText(*text, std::string_view(progress, static_cast<std::size_t>(length)));
}
