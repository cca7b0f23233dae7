/*
 * Checks how a song name becomes two names, a percent-encoded object path under Music/ and a file
 * name kept as typed, both ending in .ogg. One table drives acceptance and refusal, and accepted
 * paths must also pass bucket_object_url. A separate test covers how a refused name is shown in
 * its message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/services/cloud_storage.h"
#include "songs/music_object_name.h"

using namespace tapline;
using platform::bucket_object_url;

namespace {

struct NameCase {
    // A std::string because one row holds a zero byte, which needs the explicit length of 8.
    std::string song;
    const char* object_path; // expected, or null for a refusal
    const char* file_name;
    const char* error; // part of the refusal's message
};

} // namespace

TEST(ObjectName, EncodesForTheAddressAndKeepsTheFileNameReadable) {
    const std::vector<NameCase> cases = {
        {"Let's Trap", "Music/Let%27s%20Trap.ogg", "Let's Trap.ogg", nullptr},
        {"a-b_c.d~1", "Music/a-b_c.d~1.ogg", "a-b_c.d~1.ogg", nullptr},
        {"100% #1?&=+", "Music/100%25%20%231%3F%26%3D%2B.ogg", "100% #1?&=+.ogg", nullptr},
        {"봄날", "Music/%EB%B4%84%EB%82%A0.ogg", "봄날.ogg", nullptr},
        {"", nullptr, nullptr, "is empty"},
        {"../secret", nullptr, nullptr, "path separator"},
        {"a/b", nullptr, nullptr, "path separator"},
        {"a\\b", nullptr, nullptr, "path separator"},
        {"..", nullptr, nullptr, "\"..\""},
        {"x..y", nullptr, nullptr, "\"..\""},
        {"tab\there", nullptr, nullptr, "control character"},
        {std::string("nul\0byte", 8), nullptr, nullptr, "control character"},
        {"del\x7F", nullptr, nullptr, "control character"},
        {std::string(kMaxSongNameBytes + 1, 'a'), nullptr, nullptr, "longer than 200 bytes"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.song);
        auto names = object_name_for(c.song);
        // A null path marks a row that must be refused.
        if (c.object_path) {
            ASSERT_TRUE(names.ok()) << names.error().message;
            EXPECT_EQ(names->object_path, c.object_path);
            EXPECT_EQ(names->file_name, c.file_name);
            EXPECT_TRUE(bucket_object_url("http://host", names->object_path).ok());
        } else {
            ASSERT_FALSE(names.ok()) << names->object_path;
            EXPECT_NE(names.error().message.find(c.error), std::string::npos)
                << names.error().message;
            // Searching backwards from position 0 can match only at the start, so the message must
            // begin with the song name.
            EXPECT_EQ(names.error().message.rfind("song name \"", 0), 0u) << names.error().message;
        }
    }
}

TEST(ObjectName, ControlCharactersAreShownEscapedInTheMessage) {
    auto names = object_name_for("bad\nname");
    ASSERT_FALSE(names.ok());
    // The newline, byte 0A, appears as the four characters \x0A, which keeps the message on one
    // line.
    EXPECT_NE(names.error().message.find("\"bad\\x0Aname\""), std::string::npos)
        << names.error().message;
}
