/*
 * Exercises the chart checker at two levels: check_chart on text held in memory, and
 * run_check_chart on files in a temporary folder. A table pairs each broken chart with the one
 * finding it must give; the tests after it cover charts without findings, several findings in one
 * text, and extreme nesting. The fixture at the end runs the command and compares its exit code
 * and both of its output streams. Two builders wrap a fragment in an otherwise valid chart, so
 * that a finding comes from the fragment alone. Expected messages are written out almost
 * everywhere in full, so rewording one in the checker means changing it here too.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "songs/check_chart.h"

namespace tapline {
// GoogleTest finds this printer by argument-dependent lookup, so it has to live in the namespace
// of ChartDiagnostic. Inside the unnamed namespace below it would not be found, and a failed
// comparison would not show the formatted finding.
void PrintTo(const ChartDiagnostic& diagnostic, std::ostream* out) {
    *out << format_diagnostic(diagnostic);
}
} // namespace tapline

using namespace tapline;

namespace {

// Joins the findings for a failure message, so that a wrong count also shows which findings were
// there.
std::string lines_of(const std::vector<ChartDiagnostic>& found) {
    std::string lines;
    for (const auto& d : found)
        lines += format_diagnostic(d) + "\n";
    return lines;
}

constexpr auto E = ChartSeverity::Error;
constexpr auto W = ChartSeverity::Warning;

// The broken track goes second, so that every finding has to carry the right track index.
std::string chart_with_track(const std::string& track) {
    // The fragment is pasted in as raw JSON and may be any value, even the bare 3 that one row
    // uses. Track 0 is valid and must stay so, or every row built on it would get a second
    // finding.
    return R"({"header": {"BPM": 120, "name": "t"}, "tracks": [)"
           R"({"mode": "Hard", "notes": [{"name": "F0", "time": 0.5}]}, )" +
           track + "]}";
}
// The fragment goes between the brackets of the array, so it can hold several notes parted by
// commas. Its first note is reported as track 1, note 0.
std::string chart_with_notes(const std::string& notes) {
    return chart_with_track(R"({"mode": "Easy", "notes": [)" + notes + "]}");
}

// One row of the table: a chart text and the fields of the single finding it must give. The file
// name is missing because the test passes the same one for every row.
struct BadChart {
    // Only labels the row in a failure trace; it is never compared with the checker's output.
    const char* rule;
    std::string text;
    ChartSeverity severity;
    // Empty for a finding about the whole file. A track without a note stands for a finding about
    // the whole track.
    std::optional<int> track;
    std::optional<int> note;
    std::string message;
};

// Each chart may break one rule only, since the test demands exactly one finding. The large
// numbers show how close the rules lie: 1e400 overflows a double and fails in the parser, 1e39
// fits a double but not a float, and 3e38 fits a float but is past the 10800 s limit. In the row
// for a hold ending past the board, 10000 and 801 each pass alone, and only their sum of 10801 is
// refused.
const BadChart kBadCharts[] = {
    // The whole file.
    {"not JSON",
     R"({"tracks": [)",
     E,
     {},
     {},
     "not valid JSON: line 1, column 13: syntax error while parsing value - unexpected end of "
     "input; expected '[', '{', or a literal"},
    {"empty file",
     "",
     E,
     {},
     {},
     "not valid JSON: line 1, column 1: syntax error while parsing value - unexpected end of "
     "input; expected '[', '{', or a literal"},
    {"number beyond a double",
     chart_with_notes(R"({"name": "G0", "duration": 1e400})"),
     E,
     {},
     {},
     "not valid JSON: number overflow parsing '1e400'"},
    {"text after the chart",
     R"({"tracks": [{"mode": "Easy", "notes": [{"name": "F0"}]}]} x)",
     E,
     {},
     {},
     "not valid JSON: line 1, column 59: syntax error while parsing value - invalid literal; "
     "last read: '\"F0\"}]}]} x'; expected end of input"},
    {"root not an object", "[]", E, {}, {}, "the chart must be an object, not an array"},
    {"no tracks",
     R"({"header": {"BPM": 120, "name": "t"}})",
     E,
     {},
     {},
     "no \"tracks\": the chart has no track to play"},
    {"empty tracks",
     R"({"tracks": []})",
     E,
     {},
     {},
     "\"tracks\" is empty: the chart has no track to play"},
    {"tracks of the wrong type",
     R"({"tracks": {}})",
     E,
     {},
     {},
     "\"tracks\" must be an array, not an object"},
    {"header of the wrong type",
     R"({"header": "x", "tracks": [{"mode": "Easy", "notes": [{"name": "F0"}]}]})",
     E,
     {},
     {},
     "\"header\" must be an object, not a string"},
    {"BPM not an integer",
     R"({"header": {"BPM": 120.5}, "tracks": [{"mode": "Easy", "notes": [{"name": "F0"}]}]})",
     E,
     {},
     {},
     "\"header.BPM\" must be a 32-bit integer, not the number 120.5"},
    {"BPM beyond 32 bits",
     R"({"header": {"BPM": 4294967296}, "tracks": [{"mode": "Easy", "notes": [{"name": "F0"}]}]})",
     E,
     {},
     {},
     "\"header.BPM\" must be a 32-bit integer, not the number 4294967296"},
    {"header name of the wrong type",
     R"({"header": {"name": 7}, "tracks": [{"mode": "Easy", "notes": [{"name": "F0"}]}]})",
     E,
     {},
     {},
     "\"header.name\" must be a string, not the number 7"},
    // A whole track.
    {"track not an object",
     chart_with_track("3"),
     E,
     1,
     {},
     "a track must be an object, not the number 3"},
    {"empty notes",
     chart_with_track(R"({"mode": "Easy", "notes": []})"),
     E,
     1,
     {},
     "the track has no notes"},
    {"no notes", chart_with_track(R"({"mode": "Easy"})"), E, 1, {}, "the track has no notes"},
    {"notes of the wrong type",
     chart_with_track(R"({"mode": "Easy", "notes": {}})"),
     E,
     1,
     {},
     "\"notes\" must be an array, not an object"},
    {"mode in lower case",
     chart_with_track(R"({"mode": "hard", "notes": [{"name": "F0"}]})"),
     E,
     1,
     {},
     "mode \"hard\" names no difficulty (expected Easy, Normal, Hard or Crazy)"},
    {"no mode",
     chart_with_track(R"({"notes": [{"name": "F0"}]})"),
     E,
     1,
     {},
     "mode \"\" names no difficulty (expected Easy, Normal, Hard or Crazy)"},
    {"mode of the wrong type",
     chart_with_track(R"({"mode": 2, "notes": [{"name": "F0"}]})"),
     E,
     1,
     {},
     "\"mode\" must be a string, not the number 2"},
    // One note.
    {"note not an object", chart_with_notes(R"({"name": "F0"}, 1.0)"), E, 1, 1,
     "a note must be an object, not the number 1.0"},
    {"out of time order", chart_with_notes(R"({"name": "F0", "time": 1}, {"name": "F0", "time": 2},
                         {"name": "F0", "time": 1.5}, {"name": "F0", "time": 3})"),
     E, 1, 2, "out of time order: 1.5 s comes after note 1 at 2 s"},
    {"negative time", chart_with_notes(R"({"name": "F0", "time": -0.5})"), E, 1, 0,
     "time is negative (-0.5)"},
    {"negative duration", chart_with_notes(R"({"name": "G0", "time": 1, "duration": -2})"), E, 1, 0,
     "duration is negative (-2)"},
    {"time beyond a float", chart_with_notes(R"({"name": "F0", "time": 1e39})"), E, 1, 0,
     "time is not a finite 32-bit number (1e39)"},
    {"duration beyond a float", chart_with_notes(R"({"name": "G0", "duration": -4e38})"), E, 1, 0,
     "duration is not a finite 32-bit number (-4e38)"},
    // A note the board cannot place: 3e38 s once passed and then played as nothing at all.
    {"time past the board", chart_with_notes(R"({"name": "F0", "time": 3e38})"), E, 1, 0,
     "time is past the 10800 s the board can place (3e38)"},
    {"duration past the board", chart_with_notes(R"({"name": "G0", "duration": 10800.5})"), E, 1, 0,
     "duration is past the 10800 s the board can place (10800.5)"},
    {"hold ending past the board",
     chart_with_notes(R"({"name": "G0", "time": 10000, "duration": 801})"), E, 1, 0,
     "the note ends at 10801 s, past the 10800 s the board can place"},
    {"time as text", chart_with_notes(R"({"name": "F0", "time": "1.0"})"), E, 1, 0,
     "\"time\" must be a number, not a string"},
    {"duration as a boolean", chart_with_notes(R"({"name": "G0", "duration": true})"), E, 1, 0,
     "\"duration\" must be a number, not a boolean"},
    {"label of the wrong type", chart_with_notes(R"({"name": null, "time": 1})"), E, 1, 0,
     "\"name\" must be a string, not null"},
    // Warnings: the chart still plays.
    {"label in lower case", chart_with_notes(R"({"name": "c0", "time": 1})"), W, 1, 0,
     "unknown note label \"c0\": the game skips this note"},
    {"label not in the table", chart_with_notes(R"({"name": "F0"}, {"name": "H0", "time": 1})"), W,
     1, 1, "unknown note label \"H0\": the game skips this note"},
    {"no label", chart_with_notes(R"({"time": 1})"), W, 1, 0,
     "unknown note label \"\": the game skips this note"},
    {"hold over a later note",
     chart_with_notes(R"({"name": "F0", "time": 0.5}, {"name": "G0", "time": 1, "duration": 2},
                         {"name": "F0", "time": 2.999})"),
     W, 1, 1, "hold ends at 3 s, after note 2 is due at 2.999 s: the notes behind it wait"},
};

TEST(CheckChart, EachBrokenRuleGivesItsOwnFinding) {
    for (const BadChart& bad : kBadCharts) {
        // Names the row in any failure below, as all rows share the same assertions.
        SCOPED_TRACE(bad.rule);
        auto found = check_chart(bad.text, "song.json");
        // An assertion rather than an expectation, because found[0] is read next and an empty
        // vector has no such element. A wrong count therefore ends the test, and the rows after it
        // are not run.
        ASSERT_EQ(found.size(), 1u) << lines_of(found);
        // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
        // commas inside the braces.
        EXPECT_EQ(found[0],
                  (ChartDiagnostic{bad.severity, "song.json", bad.track, bad.note, bad.message}));
    }
}

TEST(CheckChart, ChartsThatKeepTheRulesHaveNoFinding) {
    const std::pair<const char*, std::string> clean[] = {
        {"every label, a hold and a chord",
         chart_with_notes(R"({"name": "C0", "time": 0}, {"name": "D0", "time": 0.5},
                             {"name": "E0", "time": 1}, {"name": "G0", "time": 1.5, "duration": 1},
                             {"name": "F0", "time": 2.5}, {"name": "F0", "time": 2.5})")},
        {"a tap with a duration is no hold",
         chart_with_notes(
             R"({"name": "F0", "time": 1, "duration": 5}, {"name": "F0", "time": 2})")},
        {"integral numbers and no header",
         R"({"tracks": [{"mode": "Crazy", "notes": [{"name": "F0", "time": 3, "duration": 0}]}]})"},
        {"BPM written with a fraction of zero, unknown keys",
         R"({"header": {"BPM": 120.0, "author": "x"}, "meta": {"tracks": 5, "notes": [{"time": -1}]},
             "tracks": [{"mode": "Easy", "lane": 1,
             "notes": [{"name": "F0", "time": -0.0, "x": [1]}]}]})"},
        {"the same difficulty twice",
         chart_with_track(R"({"mode": "Hard", "notes": [{"name": "F0"}]})")},
    };
    for (const auto& [name, text] : clean) {
        SCOPED_TRACE(name);
        auto found = check_chart(text, "song.json");
        EXPECT_TRUE(found.empty()) << lines_of(found);
    }
}

// The first hold ends at 1 + 2 = 3 s. H0 at 1.5 s has an unknown label and cannot be kept waiting,
// so the warning names note 2 at 2 s instead. That note is a G0 of duration 0 and gives no hold
// warning of its own.
TEST(CheckChart, HoldsWaitOnlyForNotesThatReachTheBoard) {
    // The hold ends exactly as note 3 is due, and the note inside it is skipped by the board.
    auto found = check_chart(chart_with_notes(R"({"name": "G0", "time": 1, "duration": 2},
        {"name": "H0", "time": 1.5}, {"name": "G0", "time": 2, "duration": 0},
        {"name": "F0", "time": 3})"),
                             "song.json");
    std::vector<std::string> lines;
    for (const auto& d : found)
        lines.push_back(format_diagnostic(d));
    // The hold's warning comes before the label's because findings follow the order of the notes,
    // not of their times or kinds.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "song.json: track 1, note 0: warning: hold ends at 3 s, after note 2 is "
                         "due at 2 s: the notes behind it wait",
                         "song.json: track 1, note 1: warning: unknown note label \"H0\": the "
                         "game skips this note"}));
}

// One finding must not stop the check: the header, all three tracks and both fields of the last
// note are reported in a single pass. Note 1 of track 0 has no usable time, so note 2 at 1 s is
// compared with note 0 at 2 s, the last note whose time could be read.
TEST(CheckChart, ReportsEveryFindingInFileOrder) {
    auto found = check_chart(R"({"header": {"BPM": "fast"}, "tracks": [
        {"mode": "easy", "notes": [{"name": "x0", "time": 2}, {"name": "F0", "time": "3"},
                                   {"name": "F0", "time": 1}]},
        {"mode": "Normal", "notes": []},
        {"mode": "Hard", "notes": [{"name": "F0", "time": -1, "duration": -1}]}]})",
                             "all.json");
    std::vector<std::string> lines;
    for (const auto& d : found)
        lines.push_back(format_diagnostic(d));
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "all.json: error: \"header.BPM\" must be a 32-bit integer, not a string",
                  "all.json: track 0: error: mode \"easy\" names no difficulty (expected Easy, "
                  "Normal, Hard or Crazy)",
                  "all.json: track 0, note 0: warning: unknown note label \"x0\": the game "
                  "skips this note",
                  "all.json: track 0, note 1: error: \"time\" must be a number, not a string",
                  "all.json: track 0, note 2: error: out of time order: 1 s comes after note 0 "
                  "at 2 s",
                  "all.json: track 1: error: the track has no notes",
                  "all.json: track 2, note 0: error: time is negative (-1)",
                  "all.json: track 2, note 0: error: duration is negative (-1)"}));
}

TEST(CheckChart, DeepNestingIsAnErrorNotACrash) {
    // Balanced brackets make valid JSON, so the whole depth is parsed and the only finding is that
    // the root is an array. Code using a stack frame for each level could run out of stack here.
    std::string deep = std::string(100000, '[') + std::string(100000, ']');
    auto found = check_chart(deep, "deep.json");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].message, "the chart must be an object, not an array");
    // Without the closing brackets the input ends too early. The error is placed at column 100001,
    // one past the last bracket, which shows that the parser got through all of them.
    found = check_chart(std::string(100000, '['), "deep.json");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(found[0].message.starts_with("not valid JSON: line 1, column 100001"));
}

// Gives each test a fresh folder with three charts: one without findings, one with only a warning
// and one with an error. The tests pass them to the command in different mixes.
class CheckChartCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // The random number keeps test processes running at the same time out of each other's
        // folder, which matters because TearDown deletes it whole.
        folder = std::filesystem::temp_directory_path() /
                 ("tapline-check-chart-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder);
        write("good.json", chart_with_notes(R"({"name": "F0", "time": 1})"));
        write("warn.json", chart_with_notes(R"({"name": "H0", "time": 1})"));
        write("bad.json", chart_with_track(R"({"mode": "Easy", "notes": []})"));
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // The stream is a temporary, so the file is flushed and closed when the statement ends and can
    // be read at once. Binary mode keeps the bytes as given on every platform.
    void write(const std::string& name, const std::string& text) {
        std::ofstream(folder / name, std::ios::binary) << text;
    }
    std::string path(const std::string& name) const { return (folder / name).string(); }

    // Both streams are emptied first, so the expectations after a call see the output of that run
    // alone. The files are checked in the order given.
    int run(std::vector<std::string> files) {
        out.str("");
        err.str("");
        return run_check_chart(files, out, err);
    }

    std::filesystem::path folder;
    std::ostringstream out, err;
};

// Warnings leave the exit code at 0 and go to the output stream, not the error stream. A chart
// without findings prints nothing.
TEST_F(CheckChartCommand, CleanAndWarnedChartsPass) {
    EXPECT_EQ(run({path("good.json")}), 0);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(run({path("good.json"), path("warn.json")}), 0);
    EXPECT_EQ(out.str(), path("warn.json") +
                             ": track 1, note 0: warning: unknown note label \"H0\": the game "
                             "skips this note\n");
    EXPECT_EQ(err.str(), "");
}

// One error makes the exit code 1, wherever the file stands in the list. The files after it are
// still checked, and findings stay on the output stream even when they are errors.
TEST_F(CheckChartCommand, AnyErrorFails) {
    EXPECT_EQ(run({path("warn.json"), path("bad.json"), path("good.json")}), 1);
    EXPECT_EQ(out.str(), path("warn.json") +
                             ": track 1, note 0: warning: unknown note label \"H0\": the game "
                             "skips this note\n" +
                             path("bad.json") + ": track 1: error: the track has no notes\n");
    EXPECT_EQ(err.str(), "");
}

TEST_F(CheckChartCommand, AnUnreadableFileWinsAndTheOthersAreStillChecked) {
    // The missing file gives 2 and the bad chart alone would give 1; the higher code wins. The bad
    // chart comes second, so its finding proves that the run went on after the failure.
    EXPECT_EQ(run({path("missing.json"), path("bad.json")}), 2);
    EXPECT_EQ(err.str(), path("missing.json") + ": cannot open: No such file or directory\n");
    EXPECT_EQ(out.str(), path("bad.json") + ": track 1: error: the track has no notes\n");

    // A directory exists but holds no chart text, so it gets a message of its own and the same
    // exit code as a missing file.
    EXPECT_EQ(run({folder.string()}), 2);
    EXPECT_EQ(err.str(), folder.string() + ": cannot read: it is a directory\n");
    // An empty list is a usage error with exit code 2, not a run that succeeds because it found
    // nothing wrong.
    EXPECT_EQ(run({}), 2);
    EXPECT_EQ(err.str(), "usage: tapline check-chart FILE...\n");
}

} // namespace
