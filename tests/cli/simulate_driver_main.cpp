// `tapline simulate` on its own, for runs measured from outside (time, peak memory).

#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/simulate.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    auto common = TakeCommonOptions(args);
    if (!common) return 2;
    return RunSimulate(args, *common);
}
