#include "platform/web/web_text_prompt.h"

#include <emscripten.h>

#include <cstdlib>

#include "platform/text_entry.h"

namespace platform {

namespace {

// clang-format off
// The text typed, in memory the caller frees; null when the player cancelled.
EM_JS(char*, tapline_prompt, (const char* title, const char* current), {
    var answer = window.prompt(UTF8ToString(title), UTF8ToString(current));
    if (answer === null) return 0;
    var size = lengthBytesUTF8(answer) + 1;
    var out = _malloc(size);
    stringToUTF8(answer, out, size);
    return out;
});
// clang-format on

} // namespace

void install_web_text_prompt(Engine& engine) {
    engine.module<TextEntryModule>().set_prompt(
        [](const std::string& title, const std::string& current,
           std::function<void(std::optional<std::string>)> answer) {
            char* text = tapline_prompt(title.c_str(), current.c_str());
            if (!text) return answer(std::nullopt);
            std::string typed(text);
            std::free(text);
            answer(std::move(typed));
        });
}

} // namespace platform
