/*
 * Runs the song descriptions of the source tree through the generator and checks musical and
 * playing rules on the results, not stored charts. A description goes through arrange() to an
 * Arrangement, and from there either through write_chart() to the note tracks or through
 * render_song() to audio. Chart notes are checked against the arrangement they were written from,
 * so both must come from the same arrange() result. The render test uses a short description of
 * its own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "tools/songgen/arrangement.h"
#include "tools/songgen/chart_writer.h"
#include "tools/songgen/description.h"
#include "tools/songgen/render.h"

using namespace tapline;
using namespace tapline::songgen;

namespace {

const std::vector<SongDescription>& shipped_descriptions() {
    // Loaded once, on the first call, and shared by the tests after it. A load error is reported
    // in the test that made that call and leaves an empty list, over which the loops do nothing;
    // the first chart test therefore asserts that the list is not empty. EXPECT is used because
    // ASSERT cannot return from a lambda that yields a value.
    static const std::vector<SongDescription> songs = [] {
        auto loaded = load_descriptions(std::filesystem::path(TAPLINE_SOURCE_DIR) / "assets/Songs");
        EXPECT_TRUE(loaded) << loaded.error().message;
        return loaded ? *loaded : std::vector<SongDescription>{};
    }();
    return songs;
}

// Steps at which the music sounds something a note can stand for.
std::set<int> onsets(const Arrangement& arrangement) {
    std::set<int> steps;
    for (const Note& note : arrangement.lead)
        steps.insert(note.step);
    for (const DrumHit& hit : arrangement.drums)
        steps.insert(hit.step);
    // The first step of each bar counts as a sound even when no lead note or drum falls there, so
    // a chart note may stand on a bare downbeat.
    for (int bar = 0; bar < arrangement.bars(); ++bar)
        steps.insert(bar * arrangement.grid.steps_per_bar());
    return steps;
}

// How far `seconds` is from the nearest place of the chart grid: the first beat plus a whole
// number of chart units.
double off_grid(const BeatGrid& grid, double seconds) {
    const double unit = grid.step_seconds() * grid.chart_unit();
    // Rounding to the nearest unit measures early and late times alike. With a first beat at 0.1 s
    // and units of 0.25 s, 0.8512 s is 3.0048 units in, so it is 0.0012 s off.
    const double units = (seconds - grid.first_beat) / unit;
    return std::abs(units - std::round(units)) * unit;
}

} // namespace

TEST(ChartGeneration, EveryNoteIsOnTheBeatGridAndOnASound) {
    ASSERT_FALSE(shipped_descriptions().empty());
    for (const SongDescription& song : shipped_descriptions()) {
        SCOPED_TRACE(song.file);
        const Arrangement arrangement = arrange(song);
        const BeatGrid& grid = arrangement.grid;
        const std::set<int> sounds = onsets(arrangement);
        const GeneratedChart chart = write_chart(song, arrangement);
        ASSERT_EQ(chart.tracks.size(), song.tracks.size());
        for (const ChartTrack& track : chart.tracks) {
            SCOPED_TRACE(std::string(mode_name(track.difficulty)));
            ASSERT_FALSE(track.notes.empty());
            for (const ChartNote& note : track.notes) {
                // Chart times are whole milliseconds, so rounding alone can move a note 0.0005 s
                // off its place; 1e-9 covers floating-point error.
                EXPECT_LE(off_grid(grid, note.time), 0.0005 + 1e-9) << "note at " << note.time;
                EXPECT_TRUE(sounds.contains(note.step)) << "silent moment at " << note.time;
                EXPECT_EQ(note.time, round_to_ms(note.time));
                if (note.name == note_label::TouchLong) {
                    // The release is a sum of two rounded values, start and duration, so it may be
                    // off by twice as much.
                    EXPECT_LE(off_grid(grid, note.time + note.duration), 0.001 + 1e-9)
                        << "hold released off the grid at " << note.time + note.duration;
                    EXPECT_EQ(note.duration, round_to_ms(note.duration));
                }
            }
            EXPECT_LE(track.notes.back().time + track.notes.back().duration,
                      grid.time_of(arrangement.total_steps()));
        }
    }
}

TEST(ChartGeneration, DensityGrowsFromEasyToCrazy) {
    for (const SongDescription& song : shipped_descriptions()) {
        SCOPED_TRACE(song.file);
        GeneratedChart chart = write_chart(song, arrange(song));
        // Tracks may be listed in any order, so they are sorted to make neighbours adjacent
        // difficulties. This relies on the order of the Difficulty values. Equal note counts fail
        // too.
        std::sort(chart.tracks.begin(), chart.tracks.end(),
                  [](const auto& a, const auto& b) { return a.difficulty < b.difficulty; });
        for (std::size_t i = 1; i < chart.tracks.size(); ++i)
            EXPECT_LT(chart.tracks[i - 1].notes.size(), chart.tracks[i].notes.size())
                << mode_name(chart.tracks[i - 1].difficulty) << " against "
                << mode_name(chart.tracks[i].difficulty);
    }
}

// A held hold keeps the notes behind it waiting; the generator leaves room after each one.
TEST(ChartGeneration, HoldsAreLetGoBeforeTheNextNote) {
    for (const SongDescription& song : shipped_descriptions()) {
        SCOPED_TRACE(song.file);
        // Binding to the tracks member keeps the whole temporary chart alive for the loop; an
        // accessor that returned a reference would not.
        for (const ChartTrack& track : write_chart(song, arrange(song)).tracks) {
            for (std::size_t i = 0; i + 1 < track.notes.size(); ++i) {
                const ChartNote& note = track.notes[i];
                EXPECT_LE(note.time, track.notes[i + 1].time);
                if (note.name == note_label::TouchLong) {
                    // The gap is counted from the release: a hold at 2.0 s lasting 0.5 s allows
                    // the next note from 2.6 s.
                    EXPECT_GE(track.notes[i + 1].time - (note.time + note.duration), 0.1)
                        << "hold at " << note.time;
                }
            }
        }
    }
}

TEST(ChartGeneration, TutorialTrackMeetsEveryKindFirstAndApart) {
    for (const SongDescription& song : shipped_descriptions()) {
        if (!song.tutorial) continue;
        SCOPED_TRACE(song.file);
        const GeneratedChart chart = write_chart(song, arrange(song));
        const std::vector<ChartNote>& notes = chart.tracks.at(0).notes;
        ASSERT_GE(notes.size(), 5u);
        std::set<std::string_view> kinds;
        for (std::size_t i = 0; i < 5; ++i) {
            kinds.insert(notes[i].name);
            const ChartNote& next = notes[i + 1];
            // Also counted from the end of the note, so a long hold does not use up the pause that
            // follows it.
            EXPECT_GE(next.time - (notes[i].time + notes[i].duration), 1.0)
                << "each tutorial stops on its own note";
        }
        EXPECT_EQ(kinds.size(), 5u) << "the first five notes are one of each kind";
        EXPECT_LE(notes[4].time, 30.0) << "met early";
    }
}

TEST(ChartGeneration, SameDescriptionSameChart) {
    for (const SongDescription& song : shipped_descriptions()) {
        if (song.tracks.empty()) continue;
        SCOPED_TRACE(song.file);
        // Both stages run afresh on each side, so state left over in either arrange() or
        // write_chart() would show as a difference.
        EXPECT_EQ(chart_json(write_chart(song, arrange(song))),
                  chart_json(write_chart(song, arrange(song))));
    }
}

// Everything sounds in the key, the tune is one voice, and nothing plays past the last bar.
TEST(Arrangement, StaysInKeyAndInsideTheSong) {
    for (const SongDescription& song : shipped_descriptions()) {
        SCOPED_TRACE(song.file);
        const Arrangement arrangement = arrange(song);
        std::set<int> scale;
        // Pitches are compared as classes within one octave. For a tonic of 6, a degree 10
        // semitones up wraps to (6 + 10) % 12 = 4.
        for (int semitones : scale_of(song.key.mode))
            scale.insert((song.key.tonic + semitones) % 12);
        for (const auto* part : {&arrangement.lead, &arrangement.bass, &arrangement.pad})
            for (const Note& note : *part) {
                EXPECT_TRUE(scale.contains(note.pitch % 12)) << "pitch " << note.pitch;
                EXPECT_GE(note.step, 0);
                EXPECT_LE(note.step + note.length, arrangement.total_steps());
            }
        // A lead note may start on the very step where the one before it ends, but not sooner.
        // This also requires the lead to be in step order.
        for (std::size_t i = 1; i < arrangement.lead.size(); ++i)
            EXPECT_LE(arrangement.lead[i - 1].step + arrangement.lead[i - 1].length,
                      arrangement.lead[i].step);
        EXPECT_EQ(arrangement.chords.back(), 0) << "ends on the tonic";
        EXPECT_FALSE(arrangement.lead.empty());
        EXPECT_FALSE(arrangement.drums.empty());
    }
}

TEST(SongRender, StereoAtMinusOneDbfsWithATail) {
    auto song = parse_description(R"(name: Short
bpm: 132
key: Eb major
sections: verse 2, chorus 2
instruments: drums breaks, bass saw, pad organ, lead square
swing: 55
music: shipped
tracks: Easy
)",
                                  "short.txt");
    ASSERT_TRUE(song) << song.error().message;
    const synth::Buffer audio = render_song(arrange(*song));
    EXPECT_EQ(audio.channels, 2);
    // Four bars of four beats at 132 BPM last about 7.27 s, and the tail comes on top of that.
    EXPECT_NEAR(audio.seconds(), song->seconds() + kTailSeconds, 0.001);
    EXPECT_NEAR(synth::peak(audio), kSongPeak, 1e-4);
    // Checked before the comparison below, where a NaN would differ even from itself and look like
    // a repeatability failure. ASSERT stops at the first bad sample instead of reporting
    // thousands.
    for (float s : audio.samples)
        ASSERT_TRUE(std::isfinite(s));
    EXPECT_EQ(audio.samples, render_song(arrange(*song)).samples) << "same description, same music";
}
