// The jewels a push notification grants, apart from the start-up object's other work: the
// reading of this outside input builds (and is fuzzed) on its own.
#include "services/first_load_game.h"

#include <charconv>
#include <cmath>

namespace {

constexpr const char* kGainJewelKey = "GainJewel";

// The text form of a JSON value, as the notification's sender wrote it: strings as they are,
// numbers in decimal (a whole float without its fraction).
std::string ValueText(const nlohmann::ordered_json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < 1e15)
            return std::to_string(static_cast<long long>(number));
    }
    return value.dump();
}

// A decimal integer of 32 bits, with an optional sign and surrounding blanks; 0 otherwise.
int ParseDecimal(std::string text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.back()))
        text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && blank(text[start]))
        ++start;
    if (start + 1 < text.size() && text[start] == '+' && text[start + 1] != '-') ++start;
    int value = 0;
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    auto [end, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && end == last && first != last ? value : 0;
}

} // namespace

std::optional<int> FirstLoadGame::GainJewelAmount(const nlohmann::ordered_json& additionalData) {
    if (!additionalData.is_object()) return std::nullopt;
    auto value = additionalData.find(kGainJewelKey);
    if (value == additionalData.end()) return std::nullopt;
    return ParseDecimal(ValueText(*value));
}
