// The score server against a real PostgreSQL cluster of its own (scripts/pg-cluster) and the
// game's own re-play: real games ranked, tampered ones refused, a killed verifier's job taken
// over, a database restart answered with 503 and recovered, several API and verifier processes
// on one database. Skipped where PostgreSQL is not installed.

#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "gameplay/replay/replay_file.h"
#include "platform/resources.h"
#include "platform/sha256.h"
#include "server/database.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The game built with the address sanitizer cannot start under an address-space bound.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The tests run the built server as child processes and talk to it over HTTP. A submission is
// answered at once and stored in the database, a verifier process takes it from there, re-plays it
// and records a verdict, and the test polls the API until that verdict shows. The fixture starts
// the cluster and records the replays once for the suite, then empties the database before each
// test. A test starts the API first, adds verifiers where it needs verdicts, and ends them all by
// letting their handles go. Direct SQL covers flags, attempt counts and stored bests.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
// Reached by compilers without __has_feature. GCC announces the sanitizer through the macro tested
// first, Clang through the feature test.
constexpr bool kSanitized = false;
#endif

const fs::path kSource = TAPLINE_SOURCE_DIR;
const fs::path kBinary = TAPLINE_BINARY_DIR;
// Ends in a slash because the script appends the popup and button names directly.
const std::string kPopups = "Managers/PopupManager/PopupCanvas/PopupParent/";

// Runs the command through the shell and waits for it to end. The exit status is dropped and a
// failed popen gives an empty string, so callers can judge success only by the output. Trailing
// newlines are cut so that a printed line can serve as a value, such as the connection string.
std::string run_output(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, n);
        pclose(pipe);
    }
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// A process of the server, ended (SIGTERM, then SIGKILL) when this goes away.
class Process {
public:
    // If the pipe cannot be made, m_pid stays -1 and m_out stays null, which stop() and
    // first_line() both accept. The arguments are taken by value because execv wants pointers to
    // writable characters.
    explicit Process(std::vector<std::string> argv) {
        int out[2];
        if (pipe(out) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            // The child's standard output becomes the write end of the pipe. Both original
            // descriptors are then surplus and are closed before the program is replaced.
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            std::vector<char*> args;
            for (auto& a : argv)
                args.push_back(a.data());
            args.push_back(nullptr);
            execv(args[0], args.data());
            // Reached only when execv failed. _exit skips the exit handlers and buffered output
            // copied from the test process, which would otherwise run or appear twice.
            _exit(127);
        }
        // The parent has to give up its own write end, or reading would never reach end of file
        // after a child that died without printing.
        close(out[1]);
        m_out = fdopen(out[0], "r");
    }
    ~Process() { stop(SIGTERM); }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // The first line the process printed (the API's address).
    std::string first_line() {
        // fgets blocks until a newline arrives or the child's output ends, so the caller also
        // waits for the server to come up. A child that ends silently gives an empty string.
        char line[512] = {};
        if (!m_out || !std::fgets(line, sizeof line, m_out)) return "";
        std::string text = line;
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }
    // Gives the process up to 100 waits of 50 ms, about 5 s, to end on the given signal before it
    // is killed. Afterwards m_pid is 0, so an explicit stop followed by the destructor's stop does
    // nothing the second time.
    void stop(int signal) {
        // This guard matters beyond tidiness: kill with pid 0 signals the caller's whole process
        // group, and with -1 every process it may signal.
        if (m_pid <= 0) return;
        kill(m_pid, signal);
        for (int i = 0; i < 100; ++i) {
            // With WNOHANG, waitpid returns 0 while the child runs and its pid once it has ended,
            // which also reaps it so that no zombie remains.
            if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                m_pid = 0;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            // A blocking wait is acceptable here because SIGKILL can be neither caught nor
            // ignored.
            waitpid(m_pid, nullptr, 0);
            m_pid = 0;
        }
        if (m_out) fclose(m_out), m_out = nullptr;
    }

private:
    pid_t m_pid = -1;
    FILE* m_out = nullptr;
};

std::string server_binary() {
    return (kBinary / "server" / "tapline-server").string();
}

// Owns its server process, which ends when the last holder of this value goes. A port of 0 means
// that the expected address line was not read.
struct Api {
    std::unique_ptr<Process> process;
    int port = 0;
};

// The replays the tests submit, made once by real headless games.
struct Replays {
    std::string tapped;     // a person's taps on KettleSteam track 0 (autoplay off)
    std::string perfect;    // the autoplayer's KettleSteam track 0, marked as a person's
    std::string tutorial;   // the autoplayer's first game (PebbleParade 0), marked likewise
    std::string autoplayed; // as recorded: the autoplayer's
};

// Changes only the autoplay flag. Frames and claimed result stay as recorded, so a re-play still
// arrives at the same result. Bytes that do not decode, such as those of a replay that was never
// written, give an empty string.
std::string relabel_as_person(const std::string& bytes) {
    auto replay = DecodeReplay(bytes, "replay");
    if (!replay) return "";
    replay->header.autoplay = false;
    return EncodeReplay(*replay);
}

class ScoreServer : public ::testing::Test {
protected:
    // Runs once for all the tests. Without PostgreSQL it returns early and leaves s_dir and
    // s_conninfo empty, which makes SetUp skip each test and TearDownTestSuite do nothing.
    static void SetUpTestSuite() {
        if (run_output("command -v pg_config || ls /usr/lib/postgresql/15/bin/initdb").empty())
            return;
        // The process id in the name keeps test programs that run at the same time out of each
        // other's folders.
        s_dir = fs::temp_directory_path() / ("tapline-server-test-" + std::to_string(getpid()));
        fs::create_directories(s_dir);
        s_conninfo = run_output("bash " + (kSource / "scripts" / "pg-cluster").string() +
                                " start " + (s_dir / "db").string());
        make_replays();
    }
    static void TearDownTestSuite() {
        if (s_dir.empty()) return;
        // The cluster is stopped before its folder is deleted, since a running server still uses
        // those files.
        run_output("bash " + (kSource / "scripts" / "pg-cluster").string() + " stop " +
                   (s_dir / "db").string());
        // With an error code the removal reports failure instead of throwing, so leftovers cannot
        // fail the suite.
        std::error_code ignored;
        fs::remove_all(s_dir, ignored);
    }

    // One headless run plays three games, and the replay files are numbered in the order played.
    // Autoplay is on for the first two (songs 0 and 1) and is turned off before the third, which
    // plays song 1 with three scripted taps. That third game ends in the game-over popup, from
    // which the script still has to reach the result.
    static void make_replays() {
        const fs::path data = s_dir / "game";
        const fs::path script = s_dir / "games.txt";
        // The temporary stream is closed at the end of this statement, so the script is complete
        // on disk before the game is started.
        std::ofstream(script) << "until scene Lobby\nautoplay on\nplay 0 0\n"
                                 "until popup PopupGameResult 20000\nframes 200\n"
                                 "click "
                              << kPopups << "PopupGameResult/ButtonLobby\n"
                              << "until scene Lobby 3000\nplay 1 0\n"
                                 "until popup PopupGameResult 20000\nautoplay off\n"
                                 "until popup PopupRateUs 1000\n"
                                 "frames 60\nclick "
                              << kPopups
                              << "PopupRateUs/ButtonClose\nframes 50\n"
                                 "click "
                              << kPopups << "PopupGameResult/ButtonLobby\n"
                              << "until scene Lobby 3000\nplay 1 0\nseconds 9.5\ntap\n"
                                 "frames 7\ntap\nseconds 3\ntap\nuntil popup PopupGameOver 3000\n"
                                 "frames 20\nclick "
                              << kPopups << "PopupGameOver/ButtonResult\n"
                              << "until popup PopupGameResult 100\n";
        // run_output returns only after the game has ended, so the replay files can be read right
        // after it.
        run_output((kBinary / "cli" / "tapline").string() + " headless --data-dir " +
                   data.string() + " --script " + script.string() + " >/dev/null");
        // A missing file becomes an empty string, which SetUp later reports for the tapped and
        // perfect replays.
        auto read = [&](const char* name) {
            auto bytes = platform::read_file(data / "replays" / name);
            return bytes ? *bytes : std::string();
        };
        s_replays.tutorial = relabel_as_person(read("replay-000001.tlr"));
        s_replays.autoplayed = read("replay-000002.tlr");
        // Derived from the line above, so that the perfect and the autoplayed replay differ in
        // nothing but the flag.
        s_replays.perfect = relabel_as_person(s_replays.autoplayed);
        s_replays.tapped = read("replay-000003.tlr");
    }

    void SetUp() override {
        if (s_conninfo.empty()) GTEST_SKIP() << "PostgreSQL is not installed";
        ASSERT_FALSE(s_replays.tapped.empty() || s_replays.perfect.empty())
            << "the games that make the replays did not run";
        // Every test starts on empty tables.
        server::Connection db(s_conninfo);
        // Dropping the schema removes the tables without naming them. They come back when a test
        // starts the API, so processes have to be started after this and not before.
        auto reset = db.exec_script("DROP SCHEMA public CASCADE; CREATE SCHEMA public;");
        ASSERT_TRUE(std::holds_alternative<server::Rows>(reset));
    }

    // Port 0 lets the system pick a free port, which is then read from the line the server prints.
    // The rates are set to 1000 so that the quick requests of a test do not run into the limiter.
    static Api start_api() {
        Api api;
        api.process = std::make_unique<Process>(
            std::vector<std::string>{server_binary(), "serve", "--db", s_conninfo, "--port", "0",
                                     "--address-rate", "1000", "--key-rate", "1000"});
        const std::string line = api.process->first_line();
        const auto colon = line.rfind(':');
        // rfind with position 0 can match only at the start, so this is a prefix test. Any other
        // line leaves the port at 0.
        if (line.rfind("server: http://127.0.0.1:", 0) == 0 && colon != std::string::npos)
            api.port = std::stoi(line.substr(colon + 1));
        return api;
    }
    static std::unique_ptr<Process> start_verifier(std::vector<std::string> extra = {}) {
        std::vector<std::string> argv{server_binary(), "verify", "--db", s_conninfo};
        // The address sanitizer reserves a vast range of addresses, so the bound on the re-played
        // game has to be lifted.
        if (kSanitized) argv.insert(argv.end(), {"--memory-limit", "0"});
        argv.insert(argv.end(), extra.begin(), extra.end());
        return std::make_unique<Process>(argv);
    }

    // The number alone decides the key, so a test must submit with the number it registered the
    // player under. Different numbers stand for different devices.
    static std::string make_key(int n) {
        return "device-key-" + std::to_string(n) + "-0123456789abcdefghijklmnop";
    }

    // Gives the player's id, or an empty string when there was no answer or any status but 201, so
    // a test can assert on the return value alone.
    static std::string register_player(httplib::Client& client, const std::string& name, int key) {
        auto res = client.Post("/v1/players", json{{"name", name}, {"key", make_key(key)}}.dump(),
                               "application/json");
        if (!res || res->status != 201) return "";
        return json::parse(res->body)["player"];
    }
    // The answer's status and body (status 0 when there was no answer).
    static std::pair<int, json> submit(httplib::Client& client, int key,
                                       const std::string& replay) {
        httplib::Headers headers{{"Authorization", "Bearer " + make_key(key)}};
        auto res = client.Post("/v1/scores", headers, replay, "application/octet-stream");
        if (!res) return {0, json()};
        // Parsing without exceptions turns a body that is not JSON into a discarded value, so the
        // caller can still check the status.
        return {res->status, json::parse(res->body, nullptr, false)};
    }
    // Polls a submission until it is no longer queued (or 30 s pass).
    static json wait_for(httplib::Client& client, const std::string& submission) {
        // 300 rounds with pauses of 100 ms. A missing answer or a status other than 200 counts as
        // "not yet" and is tried again.
        for (int i = 0; i < 300; ++i) {
            auto res = client.Get("/v1/scores/" + submission);
            if (res && res->status == 200) {
                json status = json::parse(res->body);
                // Any word but "queued" ends the wait. The database also knows "working", so this
                // relies on the API still answering "queued" while a verifier holds the job.
                if (status["status"] != "queued") return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // A status the server does not send, so that a timeout fails the caller's comparison with
        // a readable message.
        return json{{"status", "timed out"}};
    }

    // Shared by all tests of the suite and written only while it is set up. An empty s_conninfo is
    // the sign that PostgreSQL is missing.
    static inline fs::path s_dir;
    static inline std::string s_conninfo;
    static inline Replays s_replays;
};

// This hash is how the replay headers and the leaderboard addresses name a chart. An unreadable
// file gives an empty string.
std::string chart_sha(const std::string& song) {
    auto file = kSource / "assets" / "Data" / "Note" / song;
    file += ".json";
    auto text = platform::read_file(file);
    return text ? platform::sha256_hex(*text) : "";
}

// Edits a replay's header and keeps its frames.
template <class F>
std::string with_header(const std::string& bytes, F&& edit) {
    auto replay = DecodeReplay(bytes, "replay");
    EXPECT_TRUE(replay.ok());
    // The edit is made on the decoded header and encoded again, so the replay stays well-formed
    // and is judged by what it says, not by damaged bytes.
    edit(replay->header);
    return EncodeReplay(*replay);
}

// The replay with the touches of the first frame in which a finger went down taken out.
std::string without_first_press(const std::string& bytes) {
    auto replay = DecodeReplay(bytes, "replay");
    EXPECT_TRUE(replay.ok());
    ReplayFrameReader reader(replay->frames, replay->header.endFrame, "replay");
    ReplayFrameWriter writer;
    bool removed = false;
    ReplayFrameInput frame;
    // endFrame is itself a recorded frame, hence <=: an endFrame of 100 means 101 reads.
    for (long long f = 0; f <= replay->header.endFrame; ++f) {
        frame.clear();
        EXPECT_TRUE(reader.read(f, frame).ok());
        const bool presses = std::any_of(
            frame.input.touches.begin(), frame.input.touches.end(),
            [](const platform::Touch& t) { return t.phase == platform::TouchPhase::Began; });
        if (!removed && presses) {
            // Empties this one frame. Later frames keep the rest of the same finger's touch, but
            // the press itself is gone, so the re-play no longer gives the recorded result.
            frame.input.touches.clear();
            removed = true;
        }
        writer.add(f, frame);
    }
    // Had no press been found, the replay would be unchanged and the case using it would prove
    // nothing.
    EXPECT_TRUE(removed);
    // Replaced only after the last read, since the reader was built on the old frames.
    replay->frames = writer.bytes();
    return EncodeReplay(*replay);
}

TEST_F(ScoreServer, RanksARealGameAndShowsItOnTheLeaderboard) {
    Api api = start_api();
    ASSERT_GT(api.port, 0);
    // The handle has to be kept in a variable, because dropping it would end the verifier at once.
    auto verifier = start_verifier();
    httplib::Client client("127.0.0.1", api.port);
    ASSERT_FALSE(register_player(client, "alice", 1).empty());
    ASSERT_FALSE(register_player(client, "bob", 2).empty());
    // The same name again is refused, whatever the key.
    auto taken = client.Post("/v1/players", json{{"name", "alice"}, {"key", make_key(3)}}.dump(),
                             "application/json");
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->status, 409);

    auto [status, queued] = submit(client, 1, s_replays.tapped);
    ASSERT_EQ(status, 202) << queued.dump();
    EXPECT_EQ(queued["status"], "queued");
    json verified = wait_for(client, queued["submission"]);
    EXPECT_EQ(verified["status"], "verified") << verified.dump();
    // Alice is alone on the board at this moment, so she is first of one. Bob's better play comes
    // later in the test.
    EXPECT_EQ(verified["rank"], 1);
    EXPECT_EQ(verified["of"], 1);

    auto [status2, queued2] = submit(client, 2, s_replays.perfect);
    ASSERT_EQ(status2, 202);
    EXPECT_EQ(wait_for(client, queued2["submission"])["status"], "verified");
    // Sent twice (an answer lost on the way): the first submission stands, nothing is added.
    auto [status3, again] = submit(client, 2, s_replays.perfect);
    EXPECT_EQ(status3, 202);
    EXPECT_EQ(again["submission"], queued2["submission"]);

    // The key sent along tells the server who is asking, and the "you" part checked below depends
    // on it.
    httplib::Headers alice{{"Authorization", "Bearer " + make_key(1)}};
    auto board = client.Get("/v1/leaderboards/" + chart_sha("KettleSteam") + "/0?limit=10", alice);
    ASSERT_TRUE(board);
    ASSERT_EQ(board->status, 200) << board->body;
    json entries = json::parse(board->body)["entries"];
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]["player"], "bob");
    EXPECT_EQ(entries[0]["rank"], 1);
    EXPECT_EQ(entries[1]["player"], "alice");
    EXPECT_EQ(json::parse(board->body)["you"]["rank"], 2);
    // The same submission that answered rank 1 before now answers 2, so the rank is worked out
    // when asked for and not frozen with the verdict.
    EXPECT_EQ(wait_for(client, queued["submission"])["rank"], 2);

    // The machine-perfect play is ranked, and flagged for review.
    server::Connection db(s_conninfo);
    auto flags = db.exec("SELECT flags FROM submissions WHERE id = $1",
                         {server::Text(queued2["submission"])});
    ASSERT_TRUE(std::holds_alternative<server::Rows>(flags));
    // Looks for a piece of the text, because the play may carry further flags.
    EXPECT_NE(std::get<server::Rows>(flags).text(0, 0).find("frame-exact"), std::string::npos);
}

TEST_F(ScoreServer, RefusesTamperedAndUnrankableReplaysWithAReason) {
    Api api = start_api();
    auto verifier = start_verifier();
    httplib::Client client("127.0.0.1", api.port);
    ASSERT_FALSE(register_player(client, "carol", 1).empty());
    const std::string perfect = s_replays.perfect;

    struct Case {
        const char* what;
        std::string replay;
        int answer;          // the submission's HTTP status
        const char* refusal; // a piece of the reason, at once (422) or after the re-play
    };
    // 202 marks lies that only a re-play can uncover, while 422 and 413 mark what is refused from
    // the bytes alone. An empty refusal accepts any reason, as searching for an empty string
    // succeeds at position 0. The oversized body is 2 << 20 bytes, which is 2,097,152.
    const Case cases[] = {
        {"a changed score",
         with_header(perfect, [](ReplayHeader& h) { h.result["score"] = 999999; }), 202, "differs"},
        {"a changed touch", without_first_press(perfect), 202, "differs"},
        {"another catalogue chart's hash",
         with_header(perfect, [](ReplayHeader& h) { h.chartSha256 = chart_sha("PebbleParade"); }),
         202, ""},
        {"an unknown chart",
         with_header(perfect, [](ReplayHeader& h) { h.chartSha256 = std::string(64, 'a'); }), 422,
         "not one of the catalogue's"},
        {"an autoplayed game", s_replays.autoplayed, 422, "autoplayed"},
        {"no replay at all", "GET / HTTP/1.1", 422, "not a replay"},
        {"a cut replay", perfect.substr(0, perfect.size() / 2), 422, "replay"},
        {"an oversized body", std::string(2 << 20, 'x'), 413, "too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto [status, body] = submit(client, 1, c.replay);
        ASSERT_EQ(status, c.answer) << body.dump();
        // A refusal at once is final and queues nothing, so there is no submission to wait for.
        if (status != 202) {
            EXPECT_NE(body.value("error", "").find(c.refusal), std::string::npos) << body.dump();
            continue;
        }
        json verdict = wait_for(client, body["submission"]);
        EXPECT_EQ(verdict["status"], "refused") << verdict.dump();
        EXPECT_NE(verdict.value("reason", "").find(c.refusal), std::string::npos) << verdict.dump();
    }
    // Nothing of it reached a leaderboard.
    server::Connection db(s_conninfo);
    auto bests = db.exec("SELECT count(*) FROM bests");
    EXPECT_EQ(std::get<server::Rows>(bests).integer(0, 0), 0);
    // A key the server does not know may not submit.
    auto [status, body] = submit(client, 9, perfect);
    EXPECT_EQ(status, 401);
}

TEST_F(ScoreServer, AJobOfAKilledVerifierIsTakenOverByAnother) {
    Api api = start_api();
    httplib::Client client("127.0.0.1", api.port);
    ASSERT_FALSE(register_player(client, "dave", 1).empty());
    // A stand-in for the game that hangs until its verifier is gone, as a re-play cut off by a
    // killed verifier would.
    const fs::path hang = s_dir / "hanging-game";
    // kill -0 sends no signal and only asks whether the parent still exists, so the script ends by
    // itself and leaves no stray process behind.
    std::ofstream(hang) << "#!/bin/sh\nwhile kill -0 $PPID 2>/dev/null; do sleep 0.1; done\n";
    // A newly written file is not executable, and the verifier has to start it as a program.
    fs::permissions(hang, fs::perms::owner_all);
    // The lease is kept short because the abandoned job must become free again well within the 30
    // s that wait_for allows.
    auto stuck = start_verifier({"--tapline", hang.string(), "--lease", "2"});
    auto [status, body] = submit(client, 1, s_replays.perfect);
    ASSERT_EQ(status, 202);
    const std::string submission = body["submission"];

    server::Connection db(s_conninfo);
    // Queries the row anew at each call, so the same lambda serves for polling and for the final
    // count of attempts.
    auto state = [&] {
        auto rows = db.exec("SELECT status, attempts FROM submissions WHERE id = $1",
                            {server::Text(submission)});
        const auto& r = std::get<server::Rows>(rows);
        return std::make_pair(r.text(0, 0), r.integer(0, 1));
    };
    // The kill must hit a verifier that already holds the job. Killed earlier, it would have made
    // no attempt, and the count of 2 at the end would not be reached.
    for (int i = 0; i < 100 && state().first != "working"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(state().first, "working");
    // SIGKILL leaves the verifier no chance to hand the job back, so only the lease can free it.
    stuck->stop(SIGKILL);

    // This one runs the real game, so it can reach a verdict.
    auto verifier = start_verifier({"--lease", "30"});
    json verdict = wait_for(client, submission);
    EXPECT_EQ(verdict["status"], "verified") << verdict.dump();
    EXPECT_EQ(state().second, 2); // the killed verifier's try and the one that finished
}

TEST_F(ScoreServer, AnswersUnavailableWhileTheDatabaseIsDownAndRecovers) {
    Api api = start_api();
    httplib::Client client("127.0.0.1", api.port);
    ASSERT_FALSE(register_player(client, "erin", 1).empty());
    const std::string cluster = "bash " + (kSource / "scripts" / "pg-cluster").string();
    // The API process keeps running through the stop and the restart, so it has to find its way
    // back to the database without being started again.
    run_output(cluster + " stop " + (s_dir / "db").string());
    auto health = client.Get("/v1/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 503);
    auto [status, body] = submit(client, 1, s_replays.perfect);
    EXPECT_EQ(status, 503) << body.dump();

    // The same data folder is started again, so Erin's registration is still there and her key is
    // accepted below.
    run_output(cluster + " start " + (s_dir / "db").string());
    health = client.Get("/v1/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    auto [after, queued] = submit(client, 1, s_replays.perfect);
    // No verifier runs in this test, so being queued is as far as the submission gets.
    EXPECT_EQ(after, 202) << queued.dump();
}

TEST_F(ScoreServer, SeveralApiProcessesAndVerifiersShareOneDatabase) {
    Api first = start_api(), second = start_api();
    ASSERT_GT(first.port, 0);
    ASSERT_GT(second.port, 0);
    std::vector<std::unique_ptr<Process>> verifiers;
    for (int i = 0; i < 3; ++i)
        verifiers.push_back(start_verifier());
    httplib::Client a("127.0.0.1", first.port), b("127.0.0.1", second.port);
    httplib::Client* apis[] = {&a, &b};

    const std::string replays[] = {s_replays.tapped, s_replays.perfect, s_replays.tutorial};
    const int players = 4;
    std::vector<std::string> submissions;
    for (int p = 0; p < players; ++p) {
        ASSERT_FALSE(register_player(*apis[p % 2], "player" + std::to_string(p), p).empty());
        for (const std::string& replay : replays) {
            // Adding the growing count makes one player's submissions alternate between the APIs.
            // Player 1 registers through the second API, and with 3 submissions stored his first
            // goes to (1 + 3) % 2 = 0, the first API, which must already know his key.
            auto [status, body] = submit(*apis[(p + submissions.size()) % 2], p, replay);
            ASSERT_EQ(status, 202) << body.dump();
            submissions.push_back(body["submission"]);
        }
    }
    // All are asked of the second API, whichever one took them in.
    for (const auto& id : submissions)
        EXPECT_EQ(wait_for(b, id)["status"], "verified");

    // Each job was verified once, and each player holds one best per chart and track.
    server::Connection db(s_conninfo);
    auto once =
        db.exec("SELECT count(*), max(attempts) FROM submissions WHERE status = 'verified'");
    EXPECT_EQ(std::get<server::Rows>(once).integer(0, 0), players * 3);
    // A maximum of 1 over all rows shows that no two verifiers ever took the same job.
    EXPECT_EQ(std::get<server::Rows>(once).integer(0, 1), 1);
    auto bests = db.exec("SELECT count(*) FROM bests");
    // The tapped and the perfect replay are of the same chart and track and share one best, while
    // the tutorial has its own: 4 players times 2 makes 8, out of 12 submissions.
    EXPECT_EQ(std::get<server::Rows>(bests).integer(0, 0), players * 2); // two charts/tracks
    auto board = a.Get("/v1/leaderboards/" + chart_sha("KettleSteam") + "/0");
    ASSERT_TRUE(board);
    // One entry per player, although each of them sent two games on this chart.
    EXPECT_EQ(json::parse(board->body)["entries"].size(), static_cast<std::size_t>(players));
}

} // namespace
