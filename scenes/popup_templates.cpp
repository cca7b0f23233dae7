// The popup templates and the popup registry that lists them.

#include "popups/popup_list.h"
#include "popups/popup_warning.h"
#include "scenes/scene_kit.h"
#include "scenes/scenes.h"

using platform::Object;

namespace {

void BuildPopupWarning(Object& root) {
    kit::PopupPanel(root, {600, 420});
    auto& popup = root.add_component<PopupWarning>();
    // A warning stands over whatever asked for it (a revive offer, the shop) without ending
    // that popup's countdown or animation.
    popup.canOverlapPopup = true;
    Object& message = kit::Element(root, "TextWarning", {0.5f, 0.62f}, {0, 0}, {520, 200});
    popup.textWarning = &kit::AddText(message, "", 34);
    kit::Button(root, "ButtonClose", {0.5f, 0.18f}, {0, 0}, {240, 90}, "Common_OK")
        .on_click.add(kit::Call<Popup>(popup, &Popup::OnPopupClose));
    // Beside OK when jewels are short; OK moves aside for it.
    platform::Button& shop = kit::Button(root, "ButtonShop", {0.5f, 0.18f}, {0, 0}, {240, 90},
                                         "Popup_Warning_GetJewels");
    shop.on_click.add(kit::Call(popup, &PopupWarning::GoToShop));
    shop.object().set_active(false);
    popup.buttonShop = &shop;
}

} // namespace

void PopupTemplates::Add(PopupType type, std::string name, platform::TemplateBuilder build) {
    m_engine.register_template(name, std::move(build));
    m_entries.push_back({type, std::move(name)});
}

void PopupTemplates::RegisterList() {
    std::vector<Entry> entries = m_entries;
    m_engine.register_template("PopupList", [entries](Object& root) {
        auto& list = root.add_component<PopupList>();
        for (const Entry& entry : entries) {
            list.listPopupType.push_back(entry.type);
            list.listPopupObject.push_back(*root.engine().find_template(entry.name));
        }
    });
}

void RegisterMessagePopups(PopupTemplates& popups) {
    popups.Add(PopupType::PopupWarning, "PopupWarning", BuildPopupWarning);
}
