#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/ogg_probe.h"
#include "platform/local/cloud_storage.h"
#include "tests/support/loopback_server.h"
#include "tests/support/test_engine.h"

using namespace platform;
using tapline::testing::LoopbackServer;
using tapline::testing::TestEngine;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The same size gives the same bytes, so a test can rebuild the expected body. i * 7919 alone
// would repeat every 256 bytes; the i / 251 term shifts it, so a block written 256 bytes off does
// not compare equal.
std::string pattern(std::size_t size) {
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        body[i] = static_cast<char>((i * 7919 + i / 251) & 0xFF);
    return body;
}

// Reads in binary mode, so the bytes compare exactly. A file that cannot be opened gives an empty
// string.
std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    // The stream is a temporary, so the file is flushed and closed when this statement ends.
    // Existing content is replaced.
    std::ofstream(file, std::ios::binary) << bytes;
}

// The storage's working name for an unfinished download: the full file name with ".part" added, in
// the same folder.
fs::path part_of(const fs::path& file) {
    return fs::path(file.string() + ".part");
}

// A port on 127.0.0.1 that is bound but not listening: connections to it are refused.
class RefusingPort {
public:
    RefusingPort() {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port stays 0 from the braces, so bind() picks a free one and getsockname() reads
        // back which.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    // Holding the socket keeps other programs off the port, so the object must live until the
    // downloads that use it have ended.
    ~RefusingPort() { ::close(m_socket); }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(m_port); }

private:
    int m_socket = -1;
    int m_port = 0;
};

// What a download's callback saw.
struct Arrival {
    // Empty until the callback has run, so check calls before reading it.
    std::optional<DownloadResult> result;
    std::thread::id thread;
    std::uint64_t frame = 0;
    int calls = 0;
};

CurlStorageSettings test_settings() {
    CurlStorageSettings settings;
    settings.connect_timeout = 5s;
    // Keeps a proxy configured on the machine from getting between the tests and the loopback
    // server.
    settings.proxy = ProxyUse::Never;
    return settings;
}

class DownloadTest : public ::testing::Test {
protected:
    ~DownloadTest() override {
        // The storage goes first because members are destroyed only after this body. Otherwise a
        // running download could still be writing into the folder while it is removed.
        storage.reset();
        fs::remove_all(cache);
    }

    std::shared_ptr<Arrival> start(const std::string& base, const std::string& object,
                                   const fs::path& destination, DownloadId* id = nullptr) {
        // Shared between the test and the callback, so it stays valid whichever of them finishes
        // first.
        auto arrival = std::make_shared<Arrival>();
        DownloadId started = storage->download({base, object, destination},
                                               [arrival, this](const DownloadResult& r) {
                                                   arrival->result = r;
                                                   arrival->thread = std::this_thread::get_id();
                                                   // Read when the callback runs, not when the download
                                                   // starts, so it names the frame that delivered the
                                                   // result.
                                                   arrival->frame = frames;
                                                   ++arrival->calls;
                                               });
        if (id) *id = started;
        return arrival;
    }

    void step() {
        // Counted before the frame runs, so a callback inside it records the number of that frame.
        ++frames;
        t.step();
    }

    // Lets every download end, then runs the frame that delivers the results.
    void finish_downloads() {
        storage->wait_until_idle();
        step();
    }

    // Steps frames until `done` holds, for at most a few seconds.
    template <class F>
    bool step_until(F done) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!done()) {
            // Gives up with false, so a condition that never comes true fails the test and does
            // not hang it.
            if (std::chrono::steady_clock::now() > deadline) return false;
            step();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    // The order of these members matters. The storage is built from the engine, so it comes after
    // it, and being last it is also destroyed before the engine and the server.
    LoopbackServer server;
    TestEngine t;
    std::uint64_t frames = 0; // frames run by step(), the one running included
    fs::path cache = tapline::testing::make_temp_folder("storage");
    std::unique_ptr<CurlCloudStorage> storage =
        std::make_unique<CurlCloudStorage>(t.engine(), test_settings());
};

} // namespace

TEST_F(DownloadTest, WritesTheExactBytesAndAnswersOnTheMainThreadInALaterFrame) {
    // 307207 bytes: too long for a single read, and not a multiple of any usual buffer size, so
    // the last piece is a partial one.
    const std::string body = pattern(300 * 1024 + 7);
    server.serve("/Music/Let's Trap.ogg", body);
    const fs::path file = cache / "Let's Trap.ogg";
    write_file(file, "an older copy"); // replaced as a whole
    step();
    // The answer must carry a higher frame number than this one.
    const std::uint64_t requested_in = frames;

    DownloadId id;
    auto arrival = start(server.base(), "Music/Let%27s%20Trap.ogg", file, &id);
    EXPECT_TRUE(id);
    EXPECT_EQ(arrival->calls, 0) << "never before download() returns";
    // The transfer is over after this, but its result is only queued. The step() below delivers
    // it.
    storage->wait_until_idle();
    EXPECT_EQ(arrival->calls, 0) << "only when a frame drains the posts";
    EXPECT_FALSE(storage->progress(id)) << "finished downloads report no progress";
    step();

    ASSERT_EQ(arrival->calls, 1);
    ASSERT_TRUE(arrival->result->ok()) << arrival->result->message;
    EXPECT_EQ(arrival->thread, std::this_thread::get_id());
    EXPECT_GT(arrival->frame, requested_in);
    EXPECT_EQ(arrival->result->bytes, body.size());
    EXPECT_EQ(arrival->result->http_status, 200);
    EXPECT_EQ(arrival->result->destination, file);
    EXPECT_EQ(read_file(file), body);
    EXPECT_FALSE(fs::exists(part_of(file)));
    // The escapes reach the server as they were written: they are neither decoded nor escaped a
    // second time on the way.
    EXPECT_EQ(server.targets(), std::vector<std::string>{"/Music/Let%27s%20Trap.ogg"});
}

TEST_F(DownloadTest, RedirectsEmptyObjectsAndFileBasesWork) {
    const std::string body = pattern(70 * 1024);
    server.serve("/Music/target.ogg", body);
    server.redirect("/Music/moved.ogg", "/Music/target.ogg");
    server.serve("/Music/empty.ogg", "");
    const fs::path bucket = cache / "bucket";
    // The name on disk has a real apostrophe and a real space, while the request uses %27 and %20.
    // A file base must therefore decode the object path itself.
    write_file(bucket / "Music" / "Let's Trap.ogg", body);

    struct Case {
        const char* label;
        std::string base;
        std::string object;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"redirect", server.base(), "Music/moved.ogg", body},
        {"empty", server.base(), "Music/empty.ogg", ""},
        {"file base", "file://" + bucket.string(), "Music/Let%27s%20Trap.ogg", body},
    };
    std::vector<std::shared_ptr<Arrival>> arrivals;
    // All of these run side by side, each into a file named after its label, so the labels must
    // differ.
    for (const Case& c : cases)
        arrivals.push_back(start(c.base, c.object, cache / (std::string(c.label) + ".ogg")));
    finish_downloads();

    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].label);
        const fs::path file = cache / (std::string(cases[i].label) + ".ogg");
        ASSERT_EQ(arrivals[i]->calls, 1);
        EXPECT_TRUE(arrivals[i]->result->ok()) << arrivals[i]->result->message;
        EXPECT_EQ(read_file(file), cases[i].expected);
        EXPECT_FALSE(fs::exists(part_of(file)));
    }
}

TEST_F(DownloadTest, FailuresLeaveNeitherTheFileNorAPartialOne) {
    CurlStorageSettings settings = test_settings();
    // Less than 1000 bytes a second for one second counts as a stall. The server sends 100 bytes
    // and then goes quiet, so this case ends as TimedOut.
    settings.low_speed_limit = 1000;
    settings.low_speed_time = 1s; // the stall case waits this long
    storage = std::make_unique<CurlCloudStorage>(t.engine(), settings);

    const std::string body = pattern(64 * 1024);
    // The server breaks off after 16 of 64 KiB. The bytes that did arrive must not pass for a
    // finished file.
    server.drop("/Music/drop.ogg", body, 16 * 1024);
    server.stall("/Music/stall.ogg", body, 100);
    const fs::path secret = cache / "secret.txt";
    write_file(secret, "local secret");
    server.redirect("/Music/to-file.ogg", "file://" + secret.string());
    RefusingPort refusing;
    const std::string files = "file://" + (cache / "bucket").string();
    fs::create_directories(cache / "bucket");

    struct Case {
        const char* label;
        std::string base;
        std::string object;
        DownloadFailure failure;
        // For the last two cases this is the base or the object path alone, since that is the part
        // being refused.
        std::string address; // named in the message
        const char* reason;  // part of the message
    };
    const std::string http = server.base() + "/Music/";
    const std::vector<Case> cases = {
        {"missing", server.base(), "Music/missing.ogg", DownloadFailure::NotFound,
         http + "missing.ogg", "HTTP 404"},
        {"dropped", server.base(), "Music/drop.ogg", DownloadFailure::Truncated, http + "drop.ogg",
         "truncated"},
        {"stalled", server.base(), "Music/stall.ogg", DownloadFailure::TimedOut, http + "stall.ogg",
         "timed out"},
        {"refused", refusing.base(), "Music/a.ogg", DownloadFailure::Connection,
         refusing.base() + "/Music/a.ogg", "Connection refused"},
        {"redirect to a local file", server.base(), "Music/to-file.ogg",
         DownloadFailure::BadRequest, http + "to-file.ogg", "address refused"},
        {"missing file", files, "Music/none.ogg", DownloadFailure::NotFound,
         files + "/Music/none.ogg", "no such file"},
        {"unsupported base", "ftp://127.0.0.1/bucket", "Music/a.ogg", DownloadFailure::BadRequest,
         "ftp://127.0.0.1/bucket", "scheme \"ftp\" is not supported"},
        {"bad object path", server.base(), "Music/../secret.txt", DownloadFailure::BadRequest,
         "Music/../secret.txt", "\"..\" segment"},
    };
    std::vector<std::shared_ptr<Arrival>> arrivals;
    for (const Case& c : cases)
        arrivals.push_back(start(c.base, c.object, cache / (std::string(c.label) + ".ogg")));
    // The folder of this destination does not exist.
    server.serve("/Music/empty.ogg", "");
    // The storage does not create missing folders, so this one ends as LocalFile. It has no row in
    // the table and is checked after the loop.
    arrivals.push_back(start(server.base(), "Music/empty.ogg", cache / "no folder" / "a.ogg"));
    finish_downloads();

    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.label);
        const fs::path file = cache / (std::string(c.label) + ".ogg");
        ASSERT_EQ(arrivals[i]->calls, 1);
        const DownloadResult& result = *arrivals[i]->result;
        EXPECT_EQ(result.failure, c.failure) << result.message;
        EXPECT_NE(result.message.find(c.address), std::string::npos) << result.message;
        EXPECT_NE(result.message.find(c.reason), std::string::npos) << result.message;
        EXPECT_FALSE(fs::exists(file));
        EXPECT_FALSE(fs::exists(part_of(file)));
    }
    const DownloadResult& unwritable = *arrivals.back()->result;
    EXPECT_EQ(unwritable.failure, DownloadFailure::LocalFile) << unwritable.message;
    EXPECT_NE(unwritable.message.find("cannot write"), std::string::npos) << unwritable.message;
    // Index 0 is the "missing" row, so that row has to stay first in the table.
    EXPECT_EQ(arrivals[0]->result->http_status, 404);
    EXPECT_EQ(read_file(secret), "local secret");
}

// The table every download client answers alike (the browser's fetch too, in tests/web/): a
// body too large, refused by the check, cut short or of the wrong type never takes the
// destination's place, and says why.
TEST_F(DownloadTest, TheSizeLimitAndTheChecksKeepABadBodyOutOfPlace) {
    std::ifstream table_file(fs::path(TAPLINE_SOURCE_DIR) /
                             "tests/support/download_conformance.json");
    const nlohmann::json table = nlohmann::json::parse(table_file);
    const fs::path bucket = cache / "bucket";
    // Turns the names in the JSON table into enum values. A name missing here makes at() throw
    // below, so a new kind of failure in the table has to be added.
    const std::map<std::string, DownloadFailure> failures = {
        {"None", DownloadFailure::None},
        {"TooLarge", DownloadFailure::TooLarge},
        {"Rejected", DownloadFailure::Rejected},
        {"Truncated", DownloadFailure::Truncated},
    };
    struct Run {
        std::string name;
        // Points into the parsed table, which must outlive the runs.
        const nlohmann::json* row;
        std::shared_ptr<Arrival> arrival;
        fs::path file;
    };
    std::vector<Run> runs;
    for (const nlohmann::json& row : table.at("cases")) {
        // Numbered by the runs so far. A row with two runs makes the numbers skip, but they stay
        // unique.
        const std::string object = "Music/" + std::to_string(runs.size()) + ".ogg";
        // The page is what a network's sign-in screen might answer in place of the music: a
        // complete body of the wrong type.
        const std::string body = row.at("body") == "page" ? "<html>Sign in to the network</html>"
                                                          : pattern(row.at("size"));
        const std::string serve = row.at("serve");
        if (serve == "length") server.serve("/" + object, body);
        if (serve == "unannounced") server.serve_without_length("/" + object, body);
        if (serve == "drop") server.drop("/" + object, body, row.at("sent"));
        std::vector<std::pair<std::string, std::string>> bases = {{"http", server.base()}};
        // Rows marked httpOnly depend on how a server sends the body. The others run a second time
        // from a folder and must end the same way.
        if (!row.value("httpOnly", false)) {
            write_file(bucket / object, body);
            bases.push_back({"file", "file://" + bucket.string()});
        }
        for (const auto& [kind, base] : bases) {
            // Taken inside the loop, so the http and the file run of one row write to different
            // destinations.
            const fs::path file = cache / (std::to_string(runs.size()) + ".ogg");
            DownloadRequest request{base, object, file};
            // Rows without a limit pass 0.
            request.max_bytes = row.value("maxBytes", std::uint64_t{0});
            const std::string check = row.value("check", "");
            if (check == "refuse")
                request.check = [](const fs::path&) -> Status {
                    return Error{"refused by the check"};
                };
            // The check is given the part file, before it takes the destination's place, so an
            // error from it keeps the body out.
            if (check == "ogg")
                request.check = [](const fs::path& part) -> Status {
                    auto probe = probe_ogg_vorbis(part, "the music that arrived");
                    if (!probe) return probe.error();
                    return Ok{};
                };
            auto arrival = std::make_shared<Arrival>();
            storage->download(std::move(request), [arrival](const DownloadResult& r) {
                arrival->result = r;
                ++arrival->calls;
            });
            runs.push_back(
                {row.at("name").get<std::string>() + " (" + kind + ")", &row, arrival, file});
        }
    }
    finish_downloads();
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        ASSERT_EQ(run.arrival->calls, 1);
        const DownloadResult& result = *run.arrival->result;
        EXPECT_EQ(result.failure, failures.at(run.row->at("failure"))) << result.message;
        EXPECT_NE(result.message.find(run.row->at("reason").get<std::string>()), std::string::npos)
            << result.message;
        // Works both ways: a success must leave the file and a failure must not.
        EXPECT_EQ(fs::exists(run.file), result.ok());
        EXPECT_FALSE(fs::exists(part_of(run.file)));
        if (run.row->contains("maxBytes")) {
            // Holds for refused bodies too: the count must not run past the limit before the
            // download stops.
            EXPECT_LE(result.bytes, run.row->at("maxBytes"));
        }
    }
}

TEST_F(DownloadTest, ARunningDownloadShowsProgressAndCancelsCleanly) {
    const std::string body = pattern(64 * 1024);
    server.stall("/Music/stall.ogg", body, 16 * 1024);
    const fs::path file = cache / "stall.ogg";
    DownloadId id;
    auto arrival = start(server.base(), "Music/stall.ogg", file, &id);
    // Waits for exactly the bytes the server sends before it stalls, so the numbers below cannot
    // change while they are checked.
    ASSERT_TRUE(step_until([&] {
        auto progress = storage->progress(id);
        return progress && progress->bytes == 16 * 1024;
    }));

    const DownloadProgress progress = *storage->progress(id);
    EXPECT_EQ(progress.total, body.size());
    // 16 of 64 KiB is 0.25. The fraction is optional, and the -1 turns a missing one into a plain
    // test failure.
    EXPECT_FLOAT_EQ(progress.fraction().value_or(-1), 0.25f);
    EXPECT_TRUE(fs::exists(part_of(file)));
    EXPECT_FALSE(fs::exists(file)) << "the destination only ever appears complete";

    storage->cancel(id);
    // Cancelling does not drop the callback. It still comes once, in a frame, with Cancelled as
    // its failure.
    finish_downloads();
    ASSERT_EQ(arrival->calls, 1);
    EXPECT_EQ(arrival->result->failure, DownloadFailure::Cancelled);
    EXPECT_NE(arrival->result->message.find("cancelled"), std::string::npos);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(part_of(file)));
    EXPECT_FALSE(storage->progress(id));
}

TEST_F(DownloadTest, CancelBeforeAnyByteAndCancelAfterTheEnd) {
    server.serve("/Music/a.ogg", pattern(1000));
    DownloadId early;
    auto cancelled = start(server.base(), "Music/a.ogg", cache / "early.ogg", &early);
    // Comes right after the start, so the transfer may not have begun yet. The answer must be
    // Cancelled all the same.
    storage->cancel(early);
    finish_downloads();
    ASSERT_EQ(cancelled->calls, 1);
    EXPECT_EQ(cancelled->result->failure, DownloadFailure::Cancelled);
    EXPECT_FALSE(fs::exists(cache / "early.ogg"));
    EXPECT_FALSE(fs::exists(cache / "early.ogg.part"));

    DownloadId late;
    auto finished = start(server.base(), "Music/a.ogg", cache / "late.ogg", &late);
    // The transfer has ended but no frame has delivered it, so the cancel falls between the two.
    storage->wait_until_idle();
    storage->cancel(late); // too late: the result stands
    step();
    ASSERT_EQ(finished->calls, 1);
    EXPECT_TRUE(finished->result->ok()) << finished->result->message;
    EXPECT_EQ(fs::file_size(cache / "late.ogg"), 1000u);
}

TEST_F(DownloadTest, ASecondDownloadIntoAFileBeingWrittenIsRefused) {
    server.stall("/Music/stall.ogg", pattern(4096), 1024);
    server.serve("/Music/a.ogg", "other");
    const fs::path file = cache / "song.ogg";
    DownloadId first;
    auto running = start(server.base(), "Music/stall.ogg", file, &first);
    // The same file spelled another way. The storage has to compare normalised paths, or two
    // downloads would write into one part file.
    auto second = start(server.base(), "Music/a.ogg", cache / "." / "song.ogg");
    // Waiting for idle would wait for the stalled download as well, so frames are stepped until
    // the refusal arrives.
    ASSERT_TRUE(step_until([&] { return second->calls == 1; }));
    EXPECT_EQ(second->result->failure, DownloadFailure::BadRequest);
    EXPECT_NE(second->result->message.find("is already being downloaded"), std::string::npos)
        << second->result->message;
    EXPECT_EQ(running->calls, 0);

    // The refused request must leave the first one running, so it is still there to be cancelled.
    storage->cancel(first);
    finish_downloads();
    EXPECT_EQ(running->result->failure, DownloadFailure::Cancelled);
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(DownloadTest, TheEngineGoingAwayMidDownloadLeavesNothingAndCallsNothing) {
    server.stall("/Music/stall.ogg", pattern(4096), 1024);
    const fs::path file = cache / "stall.ogg";
    // Lives outside the inner scope, so a callback made during or after the teardown would still
    // be counted.
    auto arrival = std::make_shared<Arrival>();
    {
        TestEngine other;
        auto& module = other.engine().module<CloudStorageModule>();
        // Here the engine's module owns the storage, so destroying the engine is what ends the
        // download.
        module.set_storage(std::make_unique<CurlCloudStorage>(other.engine(), test_settings()));
        CloudStorage& cloud = *module.storage();
        DownloadId id = cloud.download({server.base(), "Music/stall.ogg", file},
                                       [arrival](const DownloadResult&) { ++arrival->calls; });
        // step_until() runs the fixture's engine, not this one, so the wait with its time limit is
        // written out here.
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!(cloud.progress(id) && cloud.progress(id)->bytes == 1024) &&
               std::chrono::steady_clock::now() < deadline) {
            // Frames without settling: step() would wait for the stalled download to end.
            other.engine().run_frame(other.next_input(), 0.02);
            std::this_thread::sleep_for(1ms);
        }
        // Shows that the download really is half done when the scope closes; without a part file
        // the checks below would prove nothing.
        ASSERT_TRUE(fs::exists(part_of(file)));
    } // the engine, its modules and the storage go away here
    // The one case without an answer: the engine that would have delivered it is gone, and the
    // part file goes with it.
    EXPECT_EQ(arrival->calls, 0);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(part_of(file)));
}
