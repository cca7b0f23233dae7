#pragma once
// The commands of the `tapline` executable, each a few lines over RunGame (see the command-line
// contract); `tapline --version` and `help` are its main()'s.

#include <string>
#include <vector>

extern const char* const kUsage;

// Reads the options of `command` ("" for `tapline` alone: the window, else the headless demo)
// and runs it; answers the exit code (2, with the usage, for bad arguments).
int RunCommand(const std::string& command, const std::vector<std::string>& args);
