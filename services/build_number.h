#pragma once
// Build-time tools: the build number is the count of commits in the source repository's
// history. The running game never calls these; the build writes their answer into the
// executable.

#include <string>
#include <vector>

class Command {
public:
    // Runs the program with these arguments, without a shell, and answers its standard output;
    // empty when it cannot be started or fails. Nothing in the arguments is interpreted.
    static std::string ExecuteCommand(const std::vector<std::string>& argv);
};

class BuildNumber {
public:
    static std::string GetRevision();
    // The revision as a number, or 1 when it is not one.
    static int GetBundleVersionCode();
    static std::string GetBuildNumber();
};
