/*
 * Checks how chart JSON becomes SongNoteData and which charts are turned away. read_chart takes
 * the text and a source name that it puts into its messages, and answers either an error or a
 * chart together with its warnings. Errors such as notes out of time order refuse the whole chart,
 * while warnings such as an unknown label leave it playable. The last tests cover the exact
 * spelling of modes and note labels.
 */
#include <gtest/gtest.h>

#include "platform/json_record.h"
#include "songs/chart.h"

using namespace tapline;

namespace {

// Every label, two notes due together, a hold, and a tap whose duration ends the chart.
constexpr const char* kChart = R"({
  "header": {"BPM": 128, "name": "Morning"},
  "tracks": [
    {"mode": "Hard", "notes": [
      {"name": "C0", "time": 1.0},
      {"name": "D0", "time": 1.5, "duration": 0},
      {"name": "E0", "time": 2.0},
      {"name": "G0", "time": 2.5, "duration": 1.25},
      {"name": "F0", "time": 4.0},
      {"name": "F0", "time": 4.0, "duration": 2.5}
    ]},
    {"mode": "Easy", "notes": [{"name": "F0", "time": 0}]}
  ]
})";

TEST(ChartRead, ReadsEveryRecordAndField) {
    auto loaded = read_chart(kChart, "Data/Note/Morning");
    ASSERT_TRUE(loaded) << loaded.error().message;
    EXPECT_TRUE(loaded->warnings.empty());
    const SongNoteData& chart = loaded->chart;
    EXPECT_EQ(chart.header, (SongNoteHeader{128, "Morning"}));
    ASSERT_EQ(chart.tracks.size(), 2u);
    EXPECT_EQ(chart.tracks[0].mode, "Hard");
    // A missing duration and a written 0 both read as 0. The two F0 notes at 4.0 raise no warning,
    // so equal times count as being in order.
    EXPECT_EQ(chart.tracks[0].notes, (std::vector<SongNote>{{"C0", 1.0f, 0},
                                                            {"D0", 1.5f, 0},
                                                            {"E0", 2.0f, 0},
                                                            {"G0", 2.5f, 1.25f},
                                                            {"F0", 4.0f, 0},
                                                            {"F0", 4.0f, 2.5f}}));
    EXPECT_EQ(chart.tracks[1].notes, (std::vector<SongNote>{{"F0", 0, 0}}));
}

TEST(ChartRead, MissingKeysKeepTheirDefaults) {
    auto loaded =
        read_chart(R"({"tracks": [{"mode": "Normal", "notes": [{"name": "F0"}]}]})", "c.json");
    ASSERT_TRUE(loaded) << loaded.error().message;
    // With no header in the text, the result equals a default-constructed one.
    EXPECT_EQ(loaded->chart.header, SongNoteHeader{});
    EXPECT_EQ(loaded->chart.tracks[0].notes, (std::vector<SongNote>{{"F0", 0, 0}}));
}

TEST(ChartRead, WrittenRecordsReadBackTheSame) {
    SongNoteData chart;
    chart.header = {90, "Round trip"};
    // These times are exact in binary, so they survive the trip through text and can be compared
    // with ==.
    chart.tracks = {{"Crazy", {{"F0", 0.25f, 0}, {"G0", 0.5f, 0.75f}}},
                    {"Normal", {{"E0", 3.0f, 0}}}};
    std::string text = platform::to_record_json(chart).dump();
    // The first 40 characters are exactly the header object, which pins the key names and their
    // order in the written text.
    EXPECT_EQ(text.substr(0, 40), R"({"header":{"BPM":90,"name":"Round trip"})");
    auto loaded = read_chart(text, "written.json");
    ASSERT_TRUE(loaded) << loaded.error().message;
    EXPECT_EQ(loaded->chart, chart);
}

TEST(ChartRead, RefusesAChartWithAnErrorNamingFileTrackAndNote) {
    auto loaded = read_chart(R"({"tracks": [
        {"mode": "Easy", "notes": [{"name": "F0", "time": 1}]},
        {"mode": "Hard", "notes": [{"name": "F0", "time": 2}, {"name": "F0", "time": 1},
                                   {"name": "F0", "time": -1}]}]})",
                             "Data/Note/Song");
    ASSERT_FALSE(loaded);
    // Tracks and notes are numbered from 0, so "track 1, note 1" is the Hard track's note at 1 s,
    // which follows one at 2 s. Only the first error is spelled out. The note at -1 is the one
    // more, counted once although it is both negative and out of order.
    EXPECT_EQ(loaded.error().message,
              "Data/Note/Song: track 1, note 1: error: out of time order: 1 s comes after note 0 "
              "at 2 s (and 1 more error)");
}

TEST(ChartRead, PlaysAChartWithWarningsAndKeepsThem) {
    auto loaded = read_chart(
        R"({"tracks": [{"mode": "Easy", "notes": [{"name": "H0", "time": 1}, {"name": "F0", "time": 2}]}]})",
        "w.json");
    ASSERT_TRUE(loaded) << loaded.error().message;
    // The note with the unknown label stays in the chart; reading warns about it but removes
    // nothing.
    EXPECT_EQ(loaded->chart.tracks[0].notes.size(), 2u);
    ASSERT_EQ(loaded->warnings.size(), 1u);
    // The two zeros are the track and note positions, and the source name is the one passed to
    // read_chart.
    EXPECT_EQ(loaded->warnings[0],
              (ChartDiagnostic{ChartSeverity::Warning, "w.json", 0, 0,
                               "unknown note label \"H0\": the game skips this note"}));
}

TEST(ChartDifficulty, ModeNamesAMemberExactly) {
    struct Case {
        const char* mode;
        std::optional<Difficulty> difficulty;
    };
    // Case and spaces count: "hard", "EASY" and " Easy" are refused, not corrected, and so is an
    // empty mode.
    const Case cases[] = {{"Easy", Difficulty::Easy}, {"Normal", Difficulty::Normal},
                          {"Hard", Difficulty::Hard}, {"Crazy", Difficulty::Crazy},
                          {"hard", std::nullopt},     {"EASY", std::nullopt},
                          {" Easy", std::nullopt},    {"", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        auto difficulty = SongNoteTrack{c.mode, {}}.GetDifficulty();
        ASSERT_EQ(difficulty.ok(), c.difficulty.has_value());
        if (c.difficulty) {
            EXPECT_EQ(*difficulty, *c.difficulty);
            EXPECT_EQ(difficulty_name(*c.difficulty), c.mode);
        } else {
            EXPECT_EQ(difficulty.error().message, "mode \"" + std::string(c.mode) +
                                                      "\" names no difficulty (expected Easy, "
                                                      "Normal, Hard or Crazy)");
        }
    }
}

TEST(ChartLabels, OnlyTheFiveLabelsExactly) {
    for (auto label : {"C0", "D0", "E0", "F0", "G0"})
        EXPECT_TRUE(is_note_label(label)) << label;
    // Nothing is trimmed or completed, so "F0 " with its trailing space fails, as does "F" without
    // its digit.
    for (auto label : {"c0", "H0", "F", "F0 ", ""})
        EXPECT_FALSE(is_note_label(label)) << label;
}

} // namespace
