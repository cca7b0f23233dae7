// `tapline-server serve|verify [options]`: the score API, or one verifier. scripts/server starts
// a database, one API process and two verifiers; any number of each can run against one
// database (docs/server.md).

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "server/api.h"
#include "server/score_store.h"
#include "server/verifier.h"

namespace {

const char* const kUsage =
    "usage: tapline-server serve [--db CONNINFO] [--address A] [--port N] [--assets DIR]\n"
    "                            [--threads N] [--max-body BYTES] [--address-rate R]\n"
    "                            [--key-rate R]\n"
    "       tapline-server verify [--db CONNINFO] [--tapline PATH] [--assets DIR]\n"
    "                             [--time-limit S] [--lease S] [--once]\n";

// Returns the exit status for wrong usage, so main can report and leave in one statement.
int bad(const std::string& message) {
    std::fprintf(stderr, "tapline-server: %s\n%s", message.c_str(), kUsage);
    return 2;
}

// The options as NAME -> value; flags have the value "1".
struct Options {
    std::map<std::string, std::string> values;
    std::string get(const std::string& name, const std::string& fallback) const {
        auto it = values.find(name);
        return it == values.end() ? fallback : it->second;
    }
};

// Accepts a number only if it fills the whole text and lies within the bounds, both included:
// "80x" stops at x and fails, and so does "nan", which compares false. `out` is written even when
// the answer is false.
bool parse_number(const std::string& text, double low, double high, double& out) {
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return !text.empty() && end && *end == '\0' && out >= low && out <= high;
}

// Resolves `rel` against the folder of the running program, not the working directory: from
// /b/server/tapline-server, "../cli/tapline" gives /b/cli/tapline. Where /proc cannot be read,
// argv[0] stands in.
std::filesystem::path beside_executable(const char* argv0, const std::filesystem::path& rel) {
    std::error_code ignored;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ignored);
    if (self.empty()) self = std::filesystem::absolute(argv0);
    return (self.parent_path() / rel).lexically_normal();
}

std::filesystem::path default_assets(const char* argv0) {
    const auto built = beside_executable(argv0, "../../assets");
    // The song sheet is the test, so a folder that merely has the right name is not taken for the
    // assets.
    if (std::filesystem::exists(built / "Data" / "Sheet" / "SongSheet.json")) return built;
    return std::filesystem::path(TAPLINE_SOURCE_DIR) / "assets";
}

// Blocks the stop signals in every thread, and calls `stop` from a thread of its own when one
// arrives.
std::thread stop_on_signal(std::function<void()> stop) {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // A thread inherits the mask of the one that creates it, so call this before starting other
    // threads. One started earlier would leave the signals unblocked, and the default action there
    // would end the process.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    return std::thread([signals, stop = std::move(stop)] {
        int received = 0;
        // The signal is taken by an ordinary thread, not a handler, so `stop` may lock, allocate
        // or notify.
        sigwait(&signals, &received);
        stop();
    });
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || (args[0] != "serve" && args[0] != "verify"))
        return bad("the first argument is serve or verify");
    const std::string role = args[0];
    const std::vector<std::string> flags = {"--once"};
    // Both roles share these lists, so an option of the other role is accepted and has no effect.
    const std::vector<std::string> valued = {
        "--db",           "--address",  "--port",    "--assets",     "--threads", "--max-body",
        "--address-rate", "--key-rate", "--tapline", "--time-limit", "--lease",   "--memory-limit"};
    Options options;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (std::find(flags.begin(), flags.end(), a) != flags.end()) {
            options.values[a] = "1";
        } else if (std::find(valued.begin(), valued.end(), a) != valued.end()) {
            if (i + 1 >= args.size()) return bad(a + " needs a value");
            // The next argument is taken whatever it looks like, and a repeated option keeps its
            // last value.
            options.values[a] = args[++i];
        } else {
            return bad("unknown argument " + a);
        }
    }
    // The order of choice is --db, then the environment, then the local default.
    const char* envDb = std::getenv("TAPLINE_SERVER_DB");
    const std::string conninfo = options.get("--db", envDb ? envDb : "dbname=tapline");
    const auto assets = std::filesystem::path(options.get("--assets", default_assets(argv[0])));
    auto catalogue = server::Catalogue::Load(assets);
    if (!catalogue) return bad(catalogue.error().message);

    if (role == "serve") {
        server::ApiSettings settings;
        settings.conninfo = conninfo;
        settings.address = options.get("--address", "127.0.0.1");
        double port = 0, threads = 0, maxBody = 0, addressRate = 0, keyRate = 0;
        if (!parse_number(options.get("--port", "8765"), 0, 65535, port))
            return bad("--port is a number from 0 to 65535");
        if (!parse_number(options.get("--threads", "8"), 1, 256, threads))
            return bad("--threads is a number from 1 to 256");
        if (!parse_number(options.get("--max-body", "1048576"), 1024, 64 << 20, maxBody))
            return bad("--max-body is a number of bytes from 1024 to 64 MiB");
        if (!parse_number(options.get("--address-rate", "20"), 0.1, 1e6, addressRate))
            return bad("--address-rate is requests per second, more than 0");
        if (!parse_number(options.get("--key-rate", "1"), 0.01, 1e6, keyRate))
            return bad("--key-rate is submissions per second, more than 0");
        // The casts drop a fraction: --threads 2.5 gives 2. The lower bound of 1 keeps the result
        // from becoming 0.
        settings.port = static_cast<int>(port);
        settings.threads = static_cast<int>(threads);
        settings.limits.maxBytes = static_cast<std::size_t>(maxBody);
        settings.requestsPerSecondPerAddress = addressRate;
        // A burst is three seconds of the rate: 20 a second allows 60 at once.
        settings.burstPerAddress = addressRate * 3;
        settings.submissionsPerSecondPerKey = keyRate;
        // The floor of 20 lets a player send a queue of plays at once even at a low rate: 1 a
        // second gives max(20, 3) = 20, and 10 a second gives 30.
        settings.burstPerKey = std::max(20.0, keyRate * 3);

        // The schema first, so that the first request finds its tables.
        server::Connection connection(conninfo);
        auto schema = server::ScoreStore(connection).create_schema();
        if (std::holds_alternative<server::DatabaseError>(schema))
            return std::fprintf(stderr, "tapline-server: cannot prepare the database: %s\n",
                                std::get<server::DatabaseError>(schema).message.c_str()),
                   1;
        server::Api api(settings, std::move(*catalogue));
        // Comes before the stopper starts, since returning with an unjoined std::thread would
        // terminate the process.
        if (!api.bind()) return 1;
        std::thread stopper = stop_on_signal([&api] { api.stop(); });
        std::printf("server: http://%s:%d\n", settings.address.c_str(), api.port());
        // Into a pipe or a file stdout is buffered, and without the flush this line would not
        // appear while the server runs.
        std::fflush(stdout);
        api.serve();
        // Served until a signal stopped it: the stopper has returned.
        stopper.join();
        return 0;
    }

    server::VerifierSettings settings;
    settings.conninfo = conninfo;
    settings.assets = assets;
    settings.tapline = options.get("--tapline", beside_executable(argv[0], "../cli/tapline"));
    double timeLimit = 0, lease = 0;
    if (!parse_number(options.get("--time-limit", "60"), 1, 3600, timeLimit))
        return bad("--time-limit is seconds from 1 to 3600");
    if (!parse_number(options.get("--lease", "120"), 1, 86400, lease))
        return bad("--lease is seconds from 1 to 86400");
    // 0 lifts the bound: a game built with the address sanitizer reserves terabytes of
    // address space for its shadow and cannot start under any bound.
    double memoryLimit = 0;
    if (!parse_number(options.get("--memory-limit", "2048"), 0, 1 << 20, memoryLimit))
        return bad("--memory-limit is MiB from 0 (no bound) to 1048576");
    // Widened before the shift: 2048 MiB is 2147483648 bytes, one more than a 32-bit int holds.
    settings.memoryLimitBytes = static_cast<long long>(memoryLimit) << 20;
    settings.timeLimitSeconds = static_cast<int>(timeLimit);
    settings.leaseSeconds = static_cast<int>(lease);
    // Checked before the verifier runs, so a wrong path ends the program here and not after a
    // submission has been claimed.
    if (access(settings.tapline.c_str(), X_OK) != 0)
        return bad("the game is not at " + settings.tapline.string() + " (give --tapline)");
    // Written by the stopper thread and read by the verifier, hence atomic. The stopper holds a
    // reference to it, so it must be joined before main returns.
    std::atomic<bool> stop{false};
    const bool once = options.values.count("--once") != 0;
    std::thread stopper = stop_on_signal([&stop] { stop = true; });
    server::Verifier verifier(settings, std::move(*catalogue));
    const int status = verifier.run(stop, once);
    if (once) {
        // Nothing will send the signal: wake the stopper so it can be joined.
        kill(getpid(), SIGTERM);
    }
    stopper.join();
    return status;
}
