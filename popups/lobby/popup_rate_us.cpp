/*
 * Builds the address of the application's store page and opens it. GoToRate closes the popup, then
 * either opens what StoreDetailsUrl returns or prints its error; StoreDetailsUrl checks both
 * settings before joining them, so a bad one yields a message and not a broken address.
 */
#include "popups/lobby/popup_rate_us.h"

#include <cstdio>

#include "platform/engine.h"
#include "services/game_define.h"

namespace {

bool IsUnreserved(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// Works byte by byte, so a character of several bytes becomes several escapes; a slash, byte 0x2F,
// becomes %2F.
std::string EscapeQueryValue(const std::string& value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : value) {
        if (IsUnreserved(c)) {
            out += c;
            continue;
        }
        // Plain char may be signed, and a negative value would index outside kHex.
        auto byte = static_cast<unsigned char>(c);
        out += '%';
        out += kHex[byte >> 4];
        out += kHex[byte & 0x0F];
    }
    return out;
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

} // namespace

platform::Result<std::string> StoreDetailsUrl(const std::string& storeUrl,
                                              const std::string& bundleName) {
    if (!StartsWith(storeUrl, "https://") && !StartsWith(storeUrl, "http://"))
        return platform::Error{"setting storeUrl: \"" + storeUrl +
                               "\" is not an http or https address"};
    // After a query or fragment mark, the path appended below would no longer count as a path.
    if (storeUrl.find_first_of("?# \t\r\n") != std::string::npos)
        return platform::Error{"setting storeUrl: \"" + storeUrl +
                               "\" must not hold a query, a fragment or spaces"};
    if (bundleName.empty()) return platform::Error{"setting bundleName: empty"};
    std::string base = storeUrl;
    // Keeps the join to a single slash, however many the setting ends with.
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base + "/store/apps/details?id=" + EscapeQueryValue(bundleName);
}

void PopupRateUs::GoToRate() {
    platform::Engine& app = engine();
    // Closed first, so the popup below is on top again when the player comes back.
    OnPopupClose();
    auto address = StoreDetailsUrl(GameDefine::settings.storeUrl, GameDefine::settings.bundleName);
    if (!address) {
        std::fprintf(stderr, "tapline: cannot open the store page: %s\n",
                     address.error().message.c_str());
        return;
    }
    app.open_url(*address);
}
