#include "popups/game/popup_game_over.h"

#include <algorithm>
#include <string>

#include "gameplay/game_manager.h"
#include "gameplay/screen/score_panel.h"
#include "player/player_data_manager.h"
#include "popups/popup_manager.h"
#include "popups/popup_warning.h"
#include "services/admob_manager.h"
#include "ui/ui_manager.h"

// Starts at 10 jewels and rises by 10 per game over up to a cap: a count of 0 gives 10, 2 gives
// 30, and 4 or more gives 50.
int PopupGameOver::RevivePrice(int gameOverCount) {
    return std::min(4, gameOverCount) * 10 + 10;
}

void PopupGameOver::ShowGameScore(bool shown) {
    if (ScorePanel* score = GameManager::Instance().scorepanel.get();
        score && score->object().active_self() != shown)
        score->object().set_active(shown);
}

void PopupGameOver::SetCurrencyLayer() {
    UIManager::Instance().SetCurrencyLayer(true);
}

void PopupGameOver::OnPopupShow() {
    SetCurrencyLayer();
    ShowGameScore(false);
    reviveJewelPrice = RevivePrice(GameManager::Instance().gameOverCount);
    if (platform::Text* text = textPriceJewel.get())
        text->set_text(std::to_string(reviveJewelPrice));
    if (isCounting && !countdown.running()) countdown = start_sequence(ReviveCount());
}

void PopupGameOver::StartReviveCount() {
    // The old sequence stops first, since two running at once would both lower remainCount.
    countdown.stop();
    remainCount = reviveCount;
    isCounting = true;
    countdown = start_sequence(ReviveCount());
}

void PopupGameOver::ShowCount() {
    if (platform::Text* text = textReviveCount.get())
        text->set_text(std::to_string(remainCount) + "s");
}

platform::Sequence PopupGameOver::ReviveCount() {
    ShowCount();
    while (remainCount > 0) {
        co_await platform::Seconds(1);
        // The count holds while another popup (a warning) lies on top, and while a revive
        // video plays, whether or not the platform pauses the game for it.
        if (PopupManager::Instance().GetCurrentPopup() != this) continue;
        if (AdMobManager::Instance().isShowingRewardAd) continue;
        --remainCount;
        ShowCount();
        if (platform::Animator* animation = animationCount.get()) (void)animation->play_default();
    }
    GoToGameResult();
}

void PopupGameOver::ReviveGameByJewel() {
    PlayerDataManager& player = PlayerDataManager::Instance();
    if (player.GetJewel() < reviveJewelPrice) {
        OpenNotEnoughJewel(reviveJewelPrice - player.GetJewel());
        return;
    }
    player.UseJewel(reviveJewelPrice);
    ReviveGame();
}

void PopupGameOver::ReviveGameByAds() {
    platform::Handle<PopupGameOver> self(this);
    AdMobManager::Instance().ShowRewardAd([self] {
        // The reward arrives a frame later; by then the countdown may have taken the player
        // to the result, and a closed popup revives nothing.
        if (PopupGameOver* popup = self.get(); PopupManager::Instance().IsPopupOpen(popup))
            popup->ReviveGame();
    });
}

void PopupGameOver::ReviveGame() {
    isCounting = false;
    // A video's reward comes a frame after it closes, when a warning may have opened on top:
    // closing only the top popup would leave this one, and its countdown, under the revived game.
    PopupManager& popups = PopupManager::Instance();
    while (popups.IsPopupOpen(this) && popups.GetCurrentPopup() != this)
        popups.Close();
    OnPopupClose();
    ShowGameScore(true);
    GameManager::Instance().ReviveGame();
}

void PopupGameOver::GoToGameResult() {
    isCounting = false;
    OnPopupClose();
    GameManager::Instance().ShowGameResult();
}
