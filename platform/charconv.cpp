/*
 * Converts floating-point numbers to and from text, using the standard library where its feature
 * test macro is defined and C library calls otherwise. The fallback writer raises the precision
 * until the text reads back as the same float. The fallback reader screens the start of the range,
 * parses a terminated copy, and maps the stopping point back onto the caller's range.
 */
#include "charconv.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {

namespace charconv_fallback {

std::to_chars_result to_chars(char* first, char* last, float value) {
    char text[64];
    int length = 0;
    // Nine significant digits always read back as the same float; fewer often do.
    for (int digits = 1; digits <= 9; ++digits) {
        // 0.1f is done after one digit, while a third goes on to eight, 0.33333334.
        length = std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        // Infinity and NaN stop at the first pass; NaN would never compare equal to itself.
        if (!std::isfinite(value) || std::strtof(text, nullptr) == value) break;
    }
    // The terminator is not copied, so text that exactly fills the range still fits.
    if (length < 0 || length > last - first) return {last, std::errc::value_too_large};
    std::memcpy(first, text, static_cast<std::size_t>(length));
    return {first + length, std::errc()};
}

namespace {

bool starts_a_number(char c) {
    return c == '.' || (c >= '0' && c <= '9') || c == 'i' || c == 'I' || c == 'n' || c == 'N';
}

template <class T, class Parse>
std::from_chars_result parse(const char* first, const char* last, T& value, Parse parse_c) {
    // strtod also takes leading blanks, a '+' and hexadecimal; from_chars takes none of them
    // and reads "0x10" as the 0 before the 'x'.
    const char* digits = first < last && *first == '-' ? first + 1 : first;
    if (digits >= last || !starts_a_number(*digits)) return {first, std::errc::invalid_argument};
    const bool hexadecimal =
        last - digits >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    // The C parsers need a terminator, which the range may lack. For "-0x10" the copy is "-0", so
    // parsing ends at the 'x'.
    const std::string text(first, hexadecimal ? digits + 1 : last);
    char* end = nullptr;
    errno = 0;
    const T parsed = parse_c(text.c_str(), &end);
    if (end == text.c_str()) return {first, std::errc::invalid_argument};
    const char* stop = first + (end - text.c_str());
    // ERANGE can also accompany a tiny but nonzero result, which is kept; on zero or infinity the
    // caller's value stays untouched.
    if (errno == ERANGE && (parsed == 0 || std::isinf(parsed)))
        return {stop, std::errc::result_out_of_range};
    value = parsed;
    return {stop, std::errc()};
}

} // namespace

std::from_chars_result from_chars(const char* first, const char* last, float& value) {
    return parse(first, last, value, [](const char* s, char** e) { return std::strtof(s, e); });
}
std::from_chars_result from_chars(const char* first, const char* last, double& value) {
    return parse(first, last, value, [](const char* s, char** e) { return std::strtod(s, e); });
}

} // namespace charconv_fallback

#if defined(__cpp_lib_to_chars)
namespace conversions = std;
#else
namespace conversions = charconv_fallback;
#endif

std::to_chars_result to_chars(char* first, char* last, float value) {
    return conversions::to_chars(first, last, value);
}
std::from_chars_result from_chars(const char* first, const char* last, float& value) {
    return conversions::from_chars(first, last, value);
}
std::from_chars_result from_chars(const char* first, const char* last, double& value) {
    return conversions::from_chars(first, last, value);
}

} // namespace platform
