/*
 * Claims queued submissions, plays each again in a child process and stores the verdict.
 * Verifier::run is the loop: it claims a job, calls VerifyReplay and hands the result to the
 * store. VerifyReplay repeats the submission check, writes the replay to a scratch folder and
 * turns the child's exit code, signal and JSON output into a Verification. run_child starts the
 * child under its limits, while drain collects its output. An unverified result with an empty
 * reason stands for a local fault, and the loop stores nothing for it.
 */
#include "server/verifier.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

namespace server {

namespace {

// Applies to each pipe separately. The size is tested before an append, so a sink can end slightly
// above 8 MiB, by less than one read buffer.
constexpr std::size_t kMaxChildOutput = 8 << 20;

struct ChildRun {
    bool finished = false; // exited by itself within the limit
    bool timedOut = false;
    // Stays -1 when no child was started or when a signal ended it.
    int exitCode = -1;
    int signal = 0;
    std::string out, err;
};

// Reads what the child writes to both pipes until it closes them, the time runs out or the
// output passes its bound.
void drain(int outFd, int errFd, std::chrono::steady_clock::time_point deadline, ChildRun& run) {
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int open = 2;
    char buffer[65536];
    while (open > 0) {
        // Recomputed on every pass, so a child that trickles output cannot extend its time. When
        // poll itself times out no descriptor is ready, and the next pass finds nothing left and
        // sets timedOut.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            run.timedOut = true;
            return;
        }
        if (poll(fds, 2, static_cast<int>(left)) < 0) return;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            // Reading goes on when the sink is full and the surplus is dropped; otherwise the
            // child would block on a full pipe until the deadline.
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                // poll ignores negative descriptors, so a pipe at its end is no longer watched
                // while the other is still read.
                fds[i].fd = -1;
                --open;
            } else if (sinks[i]->size() < kMaxChildOutput) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            }
        }
    }
}

ChildRun run_child(const std::vector<std::string>& argv, const VerifierSettings& settings) {
    ChildRun run;
    int out[2], err[2];
    // With O_CLOEXEC the original pipe ends close at execv. The copies dup2 makes do not inherit
    // that flag, so the child keeps them as stdout and stderr.
    if (pipe2(out, O_CLOEXEC) != 0) return run;
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return run;
    }
    // The pointers borrow argv's strings. The array is built before fork so that the child need
    // not allocate between fork and execv.
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        const int devNull = open("/dev/null", O_RDONLY);
        if (devNull >= 0) dup2(devNull, STDIN_FILENO);
        if (settings.memoryLimitBytes > 0) {
            rlimit memory{static_cast<rlim_t>(settings.memoryLimitBytes),
                          static_cast<rlim_t>(settings.memoryLimitBytes)};
            setrlimit(RLIMIT_AS, &memory);
        }
        // Counts CPU time over all threads, so it can strike before the wall-clock deadline: with
        // a limit of 60, four busy threads get SIGXCPU after about 15 s. That signal is reported
        // below as a timeout; the hard limit one second later kills a child that ignores it.
        rlimit cpu{static_cast<rlim_t>(settings.timeLimitSeconds),
                   static_cast<rlim_t>(settings.timeLimitSeconds + 1)};
        setrlimit(RLIMIT_CPU, &cpu);
        // Gives the child its own process group, so that the kill after a timeout also reaches
        // processes it started.
        setpgid(0, 0);
        execv(args[0], args.data());
        // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied
        // from the parent.
        _exit(127);
    }
    // While the parent held these write ends open, the pipes would never report their end and
    // drain would wait out the whole limit.
    close(out[1]);
    close(err[1]);
    if (pid < 0) {
        close(out[0]);
        close(err[0]);
        return run;
    }
    drain(out[0], err[0],
          std::chrono::steady_clock::now() + std::chrono::seconds(settings.timeLimitSeconds), run);
    close(out[0]);
    close(err[0]);
    // The second kill covers a child that has not yet reached setpgid and so has no group of its
    // own.
    if (run.timedOut) kill(-pid, SIGKILL), kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) {
        run.exitCode = WEXITSTATUS(status);
        run.finished = !run.timedOut;
    } else if (WIFSIGNALED(status)) {
        run.signal = WTERMSIG(status);
        if (run.signal == SIGXCPU) run.timedOut = true;
    }
    return run;
}

// Reduces the child's error output to a reason of at most 300 bytes: "loading\ntapline replay: bad
// chart\n" becomes "bad chart".
std::string last_line(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    const auto at = text.rfind('\n');
    text = at == std::string::npos ? text : text.substr(at + 1);
    const std::string prefix = "tapline replay: ";
    if (text.rfind(prefix, 0) == 0) text = text.substr(prefix.size());
    return text.substr(0, 300);
}

// A folder of its own per re-play: the replay file, and the game's data folder.
class Scratch {
public:
    Scratch() {
        std::random_device random;
        m_path = std::filesystem::temp_directory_path() /
                 ("tapline-verify-" + std::to_string(getpid()) + "-" + std::to_string(random()));
        std::filesystem::create_directories(m_path / "data");
    }
    ~Scratch() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// The reason must not be empty, since run takes an unverified verdict without a reason as one to
// retry.
Verification refused(std::string reason) {
    return Verification{false, std::move(reason), 0, "", {}};
}

} // namespace

Verification VerifyReplay(const std::string& replay, const Catalogue& catalogue,
                          const VerifierSettings& settings) {
    // The API checked it too; a verifier trusts nothing it did not check itself.
    SubmissionVerdict checked = CheckSubmission(replay, catalogue, settings.limits);
    if (!checked.accepted) return refused(checked.refusal);

    Scratch scratch;
    const auto file = scratch.path() / "submission.tlr";
    {
        // The inner scope closes the stream, which flushes the file before the child opens it.
        std::ofstream out(file, std::ios::binary);
        out.write(replay.data(), static_cast<std::streamsize>(replay.size()));
        if (!out) return Verification{false, "", 0, "", {}}; // not the replay's fault: retried
    }
    ChildRun run =
        run_child({settings.tapline.string(), "replay", file.string(), "--chart",
                   checked.accepted->chart->file.string(), "--assets", settings.assets.string(),
                   "--data-dir", (scratch.path() / "data").string()},
                  settings);
    // Tested before the signal, because a child killed at the deadline also reports SIGKILL.
    if (run.timedOut)
        return refused("the re-play took longer than " + std::to_string(settings.timeLimitSeconds) +
                       " s");
    if (run.signal != 0) {
        std::fprintf(stderr, "tapline-server: a re-play ended by signal %d\n", run.signal);
        return refused("the re-play failed");
    }
    if (run.exitCode == 1)
        return refused("the re-play differs from the submitted result: " + last_line(run.err));
    if (run.exitCode != 0) return refused("the replay was not accepted: " + last_line(run.err));

    // With exceptions turned off, malformed output gives a discarded value, which is not an object
    // and is refused below.
    auto result = nlohmann::json::parse(run.out, nullptr, false);
    if (!result.is_object() || !result.contains("score") || !result["score"].is_number_integer())
        return refused("the re-play gave no result");
    Verification verdict;
    verdict.verified = true;
    // The stored score is the one the re-play computed, not the claimed one.
    verdict.score = result["score"].get<long long>();
    verdict.grade = result.value("rank", std::string("F"));
    verdict.flags = ReviewFlags(checked.accepted->replay.header.pressOffsetsMs);
    return verdict;
}

Verifier::Verifier(VerifierSettings settings, Catalogue catalogue)
    : m_settings(std::move(settings)), m_catalogue(std::move(catalogue)) {}

int Verifier::run(const std::atomic<bool>& stop, bool once) {
    Connection connection(m_settings.conninfo);
    ScoreStore store(connection);
    // Sleeps in 50 ms slices so that a stop request is noticed soon, even during a one-second
    // wait.
    auto idle = [&stop](int ms) {
        for (int waited = 0; waited < ms && !stop; waited += 50)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    };
    bool toldUnavailable = false;
    // The tables may not exist yet when the verifiers start before the API.
    while (!stop && std::holds_alternative<DatabaseError>(store.create_schema())) {
        if (!toldUnavailable)
            std::fprintf(stderr, "tapline-server verify: waiting for the database\n");
        toldUnavailable = true;
        idle(1000);
    }
    toldUnavailable = false;
    while (!stop) {
        auto claimed = store.claim(m_settings.leaseSeconds);
        if (std::holds_alternative<DatabaseError>(claimed)) {
            // One message per outage; the flag is cleared by the next claim that succeeds.
            if (!toldUnavailable)
                std::fprintf(stderr, "tapline-server verify: cannot take a job: %s\n",
                             std::get<DatabaseError>(claimed).message.c_str());
            toldUnavailable = true;
            idle(1000);
            continue;
        }
        toldUnavailable = false;
        auto& job = std::get<std::optional<VerificationJob>>(claimed);
        if (!job) {
            if (once) return 0;
            idle(200);
            continue;
        }
        // attempts includes the current claim, so with a maximum of 3 the fourth claim is refused
        // without another re-play. This ends a job whose earlier tries never stored a verdict.
        Verification verdict = job->attempts > m_settings.maxAttempts
                                   ? refused("the re-play did not finish in " +
                                             std::to_string(m_settings.maxAttempts) + " tries")
                                   : VerifyReplay(job->replay, m_catalogue, m_settings);
        // Neither verified nor refused: a fault of this machine, so the job waits for its lease
        // to run out and another try.
        if (!verdict.verified && verdict.reason.empty()) continue;
        // A result of false needs no action here: the lease was lost and the other verifier's
        // verdict counts.
        auto finished = store.finish(*job, verdict);
        if (std::holds_alternative<DatabaseError>(finished))
            std::fprintf(stderr, "tapline-server verify: submission %lld: %s\n", job->id,
                         std::get<DatabaseError>(finished).message.c_str());
    }
    return 0;
}

} // namespace server
