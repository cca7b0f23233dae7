/*
 * Walks a folder tree depth first and lists what can be imported. A folder that directly holds a
 * chart file goes in as one entry and is not searched further; elsewhere the audio files are
 * entries of their own, ahead of what the subfolders hold.
 */
#include "songs/import/picked_songs.h"

#include <algorithm>

#include "songs/import/audio_import.h"
#include "songs/import/text.h"

namespace tapline::song_import {

namespace {

namespace fs = std::filesystem;

bool is_chart_file(const fs::path& file) {
    const std::string name = lower(file.filename().string());
    const std::string ext = lower(file.extension().string());
    return name == "song.ini" || name == "notes.mid" || name == "notes.chart" || ext == ".sm" ||
           ext == ".ssc" || ext == ".osu";
}

void collect(const fs::path& folder, int depth, std::vector<fs::path>& songs) {
    std::vector<fs::path> files, folders;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        // A link met on the way is neither listed nor followed, so it cannot lead the walk out of
        // the root.
        if (entry.is_symlink(ec)) continue;
        if (entry.is_directory(ec))
            folders.push_back(entry.path());
        else if (entry.is_regular_file(ec))
            files.push_back(entry.path());
    }
    if (std::any_of(files.begin(), files.end(), is_chart_file)) {
        songs.push_back(folder);
        return; // its audio is the song's own
    }
    // Directory order is unspecified, so files and folders are sorted to list the same tree the
    // same way each time.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files)
        if (is_audio_file(file)) songs.push_back(file);
    // Deeper than this no player keeps songs; it bounds a folder that links into itself.
    if (depth >= 8) return;
    std::sort(folders.begin(), folders.end());
    for (const fs::path& inner : folders)
        collect(inner, depth + 1, songs);
}

} // namespace

std::vector<fs::path> songs_among(const fs::path& root) {
    std::vector<fs::path> songs;
    collect(root, 0, songs);
    return songs;
}

} // namespace tapline::song_import
