#include "lobby/label_text.h"

#include <algorithm>
#include <charconv>
#include <string>

void SetLabelText(platform::Text& label, std::string_view text) {
    if (label.text() == text) return;
    // Text::set_text takes a whole new string, which costs an allocation for every text longer
    // than the small-string buffer; assigning into the label's own string keeps its capacity.
    // The string is a plain member of a non-const object, so writing through it is sound.
    const_cast<std::string&>(label.text()).assign(text);
}

void SetLabelNumber(platform::Text& label, int value) {
    char digits[16];
    auto written = std::to_chars(digits, digits + sizeof digits, value);
    SetLabelText(label, std::string_view(digits, static_cast<std::size_t>(written.ptr - digits)));
}

int FitFontSize(std::string_view text, float width, int largest, int smallest) {
    constexpr float kNarrowEm = 0.56f; // an average Latin letter, space and digit
    constexpr float kWideEm = 1.0f;    // CJK and Hangul
    float ems = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // UTF-8: three- and four-byte sequences start at U+0800, which holds every wide script.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        ems += length >= 3 ? kWideEm : kNarrowEm;
        i += length;
    }
    if (ems <= 0) return largest;
    const int fitting = static_cast<int>(width / ems);
    return std::max(smallest, std::min(largest, fitting));
}
