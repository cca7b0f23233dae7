#pragma once
// The songs among a set of files a player picked at once (the browser's file picker gives a
// folder's files, or a handful of loose ones): each folder that holds a chart (or a song.ini) is
// one song, and each audio file outside such folders is one song of its own.

#include <filesystem>
#include <vector>

namespace tapline::song_import {

// Every song path under `root`, in name order, for import_song.
std::vector<std::filesystem::path> songs_among(const std::filesystem::path& root);

} // namespace tapline::song_import
