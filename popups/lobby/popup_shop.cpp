#include "popups/lobby/popup_shop.h"

#include "player/player_data_manager.h"
#include "services/admob_manager.h"
#include "ui/ui_manager.h"

void PopupShop::SetCurrencyLayer() {
    UIManager::Instance().SetCurrencyLayer(true);
}

void PopupShop::OnPopupShow() {
    SetCurrencyLayer();
}

void PopupShop::ShowRewardAd() {
    // Popups are pooled, never destroyed: the handle holds even if the shop has been closed by
    // the time the reward comes, and the player still gets it.
    platform::Handle<PopupShop> self(this);
    AdMobManager::Instance().ShowRewardAd([self] {
        if (PopupShop* shop = self.get()) shop->RewardAdCallback();
    });
}

void PopupShop::RewardAdCallback() {
    PlayerDataManager::Instance().GainJewel(kRewardJewels, {0.5f, 0.5f}, 0);
}
