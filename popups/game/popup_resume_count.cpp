/*
 * Counts down in whole seconds, then closes itself and resumes the game. The remaining count lives
 * outside the sequence, so OnPopupShow can start a new sequence that carries on from it.
 */
#include "popups/game/popup_resume_count.h"

#include <string>

#include "gameplay/game_manager.h"
#include "popups/popup_manager.h"

void PopupResumeCount::OnPopupShow() {
    Popup::OnPopupShow();
    if (isCounting && !countdown.running()) countdown = start_sequence(ReviveCount());
}

void PopupResumeCount::StartResumeCount() {
    countdown.stop();
    remainCount = resumeCount;
    isCounting = true;
    countdown = start_sequence(ReviveCount());
}

void PopupResumeCount::ShowCount() {
    if (platform::Text* text = textResumeCount.get()) text->set_text(std::to_string(remainCount));
}

platform::Sequence PopupResumeCount::ReviveCount() {
    ShowCount();
    while (remainCount > 0) {
        co_await platform::Seconds(1);
        // A second that ends with another popup on top is not counted; the loop simply waits for
        // the next.
        if (PopupManager::Instance().GetCurrentPopup() != this) continue;
        --remainCount;
        ShowCount();
    }
    isCounting = false;
    OnPopupClose();
    GameManager::Instance().ResumeGame();
}
