/*
 * Quotes text byte by byte, letting UTF-8 sequences through unchanged.
 */
#include "platform/result.h"

namespace platform {

std::string quote_for_message(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            // High four bits first, then the low four: a newline, 0x0A, comes out as \x0A.
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    out.push_back('"');
    return out;
}

} // namespace platform
