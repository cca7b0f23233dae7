/*
 * Runs a command to its end, after which the JSON lines it left can be parsed and picked out by
 * event name; the fixture supplies the folder they lie in.
 */
#pragma once
// Running `tapline window` as a process in tests: its trace read back, a folder per test that
// is kept when the test fails.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "tests/support/test_engine.h"

namespace tapline::testing {

inline int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    // A command ended by a signal has no exit code, so it gives -1, which no real code (0 to 255)
    // can equal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::vector<nlohmann::json> ReadTrace(const std::filesystem::path& file) {
    std::vector<nlohmann::json> lines;
    std::ifstream in(file);
    // A file that cannot be opened gives an empty list, while a line that is not JSON throws.
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

inline std::vector<nlohmann::json> Events(const std::vector<nlohmann::json>& trace,
                                          const std::string& event) {
    std::vector<nlohmann::json> found;
    for (const nlohmann::json& line : trace)
        if (line["event"] == event) found.push_back(line);
    return found;
}

class WindowRun : public ::testing::Test {
protected:
    void TearDown() override {
        if (HasFailure())
            std::printf("kept for a look: %s\n", folder.c_str());
        else
            std::filesystem::remove_all(folder);
    }
    std::filesystem::path folder = make_temp_folder("window");
};

} // namespace tapline::testing
