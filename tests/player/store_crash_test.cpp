// Kills a child that saves the player record in a loop, at random moments, and reads the store
// back after each kill: it must hold a whole record, the one before or after the interrupted save.
// The delays are real time (the child runs freely); the seed fixes their sequence.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <poll.h>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/preferences.h"
#include "tests/player/crash_record.h"
#include "tests/support/test_engine.h"

namespace {

namespace fs = std::filesystem;

struct Child {
    pid_t pid = -1;
    int ready = -1; // read end of the child's stdout
};

Child start_child(const fs::path& folder) {
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipe_ends[1], STDOUT_FILENO);
        ::close(pipe_ends[0]);
        ::close(pipe_ends[1]);
        ::execl(PLAYER_STORE_CRASH_CHILD, PLAYER_STORE_CRASH_CHILD, folder.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipe_ends[1]);
    if (pid < 0) {
        ::close(pipe_ends[0]);
        return {};
    }
    return {pid, pipe_ends[0]};
}

// True once the child has saved its first record; false if it died or stalled first.
bool wait_until_saving(const Child& child) {
    pollfd ready{child.ready, POLLIN, 0};
    char byte = 0;
    return ::poll(&ready, 1, 10000) == 1 && ::read(child.ready, &byte, 1) == 1;
}

std::string describe_exit(int status) {
    if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    return "stopped";
}

bool leftover_temporary_file(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".tmp") return true;
    return false;
}

} // namespace

TEST(PlayerStoreCrash, EveryKillLeavesTheOldOrTheNewRecordWhole) {
    fs::path folder = tapline::testing::make_temp_folder("player-crash");
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> delay_us(0, 12000);
    constexpr int kKills = 220;

    int stored = 0; // the count of the record in the store before this child ran
    int torn_writes = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        Child child = start_child(folder);
        ASSERT_GT(child.pid, 0) << "cannot start " << PLAYER_STORE_CRASH_CHILD;
        bool saving = wait_until_saving(child);
        if (saving) std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
        ::kill(child.pid, SIGKILL);
        int status = 0;
        ::waitpid(child.pid, &status, 0);
        ::close(child.ready);
        ASSERT_TRUE(saving) << "kill " << kill << ": the child never saved; it "
                            << describe_exit(status);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "kill " << kill << ": the child " << describe_exit(status);
        if (leftover_temporary_file(folder)) ++torn_writes;

        platform::Preferences store(folder);
        ASSERT_EQ(store.load_warnings(), "") << "kill " << kill;
        auto record =
            user_data_from_text(store.get_string("UserData"), "kill " + std::to_string(kill));
        ASSERT_TRUE(record) << record.error().message;
        int k = record->totalPlayCount;
        ASSERT_GT(k, stored) << "kill " << kill << ": the store went back to an older record";
        ASSERT_TRUE(*record == crash_test::crash_record(k))
            << "kill " << kill << ": the stored record is not one that was written (count " << k
            << ")";
        stored = k;
    }
    std::cout << kKills << " kills, " << stored << " saves, " << torn_writes
              << " kills left a temporary file behind (killed inside a write)\n";
    fs::remove_all(folder);
}
