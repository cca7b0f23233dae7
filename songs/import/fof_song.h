#pragma once
// The song folder of the Frets on Fire layout (also Phase Shift's and Clone Hero's): song.ini,
// notes.mid or notes.chart, and Ogg stems. Each reader takes the bytes of one file.

#include <map>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "songs/import/human_chart.h"

namespace tapline::song_import {

// The [song] section, keys in lower case, values trimmed and in UTF-8.
struct SongIni {
    std::map<std::string, std::string> values;
    std::string get(const std::string& key) const;
    // `delay` in seconds (0 when absent or not a number).
    double delay_seconds() const;
};

platform::Result<SongIni> read_song_ini(std::string_view text, const std::string& file);

// The guitar part of notes.mid: the track named PART GUITAR or T1 GEMS, else the first track
// with notes in the four difficulty ranges. Times are shifted by `delaySeconds`.
platform::Result<HumanSong> read_fof_midi(std::string_view bytes, const std::string& file,
                                          double delaySeconds);

// The *Single sections of notes.chart, through its [SyncTrack], shifted by its Offset and
// by `delaySeconds`; its [Song] gives title, artist and the music stream.
platform::Result<HumanSong> read_fof_chart(std::string_view text, const std::string& file,
                                           double delaySeconds);

// The stems of a folder, in mixing order, that exist among `names` (crowd noise is left out).
bool is_fof_stem(std::string_view fileName);

} // namespace tapline::song_import
