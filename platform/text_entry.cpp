#include "platform/text_entry.h"

namespace platform {

void TextEntryModule::begin(const std::string& title, const std::string& current,
                            Receiver receiver) {
    m_receiver = std::move(receiver);
    if (!m_prompt) return;
    m_prompt(title, current, [this](std::optional<std::string> text) {
        m_engine.post([this, text = std::move(text)] {
            if (!text) return edit({TextEdit::Kind::Cancel, {}});
            edit({TextEdit::Kind::Replace, *text});
            edit({TextEdit::Kind::Commit, {}});
        });
    });
}

void TextEntryModule::edit(const TextEdit& edit) {
    if (!m_receiver) return;
    // The receiver may end the entry (or begin another) while it runs.
    Receiver receiver = m_receiver;
    receiver(edit);
}

void erase_last_character(std::string& text) {
    while (!text.empty()) {
        const auto byte = static_cast<unsigned char>(text.back());
        text.pop_back();
        if ((byte & 0xC0) != 0x80) break; // not a continuation byte: the character's start
    }
}

} // namespace platform
