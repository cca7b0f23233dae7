/*
 * Starts a program, collects what it prints through a pipe, and turns the commit count printed by
 * git into a build number. The calls nest: GetBuildNumber formats what GetBundleVersionCode
 * parses, and that takes its text from GetRevision. A failed command arrives as empty text and
 * ends as the number 1.
 */
#include "services/build_number.h"

#include <charconv>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "services/global_setting.h"

extern char** environ;

std::string Command::ExecuteCommand(const std::vector<std::string>& argv) {
    if (argv.empty()) return "";
    DebugX::Log("Running command: " + argv.front());
    int out[2];
    if (::pipe(out) != 0) return "";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", 0, 0);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    // posix_spawnp finds the end of the arguments by this null pointer.
    args.push_back(nullptr);
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string output;
    if (spawned == 0) {
        char buffer[256];
        ssize_t n;
        // Reading comes before waitpid: a child that fills the pipe blocks until someone reads, so
        // waiting for its exit first could hang both.
        while ((n = ::read(out[0], buffer, sizeof buffer)) > 0)
            output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    if (spawned != 0) {
        DebugX::Log("Got exception: cannot start " + argv.front());
        return "";
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    DebugX::Log(output);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "";
    return output;
}

std::string BuildNumber::GetRevision() {
    return Command::ExecuteCommand({"git", "rev-list", "--count", "HEAD"});
}

int BuildNumber::GetBundleVersionCode() {
    GlobalSetting::LoadConfigData();
    std::string revision = GetRevision();
    while (!revision.empty() && (revision.back() == '\n' || revision.back() == '\r'))
        revision.pop_back();
    int number = 0;
    // "1234\n" has become "1234" by now. For "12a" the parsing stops at the "a", short of the end,
    // and the answer is 1.
    auto [end, ec] = std::from_chars(revision.data(), revision.data() + revision.size(), number);
    if (revision.empty() || ec != std::errc() || end != revision.data() + revision.size()) return 1;
    return number;
}

std::string BuildNumber::GetBuildNumber() {
    return std::to_string(GetBundleVersionCode());
}
