/*
 * Checks how a song name becomes an object path and a file name, and how a bucket address and an
 * object path become one URL. Both checks run over tables in which a row holds either the expected
 * result or, behind a null, a piece of the error message. The loops branch on that null, so one
 * table covers accepted and refused input. Error pieces are matched as substrings, which leaves
 * the rest of the wording free to change.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/services/cloud_storage.h"

using namespace platform;

namespace {

// A null object_path marks a refusal: error must then be set, because it is passed to
// string::find, and file_name is not read. The song is a std::string so that a name can contain a
// NUL byte.
struct NameCase {
    std::string song;
    const char* object_path; // expected, or null for a refusal
    const char* file_name;
    const char* error; // part of the refusal's message
};

// The url field picks the branch here, so a row with a null url needs an error text.
struct UrlCase {
    const char* base;
    const char* object;
    const char* url; // expected, or null for a refusal
    const char* error;
};

} // namespace

TEST(ObjectName, EncodesForTheAddressAndKeepsTheFileNameReadable) {
    // Single dots pass, but two in a row are refused even inside a word, as in x..y. The NUL row
    // passes its length, 8, because a plain literal would stop at the NUL and test just "nul". The
    // character 봄 is three bytes in UTF-8, so it becomes the three escapes %EB%B4%84 in the path
    // and stays as it is in the file name. The last row is one byte over the limit.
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
        if (c.object_path) {
            // ASSERT rather than EXPECT, because the lines below read a value that a refusal does
            // not have; a failure here ends the test and skips the remaining rows.
            ASSERT_TRUE(names.ok()) << names.error().message;
            EXPECT_EQ(names->object_path, c.object_path);
            EXPECT_EQ(names->file_name, c.file_name);
            // The URL builder refuses paths that are not URL-encoded, so this ties the two
            // functions together: whatever the first one produces, the second must accept.
            EXPECT_TRUE(bucket_object_url("http://host", names->object_path).ok());
        } else {
            ASSERT_FALSE(names.ok()) << names->object_path;
            EXPECT_NE(names.error().message.find(c.error), std::string::npos)
                << names.error().message;
            // With a start position of 0, rfind can match at the very beginning only, so this
            // tests for a prefix.
            EXPECT_EQ(names.error().message.rfind("song name \"", 0), 0u) << names.error().message;
        }
    }
}

TEST(ObjectName, ControlCharactersAreShownEscapedInTheMessage) {
    auto names = object_name_for("bad\nname");
    ASSERT_FALSE(names.ok());
    // The newline is byte 0x0A, and the message must show it as the four characters \x0A, which
    // keeps the message on one line.
    EXPECT_NE(names.error().message.find("\"bad\\x0Aname\""), std::string::npos)
        << names.error().message;
}

TEST(BucketObjectUrl, MapsBucketsAndJoinsObjectPaths) {
    // A slash at the end of the base must not be doubled in the URL, and the scheme is matched in
    // any case. The row with %2e%2E shows that dot segments are also recognised when escaped. In
    // a%2.ogg the second digit of the escape is a dot, and in a% both digits are absent, so both
    // are malformed.
    const std::vector<UrlCase> cases = {
        {"gs://tapline-music", "Music/a.ogg",
         "https://storage.googleapis.com/tapline-music/Music/a.ogg", nullptr},
        {"gs://tapline-music/", "Music/a.ogg",
         "https://storage.googleapis.com/tapline-music/Music/a.ogg", nullptr},
        {"gs://b.1_x/v2", "Music/a.ogg", "https://storage.googleapis.com/b.1_x/v2/Music/a.ogg",
         nullptr},
        {"GS://bucket", "Music/a.ogg", "https://storage.googleapis.com/bucket/Music/a.ogg",
         nullptr},
        {"http://127.0.0.1:8080", "Music/a.ogg", "http://127.0.0.1:8080/Music/a.ogg", nullptr},
        {"https://cdn.example/root/", "Music/a.ogg", "https://cdn.example/root/Music/a.ogg",
         nullptr},
        {"file:///srv/bucket", "Music/Let%27s%20Trap.ogg",
         "file:///srv/bucket/Music/Let%27s%20Trap.ogg", nullptr},
        {"", "Music/a.ogg", nullptr, "is empty"},
        {"/srv/bucket", "Music/a.ogg", nullptr, "expected gs://"},
        {"ftp://host/x", "Music/a.ogg", nullptr, "scheme \"ftp\" is not supported"},
        {"gs://", "Music/a.ogg", nullptr, "names no bucket"},
        {"gs://Upper", "Music/a.ogg", nullptr, "bucket names hold only"},
        {"gs://a b", "Music/a.ogg", nullptr, "space"},
        {"http://", "Music/a.ogg", nullptr, "nothing after"},
        {"https://host/x?token=1", "Music/a.ogg", nullptr, "query"},
        {"http://host", "", nullptr, "is empty"},
        {"http://host", "/Music/a.ogg", nullptr, "relative"},
        {"http://host", "Music//a.ogg", nullptr, "empty segment"},
        {"http://host", "Music/../etc/passwd", nullptr, "\"..\" segment"},
        {"http://host", "Music/%2e%2E/a.ogg", nullptr, "\"..\" segment"},
        {"http://host", "./a.ogg", nullptr, "\".\""},
        {"http://host", "Music/Let's Trap.ogg", nullptr, "not URL-encoded"},
        {"http://host", "Music/a.ogg?x=1", nullptr, "not URL-encoded"},
        {"http://host", "Music/a%2.ogg", nullptr, "malformed %-escape"},
        {"http://host", "Music/a%", nullptr, "malformed %-escape"},
    };
    for (const UrlCase& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " + " + c.object);
        auto url = bucket_object_url(c.base, c.object);
        if (c.url) {
            ASSERT_TRUE(url.ok()) << url.error().message;
            EXPECT_EQ(*url, c.url);
        } else {
            ASSERT_FALSE(url.ok()) << *url;
            EXPECT_NE(url.error().message.find(c.error), std::string::npos) << url.error().message;
        }
    }
}
