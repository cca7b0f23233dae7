#pragma once
// Game over: a revive for jewels or a rewarded video, and a five-second countdown to the
// result that holds still while another popup covers it.

#include "platform/motion/animator.h"
#include "platform/sequence.h"
#include "platform/ui/graphics.h"
#include "popups/popup.h"

class PopupGameOver : public Popup {
public:
    static constexpr int reviveCount = 5; // seconds to the result

    int reviveJewelPrice = 10;
    platform::Handle<platform::Text> textReviveCount;
    platform::Handle<platform::Text> textPriceJewel;
    platform::Handle<platform::Animator> animationCount;

    void SetCurrencyLayer() override;
    void OnPopupShow() override;

    // Called right after the popup is opened.
    void StartReviveCount();
    void ReviveGameByJewel();
    void ReviveGameByAds();
    void GoToGameResult();

    // The price of a revive after `gameOverCount` game overs in this game: 20, 30, 40, then 50.
    static int RevivePrice(int gameOverCount);
    // The game's own score display, hidden while the jewel counter stands above the game's
    // popups: the counter would cover it, and the result shows the score itself.
    static void ShowGameScore(bool shown);

private:
    void ReviveGame();
    void ShowCount();
    platform::Sequence ReviveCount();

    // The count survives the popup being hidden under a popup that does not overlap (which
    // ends the sequence): showing it again goes on from the same value.
    int remainCount = reviveCount;
    bool isCounting = false;
    platform::SequenceHandle countdown;
};
