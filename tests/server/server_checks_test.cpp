// What the score server decides before and after a re-play, without a database: which
// submissions it refuses at once, which plays it flags for review, and how it limits rates.

#include <gtest/gtest.h>

#include "platform/resources.h"
#include "platform/sha256.h"
#include "server/catalogue.h"
#include "server/rate_limiter.h"
#include "server/submission_check.h"

namespace {

// The tests pass plain values straight to the server's own decision code and compare the answers
// with tables, so no process, socket or database takes part. For submissions, one acceptable
// replay is built, each case changes one property of it, and the encoded bytes go to the check
// just as a client would send them. Review flags are computed from hand-made offset lists. The
// rate limiter receives its time as an argument, so its refills follow from arithmetic and not
// from how fast the test runs.
const std::filesystem::path kAssets = std::filesystem::path(TAPLINE_SOURCE_DIR) / "assets";

std::string catalogue_sha(const std::string& song) {
    auto file = kAssets / "Data" / "Note" / song;
    // On a path, += appends plain text, while / would look for a file named ".json" inside a
    // folder.
    file += ".json";
    auto text = platform::read_file(file);
    return text ? platform::sha256_hex(*text) : "";
}

// The hash comes from the same asset folder that the catalogue is loaded from, so the two agree.
// Fields not set here keep their defaults, and the first case of the table proves that those are
// acceptable.
ReplayData a_finished_game() {
    ReplayData replay;
    replay.header.song = "KettleSteam";
    replay.header.chartSha256 = catalogue_sha("KettleSteam");
    replay.header.endFrame = 100;
    replay.header.result = nlohmann::ordered_json{
        {"judgements", nlohmann::ordered_json::array()}, {"score", 300}, {"rank", "S"}};
    return replay;
}

TEST(SubmissionCheck, RefusesWhatCannotBeRankedAndSaysWhy) {
    auto catalogue = server::Catalogue::Load(kAssets);
    ASSERT_TRUE(catalogue.ok()) << catalogue.error().message;
    const server::SubmissionLimits limits;
    struct Case {
        const char* what;
        // A lambda without captures converts to this plain function pointer, which keeps the table
        // a simple const array.
        void (*edit)(ReplayData&);
        const char* refusal; // empty: accepted
    };
    const Case cases[] = {
        {"a finished game on a catalogue chart", [](ReplayData&) {}, ""},
        {"autoplayed", [](ReplayData& r) { r.header.autoplay = true; }, "autoplayed"},
        {"a practice game",
         [](ReplayData& r) {
             // The optional must hold a value before its rate can be set through the arrow.
             r.header.practice = PracticeSetup{};
             r.header.practice->rate = 0.5;
         },
         "practice"},
        {"left before its result", [](ReplayData& r) { r.header.end = ReplayEnd::Left; },
         "did not reach its result"},
        {"a chart of the player's own",
         [](ReplayData& r) { r.header.chartSha256 = std::string(64, '0'); },
         "not one of the catalogue's"},
        {"a track the chart lacks", [](ReplayData& r) { r.header.track = 9; }, "no track 9"},
        {"longer than any song", [](ReplayData& r) { r.header.endFrame = 50LL * 60 * 60; },
         "longer than"},
        {"no result", [](ReplayData& r) { r.header.result = nullptr; }, "result"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so that one edit cannot leak into the next.
        ReplayData replay = a_finished_game();
        c.edit(replay);
        auto verdict = server::CheckSubmission(EncodeReplay(replay), *catalogue, limits);
        if (*c.refusal == '\0') {
            ASSERT_TRUE(verdict.accepted) << verdict.refusal;
            EXPECT_EQ(verdict.accepted->chart->song, "KettleSteam");
            EXPECT_EQ(verdict.accepted->claimedScore, 300);
        } else {
            EXPECT_FALSE(verdict.accepted);
            EXPECT_NE(verdict.refusal.find(c.refusal), std::string::npos) << verdict.refusal;
        }
    }
    server::SubmissionLimits small;
    small.maxBytes = 10;
    EXPECT_NE(server::CheckSubmission(EncodeReplay(a_finished_game()), *catalogue, small)
                  .refusal.find("larger than 10 bytes"),
              std::string::npos);
}

TEST(ReviewFlags, FlagOnlyWhatAPersonCouldNotPlay) {
    // Repeats the pattern in order: 8 offsets 20 times give 160 presses.
    auto repeated = [](std::initializer_list<float> pattern, int times) {
        std::vector<float> offsets;
        for (int i = 0; i < times; ++i)
            offsets.insert(offsets.end(), pattern);
        return offsets;
    };
    struct Case {
        const char* what;
        std::vector<float> offsets;
        std::vector<std::string> flags;
    };
    // The third case stays within 9.5 of zero on both sides, yet its values lie far enough apart
    // to escape "tight-spread", so the two flags are shown to be independent. In the last one, 29
    // equal offsets have no spread at all and still get no flag, because there are too few of
    // them.
    const Case cases[] = {
        {"a good player", repeated({-31, 12, 4, -8, 25, 40, -19, 2}, 20), {}},
        {"a machine at the line", repeated({0, 0.5f, -0.5f}, 30), {"tight-spread", "frame-exact"}},
        {"every press in its note's own step", repeated({-9, 9, -9.5f, 8}, 20), {"frame-exact"}},
        {"too few presses to tell", repeated({0}, 29), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(server::ReviewFlags(c.offsets), c.flags);
    }
}

TEST(RateLimiter, AllowsABurstThenItsRateAndForgetsIdleKeysPastItsBound) {
    using namespace std::chrono_literals;
    server::RateLimiter limiter(/*perSecond*/ 2, /*burst*/ 3, /*maxKeys*/ 2);
    const auto t0 = server::RateLimiter::Clock::time_point{} + 1h;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(limiter.allow("a", t0));
    // The burst of 3 was spent at this same instant, so no time has passed that could refill it.
    EXPECT_FALSE(limiter.allow("a", t0));
    EXPECT_TRUE(limiter.allow("a", t0 + 500ms)); // one token back after half a second
    EXPECT_FALSE(limiter.allow("a", t0 + 500ms));
    // Keys apart: another key has its own burst.
    EXPECT_TRUE(limiter.allow("b", t0));
    // A third key evicts the longest idle one ("a"), which starts afresh.
    EXPECT_TRUE(limiter.allow("c", t0 + 600ms));
    // These pass only because the old count of "a" is gone: it was empty at 500 ms, and 0.1 s at 2
    // per second would have given back just 0.2 of a token.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(limiter.allow("a", t0 + 600ms));
}

} // namespace
