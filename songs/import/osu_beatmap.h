#pragma once
// osu! beatmaps (.osu): one difficulty a file. Mania maps give lanes from x; the other modes
// give times, with x spread over five lanes for the gestures.

#include <string>
#include <string_view>

#include "platform/result.h"
#include "songs/import/human_chart.h"

namespace tapline::song_import {

// One difficulty: the song's tags, its audio file and one track (not yet ranked or named).
platform::Result<HumanSong> read_osu(std::string_view text, const std::string& file);

} // namespace tapline::song_import
