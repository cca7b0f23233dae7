#pragma once
// A chart as its author wrote it, on the music's clock, before it becomes one column: what every
// reader of an outside format gives the converter.

#include <optional>
#include <string>
#include <vector>

#include "songs/chart.h"

namespace tapline::song_import {

// One gem, arrow or hit object in one lane. `end` equals `time` for a note without sustain.
struct HumanNote {
    double time = 0; // seconds from the start of the music
    double end = 0;
    int lane = 0;
};

struct HumanTrack {
    std::string name;                // the file's own name for the difficulty
    std::optional<Difficulty> named; // what its name maps to, where the format names levels
    double rank = 0;                 // orders tracks from easiest to hardest
    int lanes = 5;
    std::vector<HumanNote> notes;
};

struct HumanSong {
    std::string title;
    std::string artist;
    std::string charter;
    double bpm = 0;                 // the first tempo, informational
    std::vector<std::string> audio; // file names beside the chart, mixed together
    std::vector<HumanTrack> tracks;
    std::vector<std::string> remarks; // what the conversion left out, for the song's info
};

} // namespace tapline::song_import
