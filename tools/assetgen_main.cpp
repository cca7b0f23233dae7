// tapline_assetgen: synthesises the game's generated assets.
//   tapline_assetgen sounds OUTDIR    the effect sounds, as OUTDIR/NAME.ogg
// Exit 0 on success, 1 when writing fails, 2 for bad arguments.

#include <iostream>
#include <string_view>

#include "tools/effects.h"

namespace {

int usage() {
    std::cerr << "usage: tapline_assetgen sounds OUTDIR\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string_view command = argv[1];
    if (command == "sounds") {
        if (argc != 3 || std::string_view(argv[2]).empty()) return usage();
        if (auto written = tapline::assetgen::write_effect_sounds(argv[2]); !written) {
            std::cerr << "tapline_assetgen: " << written.error().message << "\n";
            return 1;
        }
        std::cout << "tapline_assetgen: wrote " << tapline::assetgen::effect_sounds().size()
                  << " sounds to " << argv[2] << "\n";
        return 0;
    }
    std::cerr << "tapline_assetgen: unknown command \"" << command << "\"\n";
    return usage();
}
