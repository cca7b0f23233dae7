#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/services/cloud_storage.h"

using namespace platform;

namespace {

struct UrlCase {
    const char* base;
    const char* object;
    const char* url; // expected, or null for a refusal
    // A part of the error message, not all of it, so the wording around it may change. It is read
    // only when url is null.
    const char* error;
};

} // namespace

TEST(BucketObjectUrl, MapsBucketsAndJoinsObjectPaths) {
    // A slash at the end of the base is not doubled, and the scheme may be in capitals. Escapes
    // such as %27 pass through undecoded, yet %2e%2E is still recognised as a ".." segment.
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
            // The URL is printed only if this fails, which is when there is a value to read. A
            // failed ASSERT leaves the test, so later rows are not tried.
            ASSERT_FALSE(url.ok()) << *url;
            EXPECT_NE(url.error().message.find(c.error), std::string::npos) << url.error().message;
        }
    }
}
