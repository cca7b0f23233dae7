#pragma once

#include <functional>
#include <string>

#include "platform/ui/graphics.h"
#include "popups/popup.h"

// Asks before jewels are spent on a song: the song, its price and the balance after. Only the
// confirm button spends; every other way out (close, back key, back block) spends nothing.
class PopupUnlockSong : public Popup {
public:
    platform::Handle<platform::Text> textSongTitle;
    platform::Handle<platform::Text> textPrice;
    platform::Handle<platform::Text> textBalance;

    void SetCurrencyLayer() override;
    void SetData(const std::string& songTitle, int price, int balance,
                 std::function<void()> onConfirm);
    // The confirm button: closes the popup, then runs the unlock it was opened for.
    void Confirm();

private:
    std::function<void()> confirmEvent;
};
