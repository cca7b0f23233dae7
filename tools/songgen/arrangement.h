#pragma once
// What each instrument plays, bar by bar, on the song's beat grid: the drums, a bass line on
// the chord roots, a chord pad, and a lead melody written in two-bar phrases that repeat the
// way songs do (a second chorus sings the first one's tune). The same seed gives the same song.

#include <cstdint>
#include <vector>

#include "tools/songgen/beat_grid.h"
#include "tools/songgen/description.h"
#include "tools/songgen/theory.h"

namespace tapline::songgen {

struct Section {
    SectionKind kind = SectionKind::Verse;
    int first_bar = 0;
    int bars = 0;
};

// A pitched note. `step` and `length` are in grid steps from the song's first beat.
struct Note {
    int step = 0;
    int length = 1;
    int pitch = 60; // MIDI
    float velocity = 1;
    bool accent = false; // a stressed moment: a section's first note, a leap, a phrase start
};

enum class Drum { Kick, Snare, Clap, ClosedHat, OpenHat, Crash, Rim };
inline constexpr int kDrumCount = 7;

struct DrumHit {
    Drum drum = Drum::Kick;
    int step = 0;
    float velocity = 1;
};

struct Arrangement {
    BeatGrid grid;
    Key key;
    Instruments instruments;
    std::vector<Section> sections;
    std::vector<int> chords; // the root degree of each bar's chord
    std::vector<Note> lead;  // in time order, never overlapping
    std::vector<Note> bass;
    std::vector<Note> pad;
    std::vector<DrumHit> drums;

    int bars() const { return static_cast<int>(chords.size()); }
    int total_steps() const { return bars() * grid.steps_per_bar(); }
    const Section& section_at(int step) const;
};

Arrangement arrange(const SongDescription& song);

// A small deterministic random source (splitmix64): the same on every machine and library.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next();
    int below(int n); // 0 to n - 1
    bool chance(double p);

private:
    std::uint64_t m_state;
};

} // namespace tapline::songgen
