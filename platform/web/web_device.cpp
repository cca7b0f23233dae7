/*
 * Answers the engine's device calls with small JavaScript functions run in the page. The
 * constructor asks the browser's language once and keeps the reduced code, so a later change of
 * the browser's setting is not seen. Addresses and trace lines go the other way, as C strings that
 * the page copies during the call.
 */
#include "platform/web/web_device.h"

#include <emscripten.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

// clang-format off
EM_JS(char*, tapline_browser_language, (), {
    var text = (navigator.languages && navigator.languages[0]) || navigator.language || "";
    var size = lengthBytesUTF8(text) + 1;
    var out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
});

EM_JS(void, tapline_open_address, (const char* address), {
    window.open(UTF8ToString(address), "_blank", "noopener,noreferrer");
});

EM_JS(void, tapline_page_trace, (const char* line), {
    tapline.addTrace(UTF8ToString(line));
});
// clang-format on

} // namespace

// Keeps the leading letters, in lower case: "fil-PH" gives "fil", while "" and "english" fall back
// to "en" for their length.
std::string language_code(std::string_view browser_language) {
    std::string code;
    for (char c : browser_language) {
        if (!std::isalpha(static_cast<unsigned char>(c))) break;
        code.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    return code.size() >= 2 && code.size() <= 3 ? code : "en";
}

WebDevice::WebDevice() {
    char* language = tapline_browser_language();
    m_language = language_code(language);
    // The page allocated this with _malloc, and language_code has already made its own copy.
    std::free(language);
}

void WebDevice::open_url(const std::string& address) {
    const auto lower = [](std::string_view text) {
        std::string out(text);
        for (char& c : out)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return out;
    };
    const std::string start = lower(std::string_view(address).substr(0, 8));
    if (start.rfind("https://", 0) != 0 && start.rfind("http://", 0) != 0) {
        std::fprintf(stderr, "tapline: not opening \"%s\": only http and https addresses open\n",
                     address.c_str());
        return;
    }
    tapline_open_address(address.c_str());
}

void WebDevice::trace(std::uint64_t frame, std::string_view event,
                      const nlohmann::ordered_json& fields) {
    nlohmann::ordered_json line;
    line["frame"] = frame;
    line["event"] = event;
    // Added after the two fixed keys, so a field named "frame" or "event" would replace that
    // value.
    for (auto it = fields.begin(); it != fields.end(); ++it)
        line[it.key()] = it.value();
    // Bytes that are not valid UTF-8 become replacement characters; the default handler would
    // throw.
    tapline_page_trace(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
}

} // namespace platform
