// `tapline-server-load`: a bounded load on a score server on this machine (loopback only):
// CLIENTS simulated players register, each submits its share of REPLAYS and reads a leaderboard
// after every submission; then it waits (at most --seconds in all) for the verifiers to finish
// and checks in the database that every submission was verified exactly once. Prints one JSON
// object: submissions per second, leaderboard read p50/p99, verified per second.
//
//   tapline-server-load --api http://127.0.0.1:8765 --db CONNINFO --replays-from DIR
//                       [--clients 200] [--replays 5000] [--seconds 900] [--as-person]
//
// A client's replays are the files of DIR in turn, each made distinct by the jewel balance its
// header starts from (which the game reads but these plays never spend), so that the server's
// one-submission-per-replay rule does not fold them together. --as-person submits autoplayed
// games as a person's: the verifiers re-play them in full all the same.

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "gameplay/replay/replay_file.h"
#include "platform/resources.h"
#include "server/database.h"

namespace {

using Clock = std::chrono::steady_clock;

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

} // namespace

int main(int argc, char** argv) {
    std::string api = "http://127.0.0.1:8765", conninfo, folder;
    int clients = 200, replays = 5000, seconds = 900;
    bool asPerson = false;
    for (int i = 1; i < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--as-person") {
            asPerson = true;
            --i;
            continue;
        }
        if (i + 1 >= argc)
            return std::fprintf(stderr, "tapline-server-load: %s needs a value\n", a.c_str()), 2;
        const std::string v = argv[i + 1];
        if (a == "--api")
            api = v;
        else if (a == "--db")
            conninfo = v;
        else if (a == "--replays-from")
            folder = v;
        else if (a == "--clients")
            clients = std::stoi(v);
        else if (a == "--replays")
            replays = std::stoi(v);
        else if (a == "--seconds")
            seconds = std::stoi(v);
        else
            return std::fprintf(stderr, "tapline-server-load: unknown argument %s\n", a.c_str()), 2;
    }
    if (api.rfind("http://127.", 0) != 0 && api.rfind("http://localhost", 0) != 0)
        return std::fprintf(stderr, "tapline-server-load: only a server on loopback\n"), 2;
    std::vector<ReplayData> pool;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        auto bytes = platform::read_file(entry.path());
        if (!bytes) continue;
        auto replay = DecodeReplay(*bytes, entry.path().string());
        if (!replay || replay->header.end != ReplayEnd::Result) continue;
        if (asPerson) replay->header.autoplay = false;
        pool.push_back(std::move(*replay));
    }
    if (pool.empty() || conninfo.empty() || clients < 1 || replays < clients)
        return std::fprintf(stderr, "tapline-server-load: give --db and --replays-from DIR\n"), 2;
    const std::string host = api.substr(7, api.rfind(':') - 7);
    const int port = std::stoi(api.substr(api.rfind(':') + 1));
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);

    std::mutex mutex;
    std::vector<double> readMs;
    std::atomic<int> submitted{0}, failures{0};
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            httplib::Client client(host, port);
            client.set_read_timeout(30, 0);
            const std::string key = "load-client-key-" + std::to_string(c) + "-0123456789abcdef";
            const std::string name = "load" + std::to_string(c);
            auto made =
                client.Post("/v1/players", nlohmann::json{{"name", name}, {"key", key}}.dump(),
                            "application/json");
            if (!made || made->status != 201) return (void)++failures;
            const httplib::Headers auth{{"Authorization", "Bearer " + key}};
            const int share = replays / clients + (c < replays % clients ? 1 : 0);
            std::vector<double> mine;
            for (int i = 0; i < share && Clock::now() < deadline; ++i) {
                ReplayData replay = pool[static_cast<std::size_t>(i) % pool.size()];
                replay.header.record.jewel = i;
                auto res = client.Post("/v1/scores", auth, EncodeReplay(replay),
                                       "application/octet-stream");
                if (!res || res->status != 202) {
                    ++failures;
                    continue;
                }
                ++submitted;
                const auto t0 = Clock::now();
                auto board = client.Get("/v1/leaderboards/" + replay.header.chartSha256 + "/" +
                                            std::to_string(replay.header.track) + "?limit=20",
                                        auth);
                const double ms =
                    std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
                if (!board || board->status != 200)
                    ++failures;
                else
                    mine.push_back(ms);
            }
            std::lock_guard lock(mutex);
            readMs.insert(readMs.end(), mine.begin(), mine.end());
        });
    }
    for (auto& t : threads)
        t.join();
    const double submitSeconds = std::chrono::duration<double>(Clock::now() - start).count();

    // Until every submission has its verdict, or the time is up.
    server::Connection db(conninfo);
    long long open = -1;
    while (Clock::now() < deadline) {
        auto rows =
            db.exec("SELECT count(*) FROM submissions WHERE status IN ('queued','working')");
        if (std::holds_alternative<server::Rows>(rows))
            open = std::get<server::Rows>(rows).integer(0, 0);
        if (open == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    auto summary =
        db.exec("SELECT count(*), count(*) FILTER (WHERE status = 'verified'), max(attempts), "
                "  extract(epoch FROM max(verified_at) - min(created_at)), "
                "  (SELECT count(*) FROM bests), "
                "  (SELECT count(DISTINCT (player_id, chart_sha256, track)) FROM submissions "
                "     WHERE status = 'verified') FROM submissions");
    if (!std::holds_alternative<server::Rows>(summary))
        return std::fprintf(stderr, "tapline-server-load: cannot read the results\n"), 1;
    const auto& s = std::get<server::Rows>(summary);
    const double verifySeconds = std::stod(s.text(0, 3).empty() ? "0" : s.text(0, 3));
    nlohmann::ordered_json report{
        {"clients", clients},
        {"submitted", submitted.load()},
        {"failedRequests", failures.load()},
        {"submitSeconds", submitSeconds},
        {"submissionsPerSecond", submitted / submitSeconds},
        {"leaderboardReads", readMs.size()},
        {"leaderboardP50Ms", percentile(readMs, 0.5)},
        {"leaderboardP99Ms", percentile(readMs, 0.99)},
        {"stored", s.integer(0, 0)},
        {"verified", s.integer(0, 1)},
        {"stillOpen", open},
        {"maxAttempts", s.integer(0, 2)},
        {"verifySeconds", verifySeconds},
        {"verifiedPerSecond",
         verifySeconds > 0 ? static_cast<double>(s.integer(0, 1)) / verifySeconds : 0},
        {"bests", s.integer(0, 4)},
        {"bestsExpected", s.integer(0, 5)},
    };
    std::printf("%s\n", report.dump().c_str());
    const bool whole = s.integer(0, 0) == submitted && s.integer(0, 1) == submitted &&
                       s.integer(0, 2) == 1 && s.integer(0, 4) == s.integer(0, 5);
    return whole ? 0 : 1;
}
