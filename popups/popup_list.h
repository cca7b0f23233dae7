#pragma once

#include <map>
#include <vector>

#include "app/mono_singleton.h"
#include "platform/scene.h"
#include "popups/popup_type.h"

// The popup templates, by type (scene data fills the two parallel lists).
class PopupList : public MonoSingleton<PopupList> {
public:
    std::vector<PopupType> listPopupType;
    std::vector<platform::TemplateRef> listPopupObject;
    std::map<PopupType, platform::TemplateRef> dicPopupList;

    platform::TemplateRef GetPopup(PopupType type) const;

protected:
    void awake() override;
};
