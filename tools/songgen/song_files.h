#pragma once
// The song generator's two jobs over an assets folder: the charts, committed as text, and the
// music, generated into the build tree. Descriptions are read from ASSETS/Songs/*.txt.
//
//   charts: ASSETS/Data/Note/NAME.json for every song with tracks
//   music:  OUT/Music/NAME.ogg (shipped) or OUT/bucket/Music/NAME.ogg (cloud)

#include <filesystem>
#include <iosfwd>

#include "platform/result.h"
#include "tools/songgen/description.h"

namespace tapline::songgen {

std::filesystem::path descriptions_folder(const std::filesystem::path& assets);
// Paths named after the song; the writers below refuse a name that is not safe as a file name.
std::filesystem::path chart_file(const std::filesystem::path& assets, const SongDescription& song);
// Where the song's music goes below `out`, by its `music:` place.
std::filesystem::path music_file(const std::filesystem::path& out, const SongDescription& song);

// The chart text the generator writes for a song (empty for a song without tracks).
std::string chart_text(const SongDescription& song);

platform::Status write_charts(const std::filesystem::path& assets, std::ostream& log);
platform::Status write_music(const std::filesystem::path& assets, const std::filesystem::path& out,
                             std::ostream& log);
// One song's music; also removes a file left at its other place by an earlier description.
platform::Status write_song_music(const std::filesystem::path& description,
                                  const std::filesystem::path& out, std::ostream& log);

} // namespace tapline::songgen
