// How the headless driver reads a script line: words, JSON arguments and comments.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/script/script_runner.h"

namespace {

using Words = std::vector<std::string>;

TEST(HeadlessScript, AHashStartsACommentExceptInsideAJsonString) {
    struct Case {
        const char* line;
        Words words;
    };
    // No space is needed before the hash. An escaped quote does not close a JSON string, but a
    // quote after an escaped backslash does. Quotes protect a hash only within a JSON argument,
    // not in a plain word.
    const Case cases[] = {
        {"frames 3 # wait for the fade", {"frames", "3"}},
        {"# a whole line", {}},
        {"tap 3#4", {"tap", "3"}},
        {R"(push {"note": "#1"})", {"push", R"({"note": "#1"})"}},
        {R"(push {"note": "a\"#b", "n": 2} # sent twice)",
         {"push", R"({"note": "a\"#b", "n": 2})"}},
        {R"(push {"a": 1} #{"b": 2})", {"push", R"({"a": 1})"}},
        {R"(push [1, "#", "\\"]#)", {"push", R"([1, "#", "\\"])"}},
        {R"(click Canvas/"#Button")", {"click", R"(Canvas/")"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Comments go first, so the splitter sees just what is left.
        EXPECT_EQ(platform::split_script_line(platform::strip_script_comment(c.line)), c.words);
    }
}

} // namespace
