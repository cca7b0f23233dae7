// The conversion into one column: a table of small charts and what each becomes.

#include <gtest/gtest.h>

#include "songs/check_chart.h"
#include "songs/import/one_column.h"

namespace tapline::song_import {
namespace {

// What one converted note should be. Rows that leave the duration out expect no hold, since it
// then stays 0.
struct Expected {
    std::string name;
    double time;
    double duration = 0;
};

// A song of one track. The level is named Hard, which CountsPerTrack reads back as the mode.
HumanSong one_track(int lanes, std::vector<HumanNote> notes) {
    HumanSong song;
    song.title = "t";
    HumanTrack track;
    track.name = "x";
    track.named = Difficulty::Hard;
    track.lanes = lanes;
    track.notes = std::move(notes);
    song.tracks.push_back(std::move(track));
    return song;
}

// Each input note is start, end and lane, with the end equal to the start when nothing is held. In
// the output G0 is a hold, D0 a slide towards higher lanes, C0 one towards lower lanes, E0 a
// spread and F0 a plain tap.
TEST(OneColumn, TableOfCases) {
    struct Case {
        const char* what;
        int lanes;
        std::vector<HumanNote> notes;
        // A trimmed sustain stops 0.125 s before the next note: held from 1.0 with the next at
        // 2.0, it lasts 0.875 s. Held from 2.0 with the next at 2.3, only 0.175 s would be left,
        // so it becomes a tap, as does the untrimmed 0.2 s from 1.0 to 1.2. In the slide row the
        // jump at 3.5 follows the slide at 3.0 too soon and stays a tap.
        std::vector<Expected> expected;
    } cases[] = {
        {"a chord is one note; notes 2 ms apart stay two",
         5,
         {{1.0, 1.0, 0}, {1.0005, 1.0005, 1}, {2.0, 2.0, 1}, {2.002, 2.002, 1}},
         {{"F0", 1.0}, {"F0", 2.0}, {"F0", 2.002}}},
        {"a sustain ends before the next note",
         5,
         {{1.0, 3.0, 1}, {2.0, 2.0, 1}},
         {{"G0", 1.0, 0.875}, {"F0", 2.0}}},
        {"the last sustain keeps its length; a chord's longest sustain counts",
         5,
         {{1.0, 1.0, 1}, {1.0, 2.5, 2}},
         {{"G0", 1.0, 1.5}}},
        {"too short to hold, or trimmed too short: taps",
         5,
         {{1.0, 1.2, 1}, {2.0, 4.0, 1}, {2.3, 2.3, 1}},
         {{"F0", 1.0}, {"F0", 2.0}, {"F0", 2.3}}},
        {"far jumps slide that way, a second gesture waits a second",
         5,
         {{1.0, 1.0, 0}, {2.0, 2.0, 4}, {3.0, 3.0, 0}, {3.5, 3.5, 4}, {4.0, 4.0, 3}},
         {{"F0", 1.0}, {"D0", 2.0}, {"C0", 3.0}, {"F0", 3.5}, {"F0", 4.0}}},
        {"a jump of one lane is a tap, of two a slide",
         5,
         {{1.0, 1.0, 0}, {2.0, 2.0, 1}, {3.0, 3.0, 3}},
         {{"F0", 1.0}, {"F0", 2.0}, {"D0", 3.0}}},
        {"three lanes at once spread two fingers",
         5,
         {{1.0, 1.0, 0}, {1.0, 1.0, 2}, {1.0, 1.0, 4}, {3.0, 3.0, 0}, {3.0, 3.0, 1}},
         {{"E0", 1.0}, {"F0", 3.0}}},
        {"two lanes far apart spread too", 5, {{1.0, 1.0, 1}, {1.0, 1.0, 3}}, {{"E0", 1.0}}},
        {"four lanes: a jump of two spreads", 4, {{1.0, 1.0, 0}, {1.0, 1.0, 3}}, {{"E0", 1.0}}},
        {"no gesture without room around it",
         5,
         {{1.0, 1.0, 2}, {1.1, 1.1, 0}, {1.1, 1.1, 2}, {1.1, 1.1, 4}, {1.2, 1.2, 4}},
         {{"F0", 1.0}, {"F0", 1.1}, {"F0", 1.2}}},
        {"a chord held is a hold, not a gesture",
         5,
         {{1.0, 2.0, 0}, {1.0, 2.0, 2}, {1.0, 2.0, 4}},
         {{"G0", 1.0, 1.0}}},
    };
    for (const Case& c : cases) {
        auto converted = to_one_column(one_track(c.lanes, c.notes));
        ASSERT_TRUE(converted) << c.what;
        const auto& notes = converted->chart.tracks.at(0).notes;
        // The count is asserted first because the loop below indexes the expected list by the
        // converted one; a mismatch ends the whole table here.
        ASSERT_EQ(notes.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < notes.size(); ++i) {
            EXPECT_EQ(notes[i].name, c.expected[i].name) << c.what << ", note " << i;
            EXPECT_NEAR(notes[i].time, c.expected[i].time, 1e-6) << c.what << ", note " << i;
            EXPECT_NEAR(notes[i].duration, c.expected[i].duration, 1e-6)
                << c.what << ", note " << i;
        }
        // What the game is given passes the checker without even a warning.
        const std::string text = chart_text(converted->chart);
        EXPECT_TRUE(check_chart(text, "chart.json").empty()) << c.what << "\n" << text;
    }
}

TEST(OneColumn, CountsPerTrack) {
    auto converted = to_one_column(one_track(5, {{1.0, 1.0, 0},
                                                 {2.0, 2.0, 4},
                                                 {3.0, 4.0, 1},
                                                 {5.0, 5.0, 0},
                                                 {5.0, 5.0, 2},
                                                 {5.0, 5.0, 4}}));
    ASSERT_TRUE(converted);
    const TrackCounts& counts = converted->counts.at(0);
    EXPECT_EQ(counts.mode, "Hard");
    EXPECT_EQ(counts.notes, 4);
    EXPECT_EQ(counts.holds, 1);
    EXPECT_EQ(counts.slides, 1);
    EXPECT_EQ(counts.spreads, 1);
}

HumanTrack ranked(const char* name, double rank, std::optional<Difficulty> named) {
    HumanTrack track;
    track.name = name;
    track.rank = rank;
    track.named = named;
    track.notes = {{1.0, 1.0, 0}};
    return track;
}

// The first two rows give their tracks out of order, so that the result shows the sorting. In the
// second, ranks 5, 1, 3, 2, 4 lose the lowest, and ranks 2 to 5 take the names Easy, Normal, Hard
// and Crazy.
TEST(OneColumn, DifficultiesPresentEasiestFirstAtMostFour) {
    struct Case {
        const char* what;
        std::vector<HumanTrack> tracks;
        std::vector<std::string> modes;
        // One remark is expected where a track is dropped, none where both are kept.
        std::size_t remarks;
    } cases[] = {
        {"named levels keep their names, easiest first",
         {ranked("expert", 3, Difficulty::Crazy), ranked("easy", 0, Difficulty::Easy)},
         {"Easy", "Crazy"},
         0},
        {"unnamed levels: the four hardest, in order",
         {ranked("a", 5, {}), ranked("b", 1, {}), ranked("c", 3, {}), ranked("d", 2, {}),
          ranked("e", 4, {})},
         {"Easy", "Normal", "Hard", "Crazy"},
         1},
        {"a second chart of one level is left out",
         {ranked("Hard", 3, Difficulty::Hard), ranked("Hard", 3, Difficulty::Hard)},
         {"Hard"},
         1},
    };
    for (Case& c : cases) {
        HumanSong song;
        song.tracks = c.tracks;
        auto converted = to_one_column(song);
        ASSERT_TRUE(converted) << c.what;
        std::vector<std::string> modes;
        for (const auto& track : converted->chart.tracks)
            modes.push_back(track.mode);
        EXPECT_EQ(modes, c.modes) << c.what;
        EXPECT_EQ(converted->remarks.size(), c.remarks) << c.what;
    }
}

// The earliest note lies 0.3004 s before the music, and the lead is that rounded up to a whole
// millisecond, 0.301. Both notes move by it: -0.3004 becomes 0.0006 and 1.0 becomes 1.301.
// Rounding down to 0.300 would leave the first note at -0.0004.
TEST(OneColumn, AChartBeforeTheMusicGetsALead) {
    auto converted = to_one_column(one_track(5, {{-0.3004, -0.3004, 0}, {1.0, 1.0, 0}}));
    ASSERT_TRUE(converted);
    EXPECT_DOUBLE_EQ(converted->lead, 0.301);
    EXPECT_NEAR(converted->chart.tracks[0].notes[0].time, 0.0006, 1e-6);
    EXPECT_NEAR(converted->chart.tracks[0].notes[1].time, 1.301, 1e-6);
}

TEST(OneColumn, RefusesEmptyAndOutOfReachCharts) {
    EXPECT_FALSE(to_one_column(HumanSong{}));
    auto far = to_one_column(one_track(5, {{kMaxNoteSeconds + 1, kMaxNoteSeconds + 1, 0}}));
    ASSERT_FALSE(far);
    EXPECT_NE(far.error().message.find("beyond what the board can place"), std::string::npos);
}

TEST(OneColumn, TextReadsBackAsTheSameChartAndIsStable) {
    auto converted = to_one_column(one_track(5, {{0.12345, 0.12345, 0}, {1.0, 2.0, 1}}));
    ASSERT_TRUE(converted);
    const std::string text = chart_text(converted->chart);
    EXPECT_EQ(text, chart_text(converted->chart));
    auto read = read_chart(text, "chart.json");
    ASSERT_TRUE(read) << read.error().message;
    ASSERT_EQ(read->chart.tracks.size(), 1u);
    // The tolerance is a little over half of 0.0001 s, room for text that rounds times to four
    // decimals.
    EXPECT_NEAR(read->chart.tracks[0].notes[0].time, 0.12345, 0.00006);
    EXPECT_NEAR(read->chart.tracks[0].notes[1].duration, 1.0, 1e-6);
}

} // namespace
} // namespace tapline::song_import
