// Converts a song from outside into a catalogue song at build time, by the same importer the
// player's songs go through: its chart as the resource Data/Note/NAME.json and its music as the
// cloud object bucket/Music/NAME.ogg, both below OUTDIR.
//
//   tapline_catalogue_song SONG_PATH NAME OUTDIR

#include <cstdio>
#include <filesystem>

#include "platform/preferences.h"
#include "songs/import/song_importer.h"

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    if (argc != 4) {
        std::fprintf(stderr, "usage: tapline_catalogue_song SONG_PATH NAME OUTDIR\n");
        return 2;
    }
    const fs::path out = argv[3];
    const std::string name = argv[2];
    auto song = tapline::song_import::convert_song({argv[1], std::nullopt, std::nullopt});
    if (!song) {
        std::fprintf(stderr, "tapline_catalogue_song: %s\n", song.error().message.c_str());
        return 1;
    }
    std::error_code ec;
    for (const char* folder : {"Data/Note", "bucket/Music"})
        fs::create_directories(out / folder, ec);
    for (auto [file, bytes] : {std::pair{out / "Data/Note" / (name + ".json"), &song->chartText},
                               std::pair{out / "bucket/Music" / (name + ".ogg"), &song->music}}) {
        if (auto written = platform::write_file_atomically(file, *bytes); !written) {
            std::fprintf(stderr, "tapline_catalogue_song: %s\n", written.error().message.c_str());
            return 1;
        }
    }
    std::printf("  %s:", name.c_str());
    for (const auto& track : song->tracks)
        std::printf(" %s %d", track.mode.c_str(), track.notes);
    std::printf("\n");
    return 0;
}
