// `tapline simulate` on its own, for runs measured from outside (time, peak memory).

#include <string>
#include <vector>

#include "cli/simulate.h"
#include "scenes/game_options.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    auto options = ParseGameOptions("simulate", args);
    if (!options) return 2;
    return RunSimulate(*options);
}
