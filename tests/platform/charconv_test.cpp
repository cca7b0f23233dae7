/*
 * Runs the charconv_fallback functions and the standard ones on the same inputs. Parsing must
 * match in error code, stopping point and value; writing must give text that reads back to the
 * same float and is at most two characters longer than the standard's.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "platform/charconv.h"

using namespace platform;

// The fallback is what the browser build runs; here it is held against the standard library.
TEST(Charconv, FallbackParsesAsTheStandardDoes) {
    // Among these, "1.5abc" stops after three characters, "0x10" after its first zero, and "+1"
    // and " 1" are refused, since from_chars skips neither a plus sign nor a space. "1e60" is too
    // large for a float.
    const char* cases[] = {"0.2", "-1.5", "1e10", "3.25e-3", ".5",  "7.", "1.5abc",
                           "inf", "-inf", "nan",  "abc",     "+1",  " 1", "0x10",
                           "",    "-",    "1e60", "-e5",     "12 ", "0",  "-0.0"};
    for (const char* text : cases) {
        SCOPED_TRACE(std::string("\"") + text + "\"");
        const char* end = text + std::char_traits<char>::length(text);
        float standard = 42, fallback = 42;
        auto s = std::from_chars(text, end, standard);
        auto f = charconv_fallback::from_chars(text, end, fallback);
        EXPECT_EQ(f.ec, s.ec);
        EXPECT_EQ(f.ptr - text, s.ptr - text);
        if (s.ec != std::errc()) {
            EXPECT_EQ(fallback, 42.0f) << "a failed parse leaves the value";
        } else if (!std::isnan(standard)) {
            EXPECT_EQ(fallback, standard);
        }
    }
}

TEST(Charconv, FallbackWritesShortTextThatReadsBack) {
    const float values[] = {0.2f, 1.0f / 3.0f, -2.5f, 1e-30f, 123456.7f, FLT_MAX, 100.0f, 0.0f};
    for (float value : values) {
        char text[32];
        auto written = charconv_fallback::to_chars(text, text + sizeof text, value);
        ASSERT_EQ(written.ec, std::errc());
        // to_chars writes no terminating null, so the text ends at the returned pointer.
        const std::string shown(text, written.ptr);
        SCOPED_TRACE(shown);
        EXPECT_EQ(std::stof(shown), value);
        char standard[32];
        auto expected = std::to_chars(standard, standard + sizeof standard, value);
        // Same digits; only the exponent's spelling may be longer ("1e-30" against "1e-30").
        EXPECT_LE(shown.size(), static_cast<std::size_t>(expected.ptr - standard) + 2);
    }
    // No decimal spelling of 0.125 fits in two characters.
    char small[2];
    EXPECT_EQ(charconv_fallback::to_chars(small, small + sizeof small, 0.125f).ec,
              std::errc::value_too_large);
}
