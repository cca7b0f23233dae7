#pragma once
// A human chart into the game's one column. The author's times are the value: every time that
// holds one or more notes becomes one note at that time (a chord is one note), sustains become
// holds that end before the next note, and the chart's own motion gives the gestures: a jump
// far across the lanes a slide that way, a wide chord the two-finger spread, kept rare enough
// that the track still reads as written.

#include <string>
#include <vector>

#include "platform/result.h"
#include "songs/chart.h"
#include "songs/import/human_chart.h"

namespace tapline::song_import {

// Tuning of the conversion, in seconds.
struct OneColumnRules {
    double chordWindow = 0.001; // notes closer than this are one chord
    double minHold = 0.25;      // shorter sustains are taps
    double holdGap = 0.125;     // a hold lets go this long before the next note
    double gestureGap = 1.0;    // between two gestures
    double gestureRoom = 0.2;   // free time a gesture needs before and after it
};

struct TrackCounts {
    std::string mode;
    int notes = 0, holds = 0, slides = 0, spreads = 0;
};

struct OneColumnChart {
    SongNoteData chart;
    std::vector<TrackCounts> counts; // per track, in track order
    // Music to put before the song when the chart starts before it (its notes are that much
    // later); 0 for nearly every chart.
    double lead = 0;
    double lastNoteEnd = 0;
    std::vector<std::string> remarks; // tracks left out, and why
};

// Fails when no track has a note, or a note lies beyond what the board can place.
platform::Result<OneColumnChart> to_one_column(const HumanSong& song,
                                               const OneColumnRules& rules = {});

// The chart's text: one note a line, times to 0.1 ms, the same bytes for the same chart.
std::string chart_text(const SongNoteData& chart);

} // namespace tapline::song_import
