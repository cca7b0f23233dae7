#pragma once
// Floating-point text conversions with the semantics of std::to_chars / std::from_chars: the
// standard ones where the library has them, else a fallback over the C library (the browser
// toolchain's libc++ converts integers only).

#include <charconv>

namespace platform {

// The shortest text that reads back as the same float.
std::to_chars_result to_chars(char* first, char* last, float value);
// Plain or scientific decimal, no leading whitespace or '+', the C locale.
std::from_chars_result from_chars(const char* first, const char* last, float& value);
std::from_chars_result from_chars(const char* first, const char* last, double& value);

// The fallback itself, built everywhere so that it is tested where the standard ones exist.
namespace charconv_fallback {
std::to_chars_result to_chars(char* first, char* last, float value);
std::from_chars_result from_chars(const char* first, const char* last, float& value);
std::from_chars_result from_chars(const char* first, const char* last, double& value);
} // namespace charconv_fallback

} // namespace platform
