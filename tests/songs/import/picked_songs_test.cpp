// What a player picks at once in the browser: a folder of song folders, a simfile with its
// audio, loose audio files. Each song is found once, in name order, and nothing else is.

#include <gtest/gtest.h>

#include <fstream>

#include "songs/import/picked_songs.h"

namespace tapline::song_import {
namespace {

namespace fs = std::filesystem;

TEST(PickedSongs, FindsEachSongOnceInNameOrder) {
    const fs::path root =
        fs::temp_directory_path() /
        ("tapline-picked-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::remove_all(root);
    for (const char* file :
         {"Songs/Band - Loud/song.ini", "Songs/Band - Loud/notes.mid", "Songs/Band - Loud/song.ogg",
          "Songs/Band - Loud/guitar.ogg", "Songs/Band - Loud/extra/preview.ogg",
          "Songs/calm/song.ini", "Songs/calm/notes.chart", "Songs/calm/song.ogg", "Steps/tune.sm",
          "Steps/tune.mp3", "Maps/map [Hard].osu", "Maps/audio.mp3", "b.flac", "a.MP3", "cover.png",
          "notes.txt", "Empty/readme.txt"}) {
        fs::create_directories((root / file).parent_path());
        std::ofstream(root / file) << "x";
    }
    const std::vector<fs::path> expected = {root / "a.MP3",      root / "b.flac",
                                            root / "Maps",       root / "Songs/Band - Loud",
                                            root / "Songs/calm", root / "Steps"};
    EXPECT_EQ(songs_among(root), expected);
    fs::remove_all(root);
}

// A song folder without its chart is still offered, so that the importer says what is missing.
TEST(PickedSongs, NoSongFolderIsLeftUnsaid) {
    const fs::path root = fs::temp_directory_path() / "tapline-picked-none";
    fs::remove_all(root);
    fs::create_directories(root / "inner");
    std::ofstream(root / "inner" / "song.ini") << "[song]";
    std::ofstream(root / "picture.jpg") << "x";
    EXPECT_EQ(songs_among(root), std::vector<fs::path>{root / "inner"});
    fs::remove(root / "inner" / "song.ini");
    EXPECT_TRUE(songs_among(root).empty());
    EXPECT_TRUE(songs_among(root / "missing").empty());
    fs::remove_all(root);
}

} // namespace
} // namespace tapline::song_import
