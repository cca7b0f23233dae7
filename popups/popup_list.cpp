/*
 * Turns two parallel lists into a map on creation; unpaired entries are ignored, and a repeated
 * type keeps its last template.
 */
#include "popups/popup_list.h"

void PopupList::awake() {
    MonoSingleton<PopupList>::awake();
    for (std::size_t i = 0; i < listPopupType.size() && i < listPopupObject.size(); ++i)
        dicPopupList[listPopupType[i]] = listPopupObject[i];
}

platform::TemplateRef PopupList::GetPopup(PopupType type) const {
    auto it = dicPopupList.find(type);
    return it == dicPopupList.end() ? nullptr : it->second;
}
