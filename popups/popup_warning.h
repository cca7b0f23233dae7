#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/preferences.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"
#include "popups/popup.h"

enum class WarningMessageType : std::int32_t {
    Not_Enough_Jewel = 0,
    Ads_Not_Loaded = 1,
    Fail_Download_Music = 2,
    // A song whose chart is broken cannot be played.
    Chart_Not_Playable = 3,
    // The player record cannot be written; the text gives the reason (see SetData).
    Fail_Save_Progress = 4,
    // The stored progress could not be read in full; the text says what was used instead.
    Fail_Read_Progress = 5,
    // Another running copy of the game holds the data folder: this one does not save.
    Data_Folder_In_Use = 6,
    // Music arrived but could not be written to the device; the text gives the reason.
    Fail_Store_Music = 7,
    // A song from outside (a dropped folder or file) could not be imported; the text gives the
    // importer's reason (see SetDataWithText).
    Fail_Import_Song = 8,
};

// A message and a close button; it has no action of its own.
class PopupWarning : public Popup {
public:
    std::array<std::string, 9> warningMessage{
        "Popup_Warning_Not_Enough_Jewel",    "Popup_Warning_Ads_Not_Loaded",
        "Popup_Warning_Fail_Download_Music", "Popup_Warning_Chart_Not_Playable",
        "Popup_Warning_Fail_Save_Progress",  "Popup_Warning_Fail_Read_Progress",
        "Popup_Warning_Data_Folder_In_Use",  "Popup_Warning_Fail_Store_Music",
        "Popup_Warning_Fail_Import_Song"};
    platform::Handle<platform::Text> textWarning;
    // Shown with a shortage of jewels only: takes the player to the shop's free jewels.
    platform::Handle<platform::Button> buttonShop;

    void SetData(WarningMessageType warningType);
    // A message with a "{0}" in its text, filled with the text of `reasonKey`.
    void SetData(WarningMessageType warningType, const std::string& reasonKey);
    // The same, filled with `reason` itself (a message from outside the texts, as it is).
    void SetDataWithText(WarningMessageType warningType, const std::string& reason);
    // Not_Enough_Jewel with the jewels still missing, and the way to the shop.
    void SetNotEnoughJewel(int missing);
    // The shop button: this warning closes and the shop opens.
    void GoToShop();
};

// The text key of why something could not be written to the device, for the "{0}" of
// Fail_Save_Progress and Fail_Store_Music.
const char* SaveProblemReasonKey(platform::SaveProblem problem);

// Opens the warning popup with `warningType`; the usual way every Part reports a failure the
// player must know of.
PopupWarning* OpenWarning(WarningMessageType warningType);
PopupWarning* OpenWarning(WarningMessageType warningType, const std::string& reasonKey);
PopupWarning* OpenWarningWithText(WarningMessageType warningType, const std::string& reason);
// The warning for a purchase `missing` jewels short.
PopupWarning* OpenNotEnoughJewel(int missing);
