/*
 * Edits two account fields through the platform's text entry and keeps the status line current.
 * Edit opens a field with its saved value as the draft, OnEdit applies each edit to that draft,
 * and a commit that passes its check writes the record, saves it and hands the account to the
 * online module. ShowFields draws the draft for the field being edited and the record for the
 * other. Edits that come while m_editing is false are ignored.
 */
#include "popups/lobby/popup_online.h"

#include "online/online_module.h"
#include "player/online_settings.h"
#include "player/player_data_manager.h"

namespace {

void Show(const platform::Handle<platform::Text>& text, const std::string& value) {
    if (platform::Text* t = text.get()) t->set_text(value);
}

} // namespace

void PopupOnline::OnPopupShow() {
    Popup::OnPopupShow();
    m_editing = false;
    ShowFields();
    Show(textProblem, "");
    // This also runs when a popup above closes, so a status loop may already be going; without the
    // stop a second one would join it.
    stop_all_sequences();
    start_sequence(StatusCoroutine());
}

void PopupOnline::OnPopupClose() {
    if (m_editing) engine().module<platform::TextEntryModule>().end();
    m_editing = false;
    Popup::OnPopupClose();
}

void PopupOnline::ShowFields() {
    const UserData& record = PlayerDataManager::Instance().userData;
    auto shown = [&](Field field, const std::string& value) {
        if (m_editing && m_field == field) return m_draft + "|";
        return value.empty() ? std::string("-") : value;
    };
    Show(textName, shown(Field::Name, record.onlineName));
    Show(textServer, shown(Field::Server, record.onlineServer));
}

void PopupOnline::Edit(Field field) {
    platform::TextEntryModule& entry = engine().module<platform::TextEntryModule>();
    // Pressing the open field again keeps what was typed.
    if (m_editing && m_field == field) return OnEdit({platform::TextEdit::Kind::Commit, {}});
    const UserData& record = PlayerDataManager::Instance().userData;
    m_field = field;
    // Starts from the record, so switching over from the other field drops its uncommitted draft.
    m_draft = field == Field::Name ? record.onlineName : record.onlineServer;
    m_editing = true;
    Show(textProblem, "");
    ShowFields();
    platform::Handle<PopupOnline> self(this);
    entry.begin(field == Field::Name ? "Online name" : "Score server address", m_draft,
                [self](const platform::TextEdit& edit) {
                    if (PopupOnline* popup = self.get()) popup->OnEdit(edit);
                });
}

void PopupOnline::OnEdit(const platform::TextEdit& edit) {
    if (!m_editing) return;
    using Kind = platform::TextEdit::Kind;
    switch (edit.kind) {
    case Kind::Insert:
        m_draft += edit.text;
        break;
    case Kind::Replace:
        m_draft = edit.text;
        break;
    case Kind::Erase:
        platform::erase_last_character(m_draft);
        break;
    case Kind::Cancel:
        m_editing = false;
        engine().module<platform::TextEntryModule>().end();
        break;
    case Kind::Commit: {
        // Checked before the record is touched: a refused draft leaves the saved value and the
        // account as they were.
        const platform::Status checked =
            m_field == Field::Name ? CheckOnlineName(m_draft) : CheckOnlineServer(m_draft);
        if (!checked) {
            // Still open: the player mends what they typed.
            Show(textProblem, checked.error().message);
            break;
        }
        m_editing = false;
        engine().module<platform::TextEntryModule>().end();
        PlayerDataManager& player = PlayerDataManager::Instance();
        (m_field == Field::Name ? player.userData.onlineName : player.userData.onlineServer) =
            m_draft;
        player.SaveUserData();
        OnlineModule::Of(engine()).SetAccount(
            {player.userData.onlineName, player.userData.onlineServer});
        Show(textProblem, "");
        break;
    }
    }
    ShowFields();
}

// Never returns by itself: it reads the status once a frame until the sequence is stopped.
platform::Sequence PopupOnline::StatusCoroutine() {
    for (;;) {
        Show(textStatus, OnlineModule::Of(engine()).StatusText());
        co_await platform::NextFrame();
    }
}
