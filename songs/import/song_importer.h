#pragma once
// One path (a song folder, a simfile, a beatmap) into a song of the player's own under
// DATA_DIR/songs/ID/. The song is built in a hidden folder beside the others and renamed into
// place whole, so a failed import leaves nothing behind and a crash leaves no half song.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/result.h"
#include "songs/import/one_column.h"
#include "songs/imported_song.h"

namespace tapline::song_import {

struct ImportRequest {
    std::filesystem::path path;
    std::optional<std::string> title;
    std::optional<std::string> artist;
};

struct ImportedSong {
    ImportedSongInfo info;
    std::filesystem::path chart;
    std::filesystem::path music;
    std::vector<TrackCounts> tracks;
    bool alreadyThere = false; // the same song was imported before: nothing was written
};

// Larger chart files are refused: no chart is that big.
inline constexpr std::uintmax_t kMaxChartBytes = 16u << 20;
inline constexpr std::uintmax_t kMaxStemBytes = 512u << 20;

// Progress from 0 to 1, called on the importing thread.
using ImportProgress = std::function<void(float)>;

// A song converted and mixed, not yet stored anywhere.
struct ConvertedSong {
    ImportedSongInfo info;
    std::string chartText;
    std::string music; // Ogg Vorbis bytes
    std::vector<TrackCounts> tracks;
};

// Errors name the file and the problem, in one line.
platform::Result<ConvertedSong> convert_song(const ImportRequest& request,
                                             const ImportProgress& progress = {});

platform::Result<ImportedSong> import_song(const ImportRequest& request,
                                           const std::filesystem::path& dataFolder,
                                           const ImportProgress& progress = {});

} // namespace tapline::song_import
