#pragma once
// Text helpers the readers of outside formats share: trimming, case, numbers, encodings.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tapline::song_import {

std::string_view trim(std::string_view text);
std::string lower(std::string_view text);
bool iequals(std::string_view a, std::string_view b);
bool starts_with_nocase(std::string_view text, std::string_view prefix);

// Lines without their ends ("\n", "\r\n" or "\r").
std::vector<std::string_view> split_lines(std::string_view text);
std::vector<std::string_view> split(std::string_view text, char separator);

// A whole field as a number (surrounding spaces allowed); none for anything else, and for
// values that are not finite.
std::optional<double> parse_double(std::string_view text);
std::optional<std::int64_t> parse_integer(std::string_view text);

bool is_valid_utf8(std::string_view text);
// Text as UTF-8: kept when it is valid UTF-8 already, else read as Latin-1. A byte-order
// mark is dropped.
std::string to_utf8(std::string_view text);

// A file name that stays beside the chart: not empty, no folder part, no "..", no control
// characters.
bool is_plain_file_name(std::string_view name);

} // namespace tapline::song_import
