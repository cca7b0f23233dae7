/*
 * Turns a song description into the notes of every instrument. arrange lays the planned sections
 * end to end, then lets one seeded random source choose the chords and, after them, the lead
 * tunes; bass, pad and drums draw nothing and follow from the sections, the chords and the chosen
 * styles. The chords come first because the other writers read them or take the song's length from
 * their count. Lead notes are composed as degrees of the key and turned into pitches last. The
 * patterns here are cut for bars of 16 steps, and a song needs at least one bar.
 */
#include "tools/songgen/arrangement.h"

#include <algorithm>
#include <array>
#include <map>
#include <span>
#include <string_view>

namespace tapline::songgen {

// The state moves on by a fixed amount and wraps at 64 bits; the shifts and multiplications
// scramble only the copy that is returned. Changing a constant would change the song that a given
// seed produces.
std::uint64_t Rng::next() {
    std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Takes the remainder, which favours low results by an amount far too small to matter for the
// short lists used here. For n of 1 or less it returns 0 and draws nothing, so the sequence stays
// where it was.
int Rng::below(int n) {
    return n <= 1 ? 0 : static_cast<int>(next() % static_cast<std::uint64_t>(n));
}

// The top 53 bits divided by 2^53 give a value from 0 up to but not including 1, exact in a
// double. So p = 0 never succeeds and p = 1 always does, but a number is drawn either way.
bool Rng::chance(double p) {
    return static_cast<double>(next() >> 11) / 9007199254740992.0 < p;
}

// Relies on the sections being in order without gaps, so testing where each one ends is enough.
// With sections of 4 and 8 bars, step 70 is bar 4, which is not below 4 but is below 12, so the
// second is returned.
const Section& Arrangement::section_at(int step) const {
    const int bar = step / grid.steps_per_bar();
    for (const Section& section : sections)
        if (bar < section.first_bar + section.bars) return section;
    // A step past the end counts as part of the last section. The list must not be empty.
    return sections.back();
}

namespace {

using Progression = std::array<int, 4>;

// Four-bar progressions that sit well in pop writing, as scale degrees of the chord roots.
struct Progressions {
    // The verse list also serves intros and outros, and the chorus list serves breaks;
    // write_chords makes that choice.
    std::vector<Progression> verse, chorus, bridge;
};

// Degrees count from 0, so {0, 4, 5, 3} in C major is C, G, A minor, F. The tables are built once
// and live until the program ends, so the returned reference stays valid.
const Progressions& progressions(Mode mode) {
    static const Progressions major{
        {{0, 4, 5, 3}, {0, 5, 3, 4}, {0, 3, 0, 4}, {5, 3, 0, 4}},
        {{3, 4, 0, 5}, {0, 4, 5, 3}, {3, 0, 4, 5}, {5, 3, 0, 4}},
        {{5, 3, 4, 4}, {3, 4, 5, 5}, {1, 4, 0, 5}},
    };
    static const Progressions minor{
        {{0, 5, 2, 6}, {0, 6, 5, 6}, {0, 3, 6, 2}, {0, 5, 3, 4}},
        {{5, 6, 0, 0}, {5, 2, 6, 0}, {3, 6, 2, 5}, {0, 5, 2, 6}},
        {{3, 4, 5, 6}, {5, 6, 3, 4}, {3, 0, 6, 6}},
    };
    return mode == Mode::Major ? major : minor;
}

// The list must not be empty, since below(0) still gives index 0. The result refers into the list
// itself, so the list has to outlive it.
template <class T>
const T& pick(Rng& rng, const std::vector<T>& options) {
    return options[static_cast<std::size_t>(rng.below(static_cast<int>(options.size())))];
}

std::vector<int> write_chords(const SongDescription& song, Rng& rng,
                              const std::vector<Section>& sections) {
    const Progressions& table = progressions(song.key.mode);
    // All three are drawn whether or not the song has such sections, so the random numbers left
    // for the melody do not depend on which kinds occur.
    const Progression verse = pick(rng, table.verse);
    const Progression chorus = pick(rng, table.chorus);
    const Progression bridge = pick(rng, table.bridge);
    std::vector<int> chords;
    for (const Section& section : sections) {
        const Progression& p = section.kind == SectionKind::Chorus   ? chorus
                               : section.kind == SectionKind::Break  ? chorus
                               : section.kind == SectionKind::Bridge ? bridge
                                                                     : verse;
        // The count restarts with each section, so a section opens on the first chord of its
        // progression. Six bars play entries 0, 1, 2, 3, 0, 1.
        for (int i = 0; i < section.bars; ++i)
            chords.push_back(p[static_cast<std::size_t>(i % 4)]);
    }
    // Close on the tonic, reached from the dominant (major) or the subtonic (minor).
    chords.back() = 0;
    // Only a closing outro of two bars or more has room for the approach chord; otherwise the bar
    // before the last keeps the chord its progression gave it.
    const Section& last = sections.back();
    if (last.kind == SectionKind::Outro && last.bars >= 2)
        chords[chords.size() - 2] = song.key.mode == Mode::Major ? 4 : 6;
    return chords;
}

// ---- melody ---------------------------------------------------------------------------------

struct Span {
    int start;  // step in a 16-step bar
    int length; // steps
};
using Cell = std::vector<Span>;

// One-bar rhythms by density: sparse, medium, busy; some start after a short rest. Cadences
// close a phrase on a long note.
const std::array<std::vector<Cell>, 3> kCells = {{
    {{{0, 8}, {8, 8}},
     {{0, 4}, {4, 4}, {8, 8}},
     {{0, 12}, {12, 4}},
     {{0, 6}, {6, 2}, {8, 8}},
     {{2, 6}, {8, 8}}},
    {{{0, 4}, {4, 4}, {8, 4}, {12, 4}},
     {{0, 4}, {4, 2}, {6, 2}, {8, 8}},
     {{0, 2}, {2, 2}, {4, 4}, {8, 4}, {12, 4}},
     {{0, 3}, {3, 3}, {6, 2}, {8, 4}, {12, 4}},
     {{0, 6}, {6, 2}, {8, 6}, {14, 2}},
     {{2, 2}, {4, 4}, {8, 4}, {12, 4}}},
    {{{0, 2}, {2, 2}, {4, 2}, {6, 2}, {8, 4}, {12, 4}},
     {{0, 2}, {2, 2}, {4, 4}, {8, 2}, {10, 2}, {12, 2}, {14, 2}},
     {{0, 3}, {3, 3}, {6, 2}, {8, 2}, {10, 2}, {12, 4}},
     {{0, 1}, {1, 1}, {2, 2}, {4, 2}, {6, 2}, {8, 4}, {12, 2}, {14, 2}},
     {{2, 2}, {4, 2}, {6, 2}, {8, 4}, {12, 2}, {14, 2}}},
}};
// The last note stops short of the bar line: the tune takes a breath between phrases.
const std::array<std::vector<Cell>, 3> kCadences = {{
    {{{0, 14}}, {{0, 4}, {4, 10}}, {{0, 8}, {8, 6}}},
    {{{0, 4}, {4, 4}, {8, 6}}, {{0, 4}, {4, 10}}, {{0, 6}, {6, 2}, {8, 6}}},
    {{{0, 4}, {4, 4}, {8, 6}}, {{0, 2}, {2, 2}, {4, 4}, {8, 6}}, {{0, 2}, {2, 2}, {4, 10}}},
}};

// A phrase before it meets the chords: its rhythm and the melodic step from note to note.
struct PhraseShape {
    // Holds a move and not a pitch, so the same phrase can be fitted to whatever chords lie under
    // it when it comes back.
    struct Beat {
        int start; // step within the phrase
        int length;
        int move; // degrees from the previous note
    };
    std::vector<Beat> notes;
};

struct SectionTune {
    std::vector<PhraseShape> phrases; // one per two bars
};

// Fast songs thin the rhythm and slow verses fill it. At 150 bpm a chorus drops from 2 to 1 and a
// verse from 1 to 0; at 90 bpm a verse rises to 2. The result indexes kCells and kCadences, so it
// has to stay within 0 to 2.
int density_of(SectionKind kind, int bpm) {
    int density = kind == SectionKind::Chorus ? 2 : kind == SectionKind::Verse ? 1 : 0;
    if (bpm >= 140) density = std::max(0, density - 1);
    if (bpm <= 95 && kind == SectionKind::Verse) density = 2;
    return density;
}

// Degrees count from the tonic at 0, so a chorus sets off from the fifth and a verse from the
// third, which starts the chorus higher.
int start_degree_of(SectionKind kind) {
    switch (kind) {
    case SectionKind::Chorus:
        return 4;
    case SectionKind::Verse:
        return 2;
    default:
        return 0;
    }
}

// A weighted draw that favours single steps: the weights add up to 18, and 10 of them belong to -1
// and +1. A roll of 9 loses 1, 2 and 5 on the way, leaving 1, which is below the weight 2 of move
// 0, so the note repeats.
int random_move(Rng& rng) {
    static constexpr std::array<std::pair<int, int>, 7> kMoves = {
        {{-3, 1}, {-2, 2}, {-1, 5}, {0, 2}, {1, 5}, {2, 2}, {3, 1}}};
    int total = 0;
    for (auto [_, weight] : kMoves)
        total += weight;
    int roll = rng.below(total);
    for (auto [move, weight] : kMoves) {
        if (roll < weight) return move;
        roll -= weight;
    }
    return 0;
}

// offset is 0 for the first bar of a phrase and 16 for the second. Each note costs one random
// number, so a cell with more notes shifts every later choice.
void add_cell(PhraseShape& shape, const Cell& cell, int offset, Rng& rng) {
    for (const Span& span : cell)
        shape.notes.push_back({offset + span.start, span.length, random_move(rng)});
}

// A-B-A-C: the first phrase comes back, the last one closes on the first phrase's opening.
SectionTune write_tune(SectionKind kind, int bars, int bpm, Rng& rng) {
    const int density = density_of(kind, bpm);
    const auto& cells = kCells[static_cast<std::size_t>(density)];
    const auto& cadences = kCadences[static_cast<std::size_t>(density)];
    PhraseShape a, b;
    const Cell& opening = pick(rng, cells);
    add_cell(a, opening, 0, rng);
    add_cell(a, pick(rng, cadences), 16, rng);
    add_cell(b, pick(rng, cells), 0, rng);
    add_cell(b, pick(rng, cadences), 16, rng);
    PhraseShape c;
    // Copies the opening beats together with their moves, so the closing phrase starts with the
    // same tune and not merely the same rhythm. They stand first in a, one per span of the opening
    // cell, hence opening.size().
    c.notes.assign(a.notes.begin(), a.notes.begin() + static_cast<long>(opening.size()));
    add_cell(c, cadences.front(), 16, rng);

    SectionTune tune;
    // Rounds up, so an odd number of bars gets a final phrase of a single bar.
    const int phrases = (bars + 1) / 2;
    for (int i = 0; i < phrases; ++i) {
        const bool last = i + 1 == phrases;
        // Eight bars make four phrases, a, b, a, c, and four bars make a, c. Two bars make just a,
        // since a tune of one phrase has no opening to return to.
        PhraseShape shape = last && i > 0 ? c : (i % 4 == 1 || i % 4 == 3) ? b : a;
        if (bars % 2 == 1 && last) { // a one-bar phrase: its cadence only
            PhraseShape closing;
            // Offset 0, because the cadence is the only bar of this phrase; at 16 it would fall
            // past the end of the section.
            add_cell(closing, cadences.front(), 0, rng);
            shape = closing;
        }
        tune.phrases.push_back(shape);
    }
    return tune;
}

// Only the intro goes without a tune; a break still has one.
bool has_lead(SectionKind kind) {
    return kind != SectionKind::Intro;
}

float section_level(SectionKind kind) {
    switch (kind) {
    case SectionKind::Chorus:
        return 1.0f;
    case SectionKind::Verse:
        return 0.9f;
    case SectionKind::Intro:
    case SectionKind::Outro:
        return 0.8f;
    default:
        return 0.85f;
    }
}

// Sings the lead section by section, keeping one tune per section kind. Sections have to be
// written in song order, since the first of a kind composes the tune that later ones reuse. The
// song, the chords and the random source are held by reference and must outlive the writer.
class MelodyWriter {
public:
    MelodyWriter(const SongDescription& song, const std::vector<int>& chords, Rng& rng)
        : m_song(song), m_chords(chords), m_rng(rng), m_tonic(tonic_at_or_above(song.key, 67)) {}

    void write(const Section& section, bool song_ends_here, std::vector<Note>& lead) {
        if (!has_lead(section.kind)) return;
        // The outro sings its first half, then lets the chords ring out.
        int bars = section.bars;
        // Rounds up and keeps at least one bar: an outro of 5 bars sings 3.
        if (section.kind == SectionKind::Outro) bars = std::max(1, (bars + 1) / 2);
        // A stored tune is reused when it has at least as many phrases as this section needs, and
        // a shorter section sings only the first of them. A longer section composes a new tune
        // that replaces the stored one for the sections after it.
        auto known = m_tunes.find(section.kind);
        if (known == m_tunes.end() ||
            static_cast<int>(known->second.phrases.size()) < (bars + 1) / 2)
            known = m_tunes
                        .insert_or_assign(section.kind,
                                          write_tune(section.kind, bars, m_song.bpm, m_rng))
                        .first;
        const SectionTune& tune = known->second;
        // Matches the cells, which are written for 16 steps, the grid's four beats of four.
        const int steps_per_bar = 16;
        const int first_step = section.first_bar * steps_per_bar;
        const std::size_t first_note = lead.size();
        for (int p = 0; p < (bars + 1) / 2; ++p) {
            const PhraseShape& shape = tune.phrases[static_cast<std::size_t>(p)];
            // Each phrase sets off from the same degree, so a repeated shape begins alike instead
            // of drifting on from where the previous phrase ended.
            int degree = start_degree_of(section.kind);
            for (std::size_t i = 0; i < shape.notes.size(); ++i) {
                const PhraseShape::Beat& beat = shape.notes[i];
                const int step = first_step + p * 32 + beat.start;
                // Cuts a two-bar phrase that lies only half inside the section. With 5 bars the
                // limit is step 80 and the third phrase starts at 64, so its beats from 16 on are
                // dropped.
                if (step >= first_step + bars * steps_per_bar) break;
                const int chord = m_chords[static_cast<std::size_t>(step / steps_per_bar)];
                // The first move is held to one degree either way, so the phrase begins near its
                // start degree.
                int move = i == 0 ? std::clamp(beat.move, -1, 1) : beat.move;
                // Keeps the tune within -2 to 8 by turning a move round when it would leave that
                // range: from 7, +3 would reach 10, so it becomes -3 and lands on 4.
                if (degree + move > 8 || degree + move < -2) move = -move;
                degree += move;
                const bool strong = beat.start % 8 == 0 || beat.length >= 4;
                // Notes on beats one and three, and long ones, are pulled to a tone of the bar's
                // chord, while the short notes between may pass through other degrees. The next
                // move counts from the pulled degree.
                if (strong) degree = nearest_triad_tone(chord, degree, move);
                Note note;
                note.step = step;
                note.length = beat.length;
                note.pitch = degree_pitch(m_song.key, m_tonic, degree);
                note.velocity = section_level(section.kind) * (beat.start % 16 == 0  ? 0.9f
                                                               : beat.start % 4 == 0 ? 0.8f
                                                                                     : 0.7f);
                // The chart writer favours accented notes for slides, so an accent is more than
                // loudness: marking more notes here changes the charts. A leap counts by its move
                // before the pull to the chord.
                note.accent = (i == 0 && (p == 0 || section.kind == SectionKind::Chorus)) ||
                              (strong && std::abs(move) >= 3);
                lead.push_back(note);
            }
        }
        // The section's (or the song's) last note rests on the tonic when the chord has it.
        if (lead.size() > first_note) {
            Note& last = lead.back();
            const int chord = m_chords[static_cast<std::size_t>(last.step / steps_per_bar)];
            // Recovers the last note's degree from its pitch, since the loop's degree is out of
            // scope here. If nothing from -2 to 8 matches, 0 stands.
            int degree = 0;
            for (int d = -2; d <= 8; ++d)
                if (degree_pitch(m_song.key, m_tonic, d) == last.pitch) degree = d;
            // The tonic is used over the tonic chord or, in the song's last section, over any
            // chord that contains it; elsewhere a chord tone is taken. The formula gives the
            // nearest tonic: degree 5 makes 8 / 7 = 1 and so 7, degree 3 makes 6 / 7 = 0 and so 0.
            const int target = in_triad(chord, 0) && (song_ends_here || chord == 0)
                                   ? 7 * floor_div(degree + 3, 7)
                                   : nearest_triad_tone(chord, degree, -1);
            last.pitch = degree_pitch(m_song.key, m_tonic, target);
        }
    }

private:
    const SongDescription& m_song;
    const std::vector<int>& m_chords;
    Rng& m_rng;
    int m_tonic;
    std::map<SectionKind, SectionTune> m_tunes;
};

// ---- bass -----------------------------------------------------------------------------------

struct BassNote {
    int start;
    int length;
    int interval; // degrees above the chord root: 0 root, 4 fifth, 7 octave
};
using BassBar = std::vector<BassNote>;

const BassBar kBassLong = {{0, 16, 0}};
const BassBar kBassHalves = {{0, 8, 0}, {8, 8, 0}};

// The section is asked before the kit, so bridges, intros and outros have the same bass whatever
// the drums are. Without drums the other sections get half notes.
const BassBar& bass_bar(DrumKit kit, SectionKind kind) {
    static const BassBar pop = {{0, 6, 0}, {6, 2, 0}, {8, 4, 0}, {12, 2, 4}, {14, 2, 7}};
    static const BassBar eighths = {{0, 2, 0}, {2, 2, 0},  {4, 2, 7},  {6, 2, 0},
                                    {8, 2, 0}, {10, 2, 0}, {12, 2, 4}, {14, 2, 7}};
    // Leaves steps 4, 8 and 12 to the house kick and answers it on the eighths between.
    static const BassBar house = {{0, 2, 0}, {2, 2, 0}, {6, 2, 0}, {10, 2, 0}, {14, 2, 7}};
    // Trap and breaks start their bass notes on exactly the steps of their kick lines in
    // kit_pattern (0, 7, 10 and 0, 10), so a change to one calls for a change to the other.
    static const BassBar trap = {{0, 7, 0}, {7, 3, 0}, {10, 6, 0}};
    static const BassBar breaks = {{0, 10, 0}, {10, 6, 0}};
    static const BassBar soft = {{0, 6, 0}, {6, 2, 4}, {8, 8, 0}};
    if (kind == SectionKind::Bridge) return kBassHalves;
    if (kind == SectionKind::Outro || kind == SectionKind::Intro) return kBassLong;
    switch (kit) {
    case DrumKit::Pop:
        return kind == SectionKind::Chorus ? eighths : pop;
    case DrumKit::House:
        return house;
    case DrumKit::Trap:
        return trap;
    case DrumKit::Breaks:
        return breaks;
    case DrumKit::Soft:
        return soft;
    case DrumKit::None:
        break;
    }
    return kBassHalves;
}

void write_bass(const SongDescription& song, const Arrangement& arrangement,
                std::vector<Note>& bass) {
    if (song.instruments.bass == BassStyle::None) return;
    const int tonic = tonic_at_or_above(song.key, 33);
    for (const Section& section : arrangement.sections) {
        if (section.kind == SectionKind::Break) continue;
        for (int i = 0; i < section.bars; ++i) {
            // The intro brings the bass in for its second half.
            if (section.kind == SectionKind::Intro && i < section.bars / 2) continue;
            const int bar = section.first_bar + i;
            const int chord = arrangement.chords[static_cast<std::size_t>(bar)];
            // bars() counts the chords, which are complete by now. The song's last bar gets a
            // single long root, whatever its kit.
            const bool final_bar = bar + 1 == arrangement.bars();
            const BassBar& pattern =
                final_bar ? kBassLong : bass_bar(song.instruments.drums, section.kind);
            int root = degree_pitch(song.key, tonic, chord);
            // Keeps the root within an octave above the tonic, so the line stays low.
            while (root >= tonic + 12)
                root -= 12;
            for (const BassNote& n : pattern) {
                Note note;
                note.step = bar * 16 + n.start;
                note.length = n.length;
                // The interval is the difference between two scale degrees, so the note stays in
                // the key, and it is added to the root as folded above. Over chord 4 in major a
                // fifth is degree 8 less degree 4, 14 - 7 = 7 semitones.
                note.pitch = root + degree_pitch(song.key, 0, chord + n.interval) -
                             degree_pitch(song.key, 0, chord);
                note.velocity = n.start == 0 ? 0.95f : 0.8f;
                bass.push_back(note);
            }
        }
    }
}

// ---- pad ------------------------------------------------------------------------------------

void write_pad(const SongDescription& song, const Arrangement& arrangement,
               std::vector<Note>& pad) {
    if (song.instruments.pad == PadStyle::None) return;
    for (const Section& section : arrangement.sections) {
        // The pad is loudest in the break, where the bass stops, and softest under the verses.
        const float level = section.kind == SectionKind::Break    ? 1.0f
                            : section.kind == SectionKind::Bridge ? 0.9f
                            : section.kind == SectionKind::Verse  ? 0.7f
                                                                  : 0.8f;
        for (int i = 0; i < section.bars; ++i) {
            const int bar = section.first_bar + i;
            const int chord = arrangement.chords[static_cast<std::size_t>(bar)];
            // Close voicing around middle C, so chords move by small steps.
            for (int pitch_class : triad_pitch_classes(song.key, chord)) {
                Note note;
                note.step = bar * 16;
                note.length = 16;
                // Moves the pitch class into 55 to 66: class 0 gives 55 + 5 = 60 and class 7 gives
                // 55 itself. The modulo has to be the floored one, because pitch_class - 55 is
                // negative.
                note.pitch = 55 + floor_mod(pitch_class - 55, 12);
                note.velocity = level;
                pad.push_back(note);
            }
        }
    }
}

// ---- drums ----------------------------------------------------------------------------------

struct KitPattern {
    // One character per step, x for a hit. play reads up to 16 characters without checking the
    // length, so each line has to be 16 long.
    std::string_view kick, back, hat, open;
    Drum back_drum;
};

const KitPattern& kit_pattern(DrumKit kit) {
    static const KitPattern pop{"x.......x.x.....", "....x.......x...", "x.x.x.x.x.x.x.x.",
                                "..............x.", Drum::Snare};
    static const KitPattern house{"x...x...x...x...", "....x.......x...", "x.x.x.x.x.x.x.x.",
                                  "..x...x...x...x.", Drum::Clap};
    static const KitPattern trap{"x......x..x.....", "........x.......", "x.x.x.x.x.x.xxxx",
                                 "................", Drum::Snare};
    static const KitPattern breaks{"x.........x.....", "....x.......x...", "x.x.x.x.x.x.x.x.",
                                   "......x.........", Drum::Snare};
    // A shaker in sixteenths: where the groove swings, this is what one hears swing.
    static const KitPattern soft{"x.......x.......", "....x.......x...", "xxxxxxxxxxxxxxxx",
                                 "................", Drum::Rim};
    switch (kit) {
    case DrumKit::House:
        return house;
    case DrumKit::Trap:
        return trap;
    case DrumKit::Breaks:
        return breaks;
    case DrumKit::Soft:
        return soft;
    // DrumKit::None would also land here, but write_drums returns before asking for its pattern.
    default:
        return pop;
    }
}

// Loudest on the beats, softer on the eighths between and softest on the odd sixteenths, so an
// even row of hats still has a pulse.
float hat_velocity(int step) {
    return step % 4 == 0 ? 0.75f : step % 2 == 0 ? 0.55f : 0.4f;
}

void write_drums(const SongDescription& song, const Arrangement& arrangement,
                 std::vector<DrumHit>& drums) {
    const DrumKit kit = song.instruments.drums;
    if (kit == DrumKit::None) return;
    const KitPattern& pattern = kit_pattern(kit);
    const auto& sections = arrangement.sections;
    auto hit = [&](Drum drum, int step, float velocity) {
        drums.push_back({drum, step, velocity});
    };
    // Plays the marked steps before until. Only the closed hat is shaped by its place in the bar:
    // at level 0.8 it sounds at 0.6 on a beat and 0.44 on the eighth after it.
    auto play = [&](std::string_view line, Drum drum, int bar, float level, int until = 16) {
        for (int s = 0; s < until; ++s)
            if (line[static_cast<std::size_t>(s)] == 'x')
                hit(drum, bar * 16 + s, drum == Drum::ClosedHat ? level * hat_velocity(s) : level);
    };
    for (std::size_t k = 0; k < sections.size(); ++k) {
        const Section& section = sections[k];
        const bool followed = k + 1 < sections.size();
        const bool after_break = k > 0 && sections[k - 1].kind == SectionKind::Break;
        for (int i = 0; i < section.bars; ++i) {
            const int bar = section.first_bar + i;
            const bool last_bar = i + 1 == section.bars;
            // The fill leads into the next section, so it needs one to follow. The soft kit has
            // none, and neither does an intro or a section that goes into the outro.
            const bool fill = last_bar && followed && kit != DrumKit::Soft &&
                              sections[k + 1].kind != SectionKind::Outro &&
                              section.kind != SectionKind::Intro;
            // With a fill the regular lines stop at step 12, leaving the last beat to the snare.
            const int until = fill ? 12 : 16;
            if (i == 0 && (section.kind == SectionKind::Chorus || after_break))
                hit(Drum::Crash, bar * 16, 0.9f);
            switch (section.kind) {
            case SectionKind::Intro:
                play(pattern.hat, Drum::ClosedHat, bar, 0.8f);
                // The same halfway point as in write_bass, so kick and bass enter together.
                if (i >= section.bars / 2) play(pattern.kick, Drum::Kick, bar, 0.85f);
                break;
            case SectionKind::Verse:
            case SectionKind::Chorus: {
                const bool chorus = section.kind == SectionKind::Chorus;
                play(pattern.kick, Drum::Kick, bar, 1.0f, until);
                play(pattern.back, pattern.back_drum, bar, chorus ? 0.95f : 0.85f, until);
                // A quiet clap thickens the chorus snare. At 0.5 it is under the 0.6 the chart
                // writer asks of a drum, so it yields no chart note of its own.
                if (chorus && pattern.back_drum == Drum::Snare)
                    play(pattern.back, Drum::Clap, bar, 0.5f, until);
                play(pattern.hat, Drum::ClosedHat, bar, chorus ? 1.0f : 0.85f, until);
                if (chorus) play(pattern.open, Drum::OpenHat, bar, 0.6f, until);
                break;
            }
            case SectionKind::Bridge:
                play("x.......x.......", Drum::Kick, bar, 0.9f, until);
                play("........x.......", pattern.back_drum, bar, 0.8f, until);
                play("x.x.x.x.x.x.x.x.", Drum::ClosedHat, bar, 0.6f, until);
                break;
            // The build hits every second step up to step 8 and every step after that, rising from
            // 0.3 at step 0 to 0.9 at step 15.
            case SectionKind::Break:
                // Silent but for a snare build into what follows.
                if (last_bar && followed && kit != DrumKit::Soft)
                    for (int s = 0; s < 16; s += s < 8 ? 2 : 1)
                        hit(Drum::Snare, bar * 16 + s, 0.3f + 0.04f * s);
                break;
            case SectionKind::Outro: {
                // The last bar is one crash and one kick left to ring; the outro bars before it
                // thin to two kicks and soft hats.
                const bool final_bar = bar + 1 == arrangement.bars();
                if (i == 0 || final_bar) hit(Drum::Crash, bar * 16, 0.8f);
                if (final_bar) {
                    hit(Drum::Kick, bar * 16, 1.0f);
                } else {
                    play("x.......x.......", Drum::Kick, bar, 0.85f);
                    play(pattern.hat, Drum::ClosedHat, bar, 0.6f);
                }
                break;
            }
            }
            // Rises through 0.45, 0.57, 0.69 and 0.81. The chart writer passes over drums below
            // 0.6, so only the last two hits can become chart notes.
            if (fill)
                for (int s = 12; s < 16; ++s)
                    hit(Drum::Snare, bar * 16 + s, 0.45f + 0.12f * (s - 12));
        }
    }
    // Hits were added line by line within each bar, so they need sorting by time. The sort must be
    // stable: when two drums of equal rank share a step, the chart writer keeps the first.
    std::stable_sort(drums.begin(), drums.end(),
                     [](const DrumHit& a, const DrumHit& b) { return a.step < b.step; });
}

} // namespace

Arrangement arrange(const SongDescription& song) {
    Arrangement arrangement;
    arrangement.grid = song.grid();
    arrangement.key = song.key;
    arrangement.instruments = song.instruments;
    int bar = 0;
    // bar is a running total, which leaves no gaps between sections, as section_at requires.
    for (const SectionPlan& plan : song.sections) {
        arrangement.sections.push_back({plan.kind, bar, plan.bars});
        bar += plan.bars;
    }
    // One source feeds the chords and then the melody. An extra draw anywhere changes everything
    // drawn after it, and with it the song that a seed gives.
    Rng rng(song.seed);
    arrangement.chords = write_chords(song, rng, arrangement.sections);
    if (song.instruments.lead != LeadStyle::None) {
        // The writer refers to arrangement.chords directly, so the chords must not change while it
        // is in use.
        MelodyWriter melody(song, arrangement.chords, rng);
        for (std::size_t k = 0; k < arrangement.sections.size(); ++k)
            melody.write(arrangement.sections[k], k + 1 == arrangement.sections.size(),
                         arrangement.lead);
    }
    write_bass(song, arrangement, arrangement.bass);
    write_pad(song, arrangement, arrangement.pad);
    write_drums(song, arrangement, arrangement.drums);
    return arrangement;
}

} // namespace tapline::songgen
