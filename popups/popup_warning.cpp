#include "popups/popup_warning.h"

#include "localisation/localizing_string_manager.h"
#include "popups/popup_manager.h"

void PopupWarning::SetData(WarningMessageType warningType) {
    auto index = static_cast<std::size_t>(warningType);
    platform::Text* text = textWarning.get();
    if (!text || index >= warningMessage.size()) return;
    LocalizingStringManager::Instance().SetLangValue(*text, warningMessage[index], false);
}

void PopupWarning::SetData(WarningMessageType warningType, const std::string& reasonKey) {
    auto index = static_cast<std::size_t>(warningType);
    platform::Text* text = textWarning.get();
    if (!text || index >= warningMessage.size()) return;
    LocalizingStringManager& texts = LocalizingStringManager::Instance();
    texts.SetLangValueParam(*text, warningMessage[index], texts.GetLangValue(reasonKey), false);
}

const char* SaveProblemReasonKey(platform::SaveProblem problem) {
    switch (problem) {
    case platform::SaveProblem::NoSpace:
        return "Save_Fail_No_Space";
    case platform::SaveProblem::NotWritable:
        return "Save_Fail_Not_Writable";
    default:
        return "Save_Fail_Other";
    }
}

PopupWarning* OpenWarning(WarningMessageType warningType, const std::string& reasonKey) {
    auto* warning = dynamic_cast<PopupWarning*>(
        PopupManager::Instance().Open(PopupType::PopupWarning, nullptr));
    if (warning) warning->SetData(warningType, reasonKey);
    return warning;
}

PopupWarning* OpenWarning(WarningMessageType warningType) {
    auto* warning = dynamic_cast<PopupWarning*>(
        PopupManager::Instance().Open(PopupType::PopupWarning, nullptr));
    if (warning) warning->SetData(warningType);
    return warning;
}
