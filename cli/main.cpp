// The `tapline` executable: plays the game, or runs one of the tool commands.

#include <cstdio>
#include <string>
#include <vector>

#include "build_number.h"
#include "cli/commands.h"
#include "platform/resources.h"
#include "scenes/game_options.h"
#include "services/global_setting.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const std::string command = TakeCommand(args);
    if (command == "--version" || command == "version") {
        auto options = ParseGameOptions(command, args);
        // Options that fail to parse give way to default ones, so the version is still printed.
        std::filesystem::path config =
            FindAssetsFolder(options ? *options : GameOptions{}) / "config.json.android";
        // Stays default-made when the config cannot be read or parsed; the exit code is 0 even
        // then.
        ConfigJson version;
        if (auto text = platform::read_file(config)) {
            if (auto parsed = GlobalSetting::ParseConfig(*text, config.string())) version = *parsed;
        }
        std::printf("tapline %s (build %s)\n", version.AppVersion.c_str(), TAPLINE_BUILD_NUMBER);
        return 0;
    }
    // Caught before RunCommand, which does not know these names and would answer with code 2 and
    // the usage on stderr.
    if (command == "help" || command == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    return RunCommand(command, args);
}
