#include "lobby/label_text.h"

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
