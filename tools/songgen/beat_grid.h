#pragma once
// The beat grid a song is written on: bars of four beats, each beat four steps (sixteenths).
// Music and charts both place everything on it, so every note a player meets falls on a sound.

namespace tapline::songgen {

struct BeatGrid {
    int bpm = 120;
    int steps_per_beat = 4;
    int beats_per_bar = 4;
    // Share of an eighth note taken by its first sixteenth: 50 is straight, 60 a lazy groove,
    // 67 a full shuffle. Swing delays the odd steps only.
    int swing_percent = 50;
    double first_beat = 0; // seconds on the music clock

    int steps_per_bar() const { return steps_per_beat * beats_per_bar; }
    double beat_seconds() const { return 60.0 / bpm; }
    double step_seconds() const { return beat_seconds() / steps_per_beat; }
    double bar_seconds() const { return beat_seconds() * beats_per_bar; }
    bool swung() const { return swing_percent != 50; }

    // Steps between the places a chart may use: every step, or every other step when swing
    // moves the odd ones, so that chart times stay whole multiples from the first beat.
    int chart_unit() const { return swung() ? 2 : 1; }

    double time_of(int step) const {
        const int pairs = step >= 0 ? step / 2 : -((1 - step) / 2);
        double t = first_beat + pairs * 2 * step_seconds();
        if (step - 2 * pairs == 1) t += 2 * step_seconds() * swing_percent / 100.0;
        return t;
    }
};

} // namespace tapline::songgen
