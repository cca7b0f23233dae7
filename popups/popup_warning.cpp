/*
 * Fills the warning popup with a localised message chosen by the warning type's value. The free
 * functions open the popup through PopupManager, call the setter that fits their arguments, and
 * return the popup, or null if none of this class was opened. The setters put the shop button into
 * the right state each time, so a popup shown again does not keep the one from an earlier message.
 * Only a shortage of jewels shows that button.
 */
#include "popups/popup_warning.h"

#include "localisation/localizing_string_manager.h"
#include "platform/ui/rect_transform.h"
#include "popups/popup_manager.h"
#include "ui/ui_manager.h"

namespace {

// With the shop button shown, it and the close button share the bottom row.
void ShowShopButton(platform::Object& popup, const platform::Handle<platform::Button>& button,
                    bool shown) {
    constexpr float kHalfGap = 135;
    platform::Button* shop = button.get();
    // Without a shop button the close button is left where it is too.
    if (!shop) return;
    if (shop->object().active_self() != shown) shop->object().set_active(shown);
    shop->object().get_component<platform::RectTransform>()->set_anchored_position({kHalfGap, 0});
    // Shown, the two buttons stand at 135 and -135, so their positions are 270 apart; hidden, the
    // close button returns to 0.
    if (platform::Object* close = popup.find("ButtonClose"))
        if (auto* rect = close->get_component<platform::RectTransform>())
            rect->set_anchored_position({shown ? -kHalfGap : 0, 0});
}

} // namespace

void PopupWarning::SetData(WarningMessageType warningType) {
    // Done before the checks below, so the button is hidden even when the message cannot be set.
    ShowShopButton(object(), buttonShop, false);
    auto index = static_cast<std::size_t>(warningType);
    platform::Text* text = textWarning.get();
    // A value beyond the table, or a missing label, leaves the text as it was. Negative values
    // become large indexes and are caught here too.
    if (!text || index >= warningMessage.size()) return;
    LocalizingStringManager::Instance().SetLangValue(*text, warningMessage[index], false);
}

void PopupWarning::SetData(WarningMessageType warningType, const std::string& reasonKey) {
    ShowShopButton(object(), buttonShop, false);
    auto index = static_cast<std::size_t>(warningType);
    platform::Text* text = textWarning.get();
    if (!text || index >= warningMessage.size()) return;
    LocalizingStringManager& texts = LocalizingStringManager::Instance();
    // The reason is looked up as a key first, and its text is then put into the message.
    texts.SetLangValueParam(*text, warningMessage[index], texts.GetLangValue(reasonKey), false);
}

void PopupWarning::SetDataWithText(WarningMessageType warningType, const std::string& reason) {
    ShowShopButton(object(), buttonShop, false);
    auto index = static_cast<std::size_t>(warningType);
    platform::Text* text = textWarning.get();
    if (!text || index >= warningMessage.size()) return;
    // Here the reason goes in directly, with no lookup, since it is text and not a key.
    LocalizingStringManager::Instance().SetLangValueParam(*text, warningMessage[index], reason,
                                                          false);
}

void PopupWarning::SetNotEnoughJewel(int missing) {
    ShowShopButton(object(), buttonShop, true);
    platform::Text* text = textWarning.get();
    if (!text) return;
    // No range check is needed: the index is a fixed enum value, 0, within the table.
    LocalizingStringManager::Instance().SetLangValueParam(
        *text, warningMessage[static_cast<std::size_t>(WarningMessageType::Not_Enough_Jewel)],
        std::to_string(missing), false);
}

void PopupWarning::GoToShop() {
    // This warning is closed first, so the shop does not open on top of it.
    OnPopupClose();
    UIManager::Instance().OpenPopupShop();
}

PopupWarning* OpenNotEnoughJewel(int missing) {
    // The cast gives null both when Open returns null and when the popup is of another class, so
    // one check covers both.
    auto* warning = dynamic_cast<PopupWarning*>(
        PopupManager::Instance().Open(PopupType::PopupWarning, nullptr));
    if (warning) warning->SetNotEnoughJewel(missing);
    return warning;
}

const char* SaveProblemReasonKey(platform::SaveProblem problem) {
    switch (problem) {
    case platform::SaveProblem::NoSpace:
        return "Save_Fail_No_Space";
    case platform::SaveProblem::NotWritable:
        return "Save_Fail_Not_Writable";
    // Covers the remaining problems, so callers get a usable key for values not named above.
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

PopupWarning* OpenWarningWithText(WarningMessageType warningType, const std::string& reason) {
    auto* warning = dynamic_cast<PopupWarning*>(
        PopupManager::Instance().Open(PopupType::PopupWarning, nullptr));
    if (warning) warning->SetDataWithText(warningType, reason);
    return warning;
}

PopupWarning* OpenWarning(WarningMessageType warningType) {
    auto* warning = dynamic_cast<PopupWarning*>(
        PopupManager::Instance().Open(PopupType::PopupWarning, nullptr));
    if (warning) warning->SetData(warningType);
    return warning;
}
