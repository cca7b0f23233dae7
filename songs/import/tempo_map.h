#pragma once
// Beats to seconds through a tempo map with pauses: MIDI and .chart tempo events, StepMania's
// BPMs, stops and delays. Times are exact sums of the map's segments (no stepping).

#include <vector>

namespace tapline::song_import {

class TempoMap {
public:
    explicit TempoMap(double secondsPerBeat = 0.5) { m_tempos.push_back({0, secondsPerBeat, 0}); }

    // From `beat` on; changes may come in any order, the last one given at a beat wins.
    void set_tempo(double beat, double secondsPerBeat);
    // The music stands still for `seconds` at `beat`. A stop holds after the notes on its beat,
    // a delay before them.
    void add_pause(double beat, double seconds, bool beforeNotesOnBeat);

    double seconds(double beat) const;
    double first_seconds_per_beat() const;

private:
    struct Tempo {
        double beat;
        double secondsPerBeat;
        double startSeconds; // filled by prepare()
    };
    struct Pause {
        double beat;
        double seconds;
        bool before;
        double total; // filled by prepare()
    };
    void prepare() const;

    mutable std::vector<Tempo> m_tempos;
    mutable std::vector<Pause> m_pauses;
    mutable bool m_prepared = false;
};

} // namespace tapline::song_import
