/*
 * Parses and names keys, and turns scale degrees into pitches and triad tones. Degrees are split
 * into an octave and a step of the seven-note scale by floor_div() and floor_mod(), so those below
 * the tonic work like those above it. Pitch classes wrap at 12 in the same way.
 */
#include "tools/songgen/theory.h"

#include <cctype>
#include <cstdlib>

#include "tools/songgen/text.h"

namespace tapline::songgen {

namespace {

constexpr std::array<int, 7> kMajor = {0, 2, 4, 5, 7, 9, 11};
constexpr std::array<int, 7> kMinor = {0, 2, 3, 5, 7, 8, 10};
constexpr std::array<int, 7> kLetterPitch = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
constexpr std::array<const char*, 12> kPitchNames = {"C",  "C#", "D",  "Eb", "E",  "F",
                                                     "F#", "G",  "Ab", "A",  "Bb", "B"};

} // namespace

// Only the first letter may be in either case; "major" and "minor" must be lower case. The space
// before them is optional.
platform::Result<Key> parse_key(std::string_view text) {
    const std::string_view whole = trim(text);
    const platform::Error bad{
        "expected a key like \"C major\", \"F# minor\" or \"Bb major\", got \"" +
        std::string(whole) + "\""};
    if (whole.empty()) return bad;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(whole[0])));
    if (letter < 'A' || letter > 'G') return bad;
    Key key;
    key.tonic = kLetterPitch[static_cast<std::size_t>(letter - 'A')];
    std::string_view rest = whole.substr(1);
    if (!rest.empty() && (rest[0] == '#' || rest[0] == 'b')) {
        // The wrap keeps the tonic in 0 to 11: "Cb" gives 0 - 1 = -1, which becomes 11.
        key.tonic = floor_mod(key.tonic + (rest[0] == '#' ? 1 : -1), 12);
        rest.remove_prefix(1);
    }
    rest = trim(rest);
    if (rest == "major") {
        key.mode = Mode::Major;
    } else if (rest == "minor") {
        key.mode = Mode::Minor;
    } else {
        return bad;
    }
    return key;
}

// Needs a tonic from 0 to 11. Each pitch class has one spelling, so a key read as "Db major" comes
// back as "C# major".
std::string key_name(Key key) {
    return std::string(kPitchNames[static_cast<std::size_t>(key.tonic)]) +
           (key.mode == Mode::Major ? " major" : " minor");
}

const std::array<int, 7>& scale_of(Mode mode) {
    return mode == Mode::Major ? kMajor : kMinor;
}

// Rounds towards negative infinity, where plain division rounds towards zero; `b` must be
// positive. For -1 and 7 it gives -((1 + 6) / 7) = -1, so floor_mod() gives 6.
int floor_div(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

int floor_mod(int a, int b) {
    return a - floor_div(a, b) * b;
}

// In C major with the tonic at 60, degree -1 is 60 - 12 + 11 = 59.
int degree_pitch(Key key, int tonic_midi, int degree) {
    return tonic_midi + 12 * floor_div(degree, 7) +
           scale_of(key.mode)[static_cast<std::size_t>(floor_mod(degree, 7))];
}

// For tonic 9 and low 40, floor_mod(-31, 12) is 5, giving 45.
int tonic_at_or_above(Key key, int low) {
    return low + floor_mod(key.tonic - low, 12);
}

bool in_triad(int chord_root, int degree) {
    const int above = floor_mod(degree - chord_root, 7);
    return above == 0 || above == 2 || above == 4;
}

int nearest_triad_tone(int chord_root, int degree, int lean) {
    if (in_triad(chord_root, degree)) return degree;
    // A lean of 0 counts as up. On root 0, degree 1 lies between 0 and 2, so it goes to 2 unless
    // the lean is negative.
    const int first = lean >= 0 ? 1 : -1;
    for (int distance = 1; distance <= 3; ++distance) {
        if (in_triad(chord_root, degree + first * distance)) return degree + first * distance;
        if (in_triad(chord_root, degree - first * distance)) return degree - first * distance;
    }
    return degree; // unreachable: a triad tone is at most two degrees away
}

std::array<int, 3> triad_pitch_classes(Key key, int chord_root) {
    std::array<int, 3> classes{};
    for (int i = 0; i < 3; ++i)
        classes[static_cast<std::size_t>(i)] =
            floor_mod(degree_pitch(key, key.tonic, chord_root + 2 * i), 12);
    return classes;
}

} // namespace tapline::songgen
