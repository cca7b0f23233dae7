#pragma once

#include <string>

#include "platform/sequence.h"
#include "platform/text_entry.h"
#include "platform/ui/graphics.h"
#include "popups/popup.h"

// The player's online name and the score server's address, and how the connection stands.
// A field is edited by pressing it; what is typed is checked, kept in the record (and saved)
// and takes effect at once. Both blank is off.
class PopupOnline : public Popup {
public:
    enum class Field { Name, Server };

    platform::Handle<platform::Text> textName;
    platform::Handle<platform::Text> textServer;
    platform::Handle<platform::Text> textStatus;
    platform::Handle<platform::Text> textProblem;

    void OnPopupShow() override;
    void OnPopupClose() override;
    void EditName() { Edit(Field::Name); }
    void EditServer() { Edit(Field::Server); }
    bool Editing() const { return m_editing; }

private:
    void Edit(Field field);
    void OnEdit(const platform::TextEdit& edit);
    void ShowFields();
    platform::Sequence StatusCoroutine();

    bool m_editing = false;
    Field m_field = Field::Name;
    std::string m_draft;
};
