/*
 * Shows a song's price and the balance it would leave, and runs the caller's unlock only on
 * Confirm.
 */
#include "popups/lobby/popup_unlock_song.h"

#include "localisation/localizing_string_manager.h"
#include "ui/ui_manager.h"

void PopupUnlockSong::SetCurrencyLayer() {
    UIManager::Instance().SetCurrencyLayer(true);
}

void PopupUnlockSong::SetData(const std::string& songTitle, int price, int balance,
                              std::function<void()> onConfirm) {
    confirmEvent = std::move(onConfirm);
    if (platform::Text* title = textSongTitle.get()) title->set_text(songTitle);
    if (platform::Text* text = textPrice.get()) text->set_text(std::to_string(price));
    // Shows what would be left: a balance of 100 and a price of 30 give 70.
    if (platform::Text* text = textBalance.get())
        LocalizingStringManager::Instance().SetLangValueParam(
            *text, "Popup_UnlockSong_Balance", std::to_string(balance - price), false);
}

void PopupUnlockSong::Confirm() {
    // Taken first: closing may reuse this popup before the unlock runs.
    std::function<void()> confirm = std::move(confirmEvent);
    // A moved-from std::function may still hold something, so it is emptied explicitly.
    confirmEvent = nullptr;
    OnPopupClose();
    if (confirm) confirm();
}
