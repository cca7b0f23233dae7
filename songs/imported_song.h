#pragma once
// A song the player brought in: stored under DATA_DIR/songs/ID/ as song.json (this record),
// chart.json and music.ogg. The id comes from the song's own files, so importing the same song
// again lands on the same folder, and its scores and favourite with it.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json_record.h"

namespace tapline {

struct ImportedSongInfo {
    std::string id; // eight hexadecimal digits
    std::string title;
    std::string artist;
    std::string source; // fof, sm, osu
    double length = 0;  // seconds of music
    double bpm = 0;
    std::string charter;
    std::string licence;
    std::vector<std::string> remarks; // what the conversion left out
    std::string digest;               // SHA-256 of the imported files, hexadecimal

    bool operator==(const ImportedSongInfo&) const = default;
    TAPLINE_RECORD(ImportedSongInfo, id, title, artist, source, length, bpm, charter, licence,
                   remarks, digest)
};

namespace imported_song_files {
inline constexpr const char* Folder = "songs";
inline constexpr const char* Info = "song.json";
inline constexpr const char* Chart = "chart.json";
inline constexpr const char* Music = "music.ogg";
} // namespace imported_song_files

// An id as the importer makes them: eight lower-case hexadecimal digits (also what makes a
// folder name safe to use).
inline bool is_imported_song_id(std::string_view id) {
    if (id.size() != 8) return false;
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

} // namespace tapline
