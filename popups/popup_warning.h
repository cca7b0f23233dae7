#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/ui/graphics.h"
#include "popups/popup.h"

enum class WarningMessageType : std::int32_t {
    Not_Enough_Jewel = 0,
    Ads_Not_Loaded = 1,
    Fail_Download_Music = 2,
    // A song whose chart is broken cannot be played.
    Chart_Not_Playable = 3,
};

// A message and a close button; it has no action of its own.
class PopupWarning : public Popup {
public:
    std::array<std::string, 4> warningMessage{
        "Popup_Warning_Not_Enough_Jewel", "Popup_Warning_Ads_Not_Loaded",
        "Popup_Warning_Fail_Download_Music", "Popup_Warning_Chart_Not_Playable"};
    platform::Handle<platform::Text> textWarning;

    void SetData(WarningMessageType warningType);
};

// Opens the warning popup with `warningType`; the usual way every Part reports a failure the
// player must know of.
PopupWarning* OpenWarning(WarningMessageType warningType);
