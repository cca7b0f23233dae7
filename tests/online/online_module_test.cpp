// The score server's client as the game runs it, against an HTTP client whose answers the test
// gives: which games go out, the order of registration, submission and polls, and what each
// answer leaves on disk and on screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <nlohmann/json.hpp>
#include <thread>

#include "gameplay/replay/replay_file.h"
#include "online/online_module.h"
#include "platform/resources.h"
#include "platform/services/http_client.h"
#include "player/online_settings.h"
#include "songs/song_data.h"
#include "songs/song_sheet.h"
#include "tests/support/test_engine.h"

namespace fs = std::filesystem;
using nlohmann::json;
using tapline::testing::TestEngine;

namespace {

// Keeps every request until the test answers it.
class ScriptedHttp final : public platform::HttpClient {
public:
    explicit ScriptedHttp(platform::Engine& engine) : m_engine(engine) {}
    struct Sent {
        platform::HttpRequest request;
        platform::HttpCallback onDone;
    };
    void send(platform::HttpRequest request, platform::HttpCallback onDone) override {
        sent.push_back({std::move(request), std::move(onDone)});
    }
    int pending() const override { return static_cast<int>(sent.size()); }

    // "METHOD /path" of the oldest request not yet answered.
    std::string Next() const {
        // An empty string stands for no request, so a test can compare with "" to say that nothing
        // more goes out.
        if (sent.empty()) return "";
        const std::string& url = sent.front().request.url;
        return sent.front().request.method + " " + url.substr(url.find('/', 8));
    }
    void Answer(long status, const json& body) {
        // The queue must not be empty here. The request is moved out and popped, so a reference
        // taken from sent.front() is dead after this call.
        Sent oldest = std::move(sent.front());
        sent.pop_front();
        // Status 0 plays a connection that never came about: the body stays empty and only the
        // error is set.
        platform::HttpResponse response{status, status ? body.dump() : "", ""};
        if (!status) response.error = "connection refused";
        // Posted to the engine instead of called on the spot, so a test has to Step before it
        // looks at what the answer changed.
        m_engine.post([oldest = std::move(oldest), response] { oldest.onDone(response); });
    }

    std::deque<Sent> sent;

private:
    platform::Engine& m_engine;
};

class Online : public ::testing::Test {
protected:
    void SetUp() override { Start(); }
    // Also serves as a restart: called again on the same folder, it gives a new engine that finds
    // what the last one left on disk.
    void Start() {
        // Without the reset, make_unique would build the new engine before the assignment
        // destroyed the old one, and both would be alive on the same folder.
        game.reset(); // one engine a data folder
        game = std::make_unique<TestEngine>(platform::ScreenSize{}, "en", folder);
        auto client = std::make_unique<ScriptedHttp>(game->engine());
        // Borrowed pointer, taken before the client is moved away; it must be set again whenever
        // the engine is replaced, which Start does.
        http = client.get();
        game->engine().module<platform::HttpClientModule>().set_client(std::move(client));
        // With no delay a retry goes out within the next frames, so the tests can count on a Step
        // or two instead of waiting.
        Module().SetRetryDelay(std::chrono::milliseconds(0), std::chrono::milliseconds(0));
        song.name = "KettleSteam";
        song.chartSha256 = std::string(64, 'c');
    }
    // The engine goes first, so that it is no longer running when its folder is deleted. One test
    // calls this itself between its cases.
    void TearDown() override {
        game.reset();
        fs::remove_all(folder);
    }
    OnlineModule& Module() { return OnlineModule::Of(game->engine()); }
    void Step(int frames = 1) { game->step(frames); }

    // A game that Submit accepts as it is: the name and the chart hash are copied from the song,
    // so the two agree until a test changes one.
    ReplayData Game() const {
        ReplayData replay;
        replay.header.song = song.name;
        replay.header.chartSha256 = song.chartSha256;
        replay.header.endFrame = 10;
        replay.header.result = json{{"score", 300}};
        return replay;
    }
    // Opens the outbox folder afresh instead of asking the module, so it counts what is on disk.
    std::size_t Waiting() const {
        return ScoreOutbox(folder / "online" / "outbox").Waiting().size();
    }
    // Leaves the player registered and the request queue empty. A failed ASSERT_EQ returns from
    // this helper only, not from the test that called it.
    void GoOnline() {
        Module().SetAccount({"alice", "http://127.0.0.1:9/"});
        Step();
        ASSERT_EQ(http->Next(), "POST /v1/players");
        http->Answer(201, {{"player", "7"}});
        Step();
    }

    fs::path folder = tapline::testing::make_temp_folder("online");
    std::unique_ptr<TestEngine> game;
    ScriptedHttp* http = nullptr;
    SongData song{SongSheetData{}};
};

TEST_F(Online, OnlyGamesTheServerCanRankAreSent) {
    // Submit answers 0 when it does not take a game; any other value is a ticket for VerdictOf.
    EXPECT_EQ(Module().Submit(Game(), song), 0) << "online is off";
    Module().SetAccount({"alice", "http://127.0.0.1:9"});
    struct Case {
        const char* what;
        void (*edit)(ReplayData&, SongData&);
    };
    for (const Case& c : {
             Case{"the player's own song", [](ReplayData&, SongData&s) { s.mySongId = "a1"; }},
             Case{"the autoplayer's", [](ReplayData&r, SongData&) { r.header.autoplay = true; }},
             Case{"a practice game",
                  [](ReplayData&r, SongData&) {
                      r.header.practice = PracticeSetup{0.75, 0, {}, false, false};
                  }},
             Case{"left before its result",
                  [](ReplayData&r, SongData&) { r.header.end = ReplayEnd::Left; }},
             Case{"another chart than the song's",
                  [](ReplayData&r, SongData&) { r.header.chartSha256 = std::string(64, 'd'); }},
         }) {
        SCOPED_TRACE(c.what);
        // Fresh copies for each case, so that one edit does not carry over and each refusal has a
        // single cause.
        ReplayData replay = Game();
        SongData other = song;
        c.edit(replay, other);
        EXPECT_EQ(Module().Submit(replay, other), 0);
    }
    EXPECT_EQ(Waiting(), 0u);
    // The same game without an edit is taken, which shows that the refusals above came from the
    // edits. No Step has run yet, so the game is on disk before any request leaves.
    EXPECT_NE(Module().Submit(Game(), song), 0);
    EXPECT_EQ(Waiting(), 1u);
}

TEST_F(Online, RegistersSendsTheReplayAndFollowsItToItsRank) {
    // The game is submitted before the first Step, when the player is not registered yet.
    // Registration still has to go out first, because the score request carries the key.
    const int ticket = [&] {
        Module().SetAccount({"alice", "http://127.0.0.1:9/"});
        return Module().Submit(Game(), song);
    }();
    ASSERT_NE(ticket, 0);
    Step();
    ASSERT_EQ(http->Next(), "POST /v1/players");
    const json registration = json::parse(http->sent.front().request.body);
    // Copied out of the request, because Answer removes it and the key is compared again further
    // down.
    const std::string key = registration["key"];
    EXPECT_EQ(registration["name"], "alice");
    EXPECT_EQ(key.size(), 48u);
    http->Answer(201, {{"player", "7"}});
    Step();

    ASSERT_EQ(http->Next(), "POST /v1/scores");
    const platform::HttpRequest& sent = http->sent.front().request;
    EXPECT_EQ(sent.body, EncodeReplay(Game()));
    EXPECT_NE(std::find(sent.headers.begin(), sent.headers.end(),
                        std::pair<std::string, std::string>{"Authorization", "Bearer " + key}),
              sent.headers.end());
    EXPECT_EQ(Module().VerdictOf(ticket).state, OnlineVerdict::State::Waiting);
    // A 202 says only that the server has the replay. The game leaves the outbox, yet its verdict
    // stays Waiting, and the submission id "5" becomes the path that is polled.
    http->Answer(202, {{"submission", "5"}, {"status", "queued"}});
    Step();
    EXPECT_EQ(Waiting(), 0u) << "sent: the outbox no longer holds it";

    // Polled (a second apart) until the server has re-played it.
    for (int i = 0; i < 200 && http->sent.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Step();
    }
    ASSERT_EQ(http->Next(), "GET /v1/scores/5");
    // Still queued, so the verdict must not change and another poll must follow.
    http->Answer(200, {{"status", "queued"}});
    Step();
    EXPECT_EQ(Module().VerdictOf(ticket).state, OnlineVerdict::State::Waiting);
    for (int i = 0; i < 200 && http->sent.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Step();
    }
    ASSERT_EQ(http->Next(), "GET /v1/scores/5");
    http->Answer(200, {{"status", "verified"}, {"rank", 12}, {"of", 340}});
    Step();
    const OnlineVerdict verdict = Module().VerdictOf(ticket);
    EXPECT_EQ(verdict.state, OnlineVerdict::State::Verified);
    EXPECT_EQ(verdict.rank, 12);
    EXPECT_EQ(verdict.of, 340);

    // The key stays on the device, with the id the server gave; the next run does not register
    // again, and nothing but the server ever saw the key.
    auto identity = LoadDeviceIdentity(folder / "online" / "identity.json");
    // Two layers: loading can fail, or succeed without an identity. The double dereference below
    // needs both checks to have passed.
    ASSERT_TRUE(identity.ok() && identity->has_value());
    EXPECT_EQ((*identity)->key, key);
    EXPECT_EQ((*identity)->player, "7");
    // Masked to the permission bits, the folder must give its owner everything and group and
    // others nothing (0700).
    EXPECT_EQ(fs::status(folder / "online").permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(Module().StatusText().find(key), std::string::npos);
    Start();
    // The address was given with a trailing slash before and has none now; the stored identity
    // must still be found for it.
    Module().SetAccount({"alice", "http://127.0.0.1:9"});
    Step(3);
    EXPECT_TRUE(http->sent.empty()) << http->Next();
}

TEST_F(Online, WhatEachAnswerToASubmissionLeaves) {
    struct Case {
        const char* what;
        long status;
        json body;
        std::size_t waiting; // still in the outbox afterwards
        OnlineVerdict::State state;
        const char* next; // the request that follows
    };
    // The status decides whether a game is kept: 422 drops it, while no answer, 503, 429 and 401
    // leave it in the outbox. After a 401 the client goes back to registering before it sends the
    // score again.
    const Case cases[] = {
        {"refused for good",
         422,
         {{"error", "the replay is of an unknown chart"}},
         0,
         OnlineVerdict::State::Refused,
         ""},
        {"no answer", 0, {}, 1, OnlineVerdict::State::Waiting, "POST /v1/scores"},
        {"the database is down",
         503,
         {{"error", "the database is unavailable"}},
         1,
         OnlineVerdict::State::Waiting,
         "POST /v1/scores"},
        {"too many at once",
         429,
         {{"error", "too many submissions"}},
         1,
         OnlineVerdict::State::Waiting,
         "POST /v1/scores"},
        {"the key is unknown (a new database)",
         401,
         {{"error", "the key is not a valid key"}},
         1,
         OnlineVerdict::State::Waiting,
         "POST /v1/players"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, or the identity and the unsent game of the previous one
        // would still be there and change which request comes next.
        TearDown();
        folder = tapline::testing::make_temp_folder("online");
        Start();
        GoOnline();
        const int ticket = Module().Submit(Game(), song);
        Step();
        ASSERT_EQ(http->Next(), "POST /v1/scores");
        http->Answer(c.status, c.body);
        Step(2);
        EXPECT_EQ(Waiting(), c.waiting);
        EXPECT_EQ(Module().VerdictOf(ticket).state, c.state);
        EXPECT_EQ(http->Next(), c.next);
        if (c.state == OnlineVerdict::State::Refused) {
            // The server's own words are passed on as the reason.
            EXPECT_EQ(Module().VerdictOf(ticket).reason, c.body["error"]);
        }
    }
}

TEST_F(Online, ANameTakenIsToldFromAnAnswerLostOnTheWay) {
    // Taken by this very key (the 201 never arrived): the key is known, so it goes on.
    Module().SetAccount({"alice", "http://127.0.0.1:9"});
    Step();
    http->Answer(409, {{"error", "that name (or key) is taken"}});
    Step();
    // After the 409 the client asks for a leaderboard to learn whether its key is known. Only the
    // start of the path is compared, as the rest does not matter here.
    ASSERT_EQ(http->Next().rfind("GET /v1/leaderboards/", 0), 0u) << http->Next();
    // An empty board without an entry for the player is enough: what counts is that the request
    // was not turned away with a 401.
    http->Answer(200, {{"entries", json::array()}, {"you", nullptr}});
    Step();
    EXPECT_EQ(Module().StatusText(), "Online as alice");

    // Taken by someone else: nothing more is sent, and the player is asked for another name.
    Module().SetAccount({"bob", "http://127.0.0.1:9"});
    Step();
    http->Answer(409, {{"error", "that name (or key) is taken"}});
    Step();
    // Now the key is not known either, so the name belongs to another player.
    http->Answer(401, {{"error", "the key is not a valid key"}});
    Step();
    // The game is still taken and kept, which is why the status counts one to send although no
    // request goes out.
    Module().Submit(Game(), song);
    Step(3);
    EXPECT_TRUE(http->sent.empty()) << http->Next();
    EXPECT_EQ(Module().StatusText(), "The name bob is taken: choose another (1 game to send)");
}

TEST(OnlineSettings, NamesAndAddressesThePlayerMayGive) {
    struct Case {
        const char* name;
        const char* server;
        bool nameOk, serverOk;
    };
    for (const Case& c : {
             // Name and server are checked separately, so a row may pair a good one with a bad
             // one. Empty passes for both. "ab" is too short and "abc" is enough; the name of 25
             // letters is too long. Plain http passes for this machine's own addresses, while the
             // other host that passes uses https.
             Case{"", "", true, true},
             Case{"alice_01", "http://127.0.0.1:8765", true, true},
             Case{"a.b-c", "https://scores.example.org/tapline", true, true},
             Case{"ab", "ftp://example.org", false, false},
             Case{"alice bob", "http://", false, false},
             Case{"älice", "http://user@example.org", false, false},
             Case{"abcdefghijklmnopqrstuvwxy", "http://example.org/?q=1", false, false},
             Case{"abc", "http://:8765", true, false},
             // The key would cross a network in the clear.
             Case{"abc", "http://192.168.1.20:8765", true, false},
             Case{"abc", "http://localhost:8765/", true, true},
             Case{"abc", "http://[::1]:8765", true, true},
         }) {
        SCOPED_TRACE(std::string(c.name) + " " + c.server);
        EXPECT_EQ(CheckOnlineName(c.name).ok(), c.nameOk);
        EXPECT_EQ(CheckOnlineServer(c.server).ok(), c.serverOk);
    }
}

} // namespace
