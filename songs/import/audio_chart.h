#pragma once
// A chart written from the music: notes on the points of the beat grid where the sound changes
// most, and on the stronger places of the beat, kept until each difficulty's density, holds where
// the sound is sustained, slides on the accents that end phrases, the two-finger spread on the
// strongest accents of Hard and Crazy, and nothing in silence.

#include <string>
#include <vector>

#include "songs/chart.h"
#include "songs/import/audio_analysis.h"

namespace tapline::song_import {

struct DifficultyStyle {
    Difficulty difficulty;
    int division;        // the finest grid: 2 = half beats, 4 = quarter beats
    double minGap;       // seconds between two notes at the least
    double share;        // of the music's note rate
    double maxPerSecond; // and never more than this
    bool spreads;        // the two-finger spread
    double minHold;      // shortest hold, seconds
};

// Easy, Normal, Hard, Crazy: the order of the chart's tracks.
const std::vector<DifficultyStyle>& audio_chart_styles();

// The chart's tracks in the styles' order; a track the music gives no note for gets one note
// on its first beat, so that every track can be played.
SongNoteData write_audio_chart(const AudioFeatures& features, const BeatGrid& grid,
                               const std::string& title);

// Note times of a track, a chord (notes closer than 1 ms) counted once.
std::vector<double> note_times(const SongNoteTrack& track);

// The F-measure of `found` against `reference` at a tolerance (seconds), each reference time
// matched at most once, closest pairs first.
double f_measure(const std::vector<double>& found, const std::vector<double>& reference,
                 double tolerance);

} // namespace tapline::song_import
