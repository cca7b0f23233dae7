#pragma once

#include <algorithm>

#include "popups/popup_manager.h"

// True while `popup` is on the stack. A reward that arrives a frame after its ad is only
// granted to a popup that is still open.
inline bool IsPopupOpen(const Popup* popup) {
    const auto& stack = PopupManager::Instance().openedPopupList;
    return popup && std::any_of(stack.begin(), stack.end(),
                                [popup](const auto& open) { return open.get() == popup; });
}
