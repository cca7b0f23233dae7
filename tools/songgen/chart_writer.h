#pragma once
// Charts written from the arrangement, on its beat grid: one track per difficulty the
// description lists. Notes fall on lead notes (and, in the harder tracks, on kicks and snares);
// long lead notes become holds, accents slides, the opening of a chorus a two-finger slide.
// Density grows from Easy to Crazy. Times are on the grid, rounded to 1 ms.

#include <string>
#include <string_view>
#include <vector>

#include "songs/chart.h"
#include "tools/songgen/arrangement.h"
#include "tools/songgen/description.h"

namespace tapline::songgen {

struct ChartNote {
    std::string_view name; // a note_label
    int step = 0;          // on the grid, from the first beat
    int end_step = 0;      // holds: where the hold is let go; otherwise = step
    double time = 0;       // seconds, rounded to 1 ms
    double duration = 0;   // holds only, rounded to 1 ms
};

struct ChartTrack {
    Difficulty difficulty = Difficulty::Easy;
    std::vector<ChartNote> notes;
};

struct GeneratedChart {
    int bpm = 0;
    std::string title;
    std::vector<ChartTrack> tracks;
};

GeneratedChart write_chart(const SongDescription& song, const Arrangement& arrangement);

// The chart as JSON text, one note a line.
std::string chart_json(const GeneratedChart& chart);

double round_to_ms(double seconds);

} // namespace tapline::songgen
