// tapline_assetgen: synthesises the game's generated assets.
//   tapline_assetgen sounds OUTDIR              the effect sounds, as OUTDIR/NAME.ogg
//   tapline_assetgen charts ASSETS              the charts of ASSETS/Songs/*.txt, as
//                                               ASSETS/Data/Note/NAME.json (committed)
//   tapline_assetgen music ASSETS OUTDIR        the music of every song description
//   tapline_assetgen song DESCRIPTION OUTDIR    the music of one song description
// Music goes to OUTDIR/Music/NAME.ogg when shipped, OUTDIR/bucket/Music/NAME.ogg when it lives
// in the cloud. Exit 0 on success, 1 when reading or writing fails, 2 for bad arguments.

#include <iostream>
#include <string_view>

#include "tools/effects.h"
#include "tools/songgen/song_files.h"

namespace {

int usage() {
    std::cerr << "usage: tapline_assetgen sounds OUTDIR\n"
                 "       tapline_assetgen charts ASSETS\n"
                 "       tapline_assetgen music ASSETS OUTDIR\n"
                 "       tapline_assetgen song DESCRIPTION OUTDIR\n";
    return 2;
}

int report(const platform::Status& status) {
    if (status) return 0;
    std::cerr << "tapline_assetgen: " << status.error().message << "\n";
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string_view command = argv[1];
    for (int i = 2; i < argc; ++i)
        if (std::string_view(argv[i]).empty()) return usage();
    namespace songgen = tapline::songgen;
    if (command == "sounds") {
        if (argc != 3) return usage();
        if (auto written = tapline::assetgen::write_effect_sounds(argv[2]); !written)
            return report(written);
        std::cout << "tapline_assetgen: wrote " << tapline::assetgen::effect_sounds().size()
                  << " sounds to " << argv[2] << "\n";
        return 0;
    }
    if (command == "charts") {
        if (argc != 3) return usage();
        return report(songgen::write_charts(argv[2], std::cout));
    }
    if (command == "music") {
        if (argc != 4) return usage();
        return report(songgen::write_music(argv[2], argv[3], std::cout));
    }
    if (command == "song") {
        if (argc != 4) return usage();
        return report(songgen::write_song_music(argv[2], argv[3], std::cout));
    }
    std::cerr << "tapline_assetgen: unknown command \"" << command << "\"\n";
    return usage();
}
