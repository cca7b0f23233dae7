#pragma once

#include "popups/popup.h"

// Free jewels for a rewarded video, as often as the player likes; the jewel counter shows above.
class PopupShop : public Popup {
public:
    static constexpr int kRewardJewels = 20;

    void SetCurrencyLayer() override;
    void OnPopupShow() override;
    void ShowRewardAd();
    void RewardAdCallback();
};
