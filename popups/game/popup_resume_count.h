#pragma once
// Three seconds of warning before a paused game goes on; the count holds while another popup
// covers it.

#include "platform/sequence.h"
#include "platform/ui/graphics.h"
#include "popups/popup.h"

class PopupResumeCount : public Popup {
public:
    static constexpr int resumeCount = 3; // seconds

    platform::Handle<platform::Text> textResumeCount;

    void OnPopupShow() override;
    // Called right after the popup is opened.
    void StartResumeCount();

private:
    void ShowCount();
    platform::Sequence ReviveCount();

    // As in the game-over popup: a count hidden under another popup goes on when shown again.
    int remainCount = resumeCount;
    bool isCounting = false;
    platform::SequenceHandle countdown;
};
