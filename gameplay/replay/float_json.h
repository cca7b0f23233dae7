#pragma once

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/charconv.h"

// The shortest decimal that reads back as the same 32-bit float (51.0, not 51.000000953...).
inline nlohmann::ordered_json FloatJson(float value) {
    char text[32];
    auto [end, ec] = platform::to_chars(text, text + sizeof text, value);
    if (ec != std::errc()) return value;
    return std::strtod(std::string(text, end).c_str(), nullptr);
}
