#pragma once
// Just enough music theory to write in a key: scales, scale degrees as pitches, and the
// triads built on them. Degrees count from 0 (the tonic) and may go below 0 or past 6 into
// the neighbouring octaves.

#include <array>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace tapline::songgen {

enum class Mode { Major, Minor };

struct Key {
    int tonic = 0; // pitch class, 0 = C
    Mode mode = Mode::Major;
    bool operator==(const Key&) const = default;
};

// "C major", "F# minor", "Bb major" (the letter, an optional # or b, then major or minor).
platform::Result<Key> parse_key(std::string_view text);
std::string key_name(Key key);

// Semitones above the tonic of the seven degrees (natural minor for Minor).
const std::array<int, 7>& scale_of(Mode mode);

int floor_div(int a, int b);
int floor_mod(int a, int b);

// The MIDI pitch of `degree`, where degree 0 is the tonic at `tonic_midi`.
int degree_pitch(Key key, int tonic_midi, int degree);

// The tonic's MIDI pitch in the octave that starts at `low` (low <= result < low + 12).
int tonic_at_or_above(Key key, int low);

// Whether `degree` is a tone of the triad on `chord_root` (root, third or fifth).
bool in_triad(int chord_root, int degree);

// The triad tone nearest `degree`; on a tie, the one in the direction of `lean` (+1 up, -1
// down).
int nearest_triad_tone(int chord_root, int degree, int lean);

// The pitch classes of the triad on `chord_root`.
std::array<int, 3> triad_pitch_classes(Key key, int chord_root);

} // namespace tapline::songgen
