#pragma once
// Text the player types into a field: a name, an address. It is no part of the frame input, so
// replays neither hold nor need it.
//
// A field asks for text with begin(); the backend then hands over what is typed until the field
// ends it. On the desktop the window sends its text and editing keys here (and not to the game)
// while a field is open; in the browser the page asks in a dialog of its own (set_prompt); a
// headless script types with its `type` step.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine.h"

namespace platform {

struct TextEdit {
    // Insert adds `text` where the field's text ends, Replace makes it the whole text.
    enum class Kind { Insert, Replace, Erase, Commit, Cancel };
    Kind kind = Kind::Insert;
    std::string text; // UTF-8, for Insert and Replace
};

class TextEntryModule : public EngineModule {
public:
    using Receiver = std::function<void(const TextEdit&)>;
    // A dialog that asks for the whole text at once; answers nothing when the player cancels.
    using Prompt = std::function<void(const std::string& title, const std::string& current,
                                      std::function<void(std::optional<std::string>)> answer)>;

    explicit TextEntryModule(Engine& engine) : m_engine(engine) {}

    // Game code: edits go to `receiver` until end() (or another begin()). Where the backend
    // has a prompt, it asks there instead and answers, on a later frame, with one Insert of the
    // whole text (Replace) and a Commit, or with a Cancel.
    void begin(const std::string& title, const std::string& current, Receiver receiver);
    void end() { m_receiver = nullptr; }
    bool active() const { return static_cast<bool>(m_receiver); }

    // Backends.
    void edit(const TextEdit& edit);
    void set_prompt(Prompt prompt) { m_prompt = std::move(prompt); }

private:
    Engine& m_engine;
    Receiver m_receiver;
    Prompt m_prompt;
};

// Drops the last UTF-8 character of `text` (for the erase key).
void erase_last_character(std::string& text);

} // namespace platform
