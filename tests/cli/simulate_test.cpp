// `tapline simulate`: the contract's output for whole songs played by the autoplayer and by
// nobody, a small hand-made replay around the judgement windows, and the refusals.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cli/simulate.h"
#include "platform/resources.h"

using nlohmann::ordered_json;

namespace {

// Built from the source directory fixed at compile time, so the tests find the chart whatever
// directory they are run from.
const std::filesystem::path kFirstSong =
    std::filesystem::path(TAPLINE_SOURCE_DIR) / "assets/Data/Note/PebbleParade.json";

// Leaves autoplay off and the replay empty: a test that adds neither gets a game nobody plays. The
// path is handed to the reader too, as the chart's name.
SimulationSetup SongSetup(const std::filesystem::path& chart, int track) {
    auto text = platform::read_file(chart);
    EXPECT_TRUE(text);
    auto read = tapline::read_chart(*text, chart.string());
    EXPECT_TRUE(read) << (read ? "" : read.error().message);
    SimulationSetup setup;
    setup.chart = read->chart;
    setup.track = track;
    return setup;
}

// gtest's ASSERT macros only work in functions returning void, so an error is recorded with EXPECT
// and a null JSON goes back; the caller's own checks then run against that.
ordered_json Play(const SimulationSetup& setup) {
    auto out = Simulate(setup, GameOptions{});
    EXPECT_TRUE(out) << (out ? "" : out.error().message);
    return out ? *out : ordered_json();
}

// ordered_json iterates in insertion order, so comparing this list checks the order of the
// output's keys as well as their names.
std::vector<std::string> Keys(const ordered_json& object) {
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

// Both helpers use one fixed position, so a replay built from them varies only in finger and
// frame. An Ended needs the id of the Began it releases.
platform::Touch Began(int id) {
    return {id, platform::TouchPhase::Began, {360, 400}, {}};
}
platform::Touch Ended(int id) {
    return {id, platform::TouchPhase::Ended, {360, 400}, {}};
}

// Gives a test a scratch folder that exists only while it runs. The process id in its name keeps
// test processes running side by side out of each other's files.
class Files : public ::testing::Test {
protected:
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tapline-simulate-" + std::to_string(::getpid()));
    void SetUp() override { std::filesystem::create_directories(folder); }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string Write(const std::string& name, const std::string& text) {
        // The stream is a temporary, destroyed at the end of this statement, so the text is
        // flushed and the file closed before its path is handed out.
        std::ofstream(folder / name) << text;
        return (folder / name).string();
    }
    // Runs the command; answers its exit code, with what it printed.
    int Command(std::vector<std::string> args, std::string* out = nullptr,
                std::string* err = nullptr) {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        auto options = ParseGameOptions("simulate", args);
        // Options that do not parse count as exit code 2, as in the stand-alone driver's main, so
        // callers see one code whichever stage refused.
        int code = options ? RunSimulate(*options) : 2;
        // Both captures are ended even when the caller wants neither text: gtest allows one
        // capture per stream at a time, and the next Command would abort on one left open.
        std::string printed = ::testing::internal::GetCapturedStdout();
        std::string complained = ::testing::internal::GetCapturedStderr();
        if (out) *out = printed;
        if (err) *err = complained;
        return code;
    }
};

} // namespace

TEST(Simulate, TheAutoplayerPlaysEveryTrackOfTheFirstSongPerfectly) {
    for (int track = 0; track < 3; ++track) {
        SimulationSetup setup = SongSetup(kFirstSong, track);
        setup.autoplay = true;
        ordered_json out = Play(setup);
        EXPECT_EQ(Keys(out), (std::vector<std::string>{
                                 "fps", "boardSpeed", "holdHeadHeight", "judgements", "counts",
                                 "score", "maxCombo", "combo", "life", "gameOverCount", "cleared",
                                 "rank", "allCombo", "resultJewel", "resultFrame"}));
        int judged = static_cast<int>(out["judgements"].size());
        // The checks below compare with the number of judgements, so without this floor an empty
        // game could satisfy several of them.
        ASSERT_GT(judged, 40) << "track " << track;
        // With Perfect equal to the length of the judgement list and the rest zero, no note was
        // judged any other way.
        EXPECT_EQ(out["counts"],
                  (ordered_json{{"Perfect", judged}, {"Great", 0}, {"Good", 0}, {"Miss", 0}}));
        EXPECT_EQ(out["maxCombo"], judged);
        EXPECT_EQ(out["combo"], judged);
        EXPECT_EQ(out["rank"], "S");
        EXPECT_EQ(out["allCombo"], true);
        EXPECT_EQ(out["cleared"], true);
        EXPECT_EQ(out["life"], 100.0);
        EXPECT_EQ(out["gameOverCount"], 0);
        EXPECT_TRUE(out["resultFrame"].is_number());
        // S pays 5, times 1, 2 and 3 for the Easy, Normal and Hard tracks.
        EXPECT_EQ(out["resultJewel"], 5 * (track + 1)) << "track " << track;
        EXPECT_EQ(out["holdHeadHeight"], 1.0);
        EXPECT_EQ(out["fps"], 50);
        EXPECT_EQ(out["boardSpeed"], 20.0);
    }
}

// The setup has neither autoplayer nor replay, so notes pass untouched until life runs out. An
// earlier clear changes only the jewels paid, 1 instead of 2.
TEST(Simulate, NobodyPlayingEndsInOneGameOverAndTheResultFiveSecondsLater) {
    for (bool clearedBefore : {false, true}) {
        SimulationSetup setup = SongSetup(kFirstSong, 0);
        setup.clearedBefore = clearedBefore;
        ordered_json out = Play(setup);
        EXPECT_EQ(out["cleared"], false);
        EXPECT_EQ(out["rank"], "F");
        EXPECT_EQ(out["allCombo"], false);
        EXPECT_EQ(out["resultJewel"], clearedBefore ? 1 : 2);
        EXPECT_EQ(out["gameOverCount"], 1);
        EXPECT_EQ(out["life"], 0.0);
        EXPECT_EQ(out["score"], 0);
        const ordered_json& judgements = out["judgements"];
        // Life goes 50, 30, 15, 5, and the fourth Miss takes more than is left, so it ends at 0,
        // not -5. The list stopping at four also shows that later notes are no longer judged.
        ASSERT_EQ(judgements.size(), 4u) << "50 - 20 - 15 - 10 - 10 runs out on the fourth Miss";
        for (const ordered_json& j : judgements)
            EXPECT_EQ(j["type"], "Miss");
        // The Miss that empties the life is the last judgement, so its frame is the moment of game
        // over; five seconds at 50 frames a second are 250 frames.
        long long gameOver = judgements.back()["frame"];
        EXPECT_EQ(out["resultFrame"], gameOver + 5 * 50)
            << "the countdown runs out, nobody revives";
    }
}

// Six taps of an Easy chart at 2, 4, ... 14 s; each lands in frame 225 + 50 t, or a frame later
// where the board's 32-bit sums have drifted. A tap `d` frames off the line is 0.02 d s off, and
// the drift decides the frames right at the windows' edges.
TEST(Simulate, AHandMadeReplayIsJudgedAtTheWindowsEdges) {
    SimulationSetup setup;
    setup.chart.tracks.push_back(
        {"Easy", {{"F0", 2}, {"F0", 4}, {"F0", 6}, {"F0", 8}, {"F0", 10}, {"F0", 12}, {"F0", 14}}});
    // A finger going down in `frame`; a null `expected` means the tap must leave no judgement at
    // all.
    struct Tap {
        long long frame;
        const char* expected;
    };
    // Note at 2 s on the line in frame 325; 4 s in 425; 6 s in 525; 8 s in 625; 10 s in 726;
    // 12 s in 826.
    std::vector<Tap> taps = {{323, "Perfect"},  // 0.04 s early
                             {428, "Great"},    // 0.06 s late
                             {531, "Good"},     // 0.12 s late and the drift past it
                             {631, "Great"},    // 0.12 s late and the drift short of it
                             {733, "Good"},     // 0.14 s late
                             {815, nullptr},    // 0.22 s early: out of reach, nothing happens
                             {826, "Perfect"}}; // the same note on the line
    // Fingers 0 and 1 take turns, and each is lifted one frame after it lands. Assigning replaces
    // a frame's whole touch list, so taps must stay at least two frames apart or a release would
    // overwrite a tap; the closest here are 815 and 826.
    for (std::size_t i = 0; i < taps.size(); ++i) {
        int id = static_cast<int>(i % 2);
        setup.replay[taps[i].frame] = {Began(id)};
        setup.replay[taps[i].frame + 1] = {Ended(id)};
    }
    ordered_json out = Play(setup);
    ordered_json expected = ordered_json::array();
    // The 815 tap is skipped here, so the comparison fails if it is judged or uses up the note
    // that the 826 tap must still hit.
    for (const Tap& tap : taps)
        if (tap.expected) expected.push_back({{"frame", tap.frame}, {"type", tap.expected}});
    // Nobody taps the note of 14 s: it is missed 0.2 s after the line, during the clear's wait.
    expected.push_back({{"frame", 936}, {"type", "Miss"}});
    // The 14 s note is on the line in frame 926, one late through drift; 0.2 s is 10 frames, hence
    // the Miss in 936.
    EXPECT_EQ(out["judgements"], expected);
    // The terms follow the judgements in order. The Great that brings the combo to 2 earns 201,
    // the one straight after a Good only 200.
    EXPECT_EQ(out["score"], 300 + 201 + 100 + 200 + 100 + 300);
    // Perfect and Great make 2, then the Good breaks the run. If a Good kept the combo, this would
    // be higher.
    EXPECT_EQ(out["maxCombo"], 2);
    EXPECT_EQ(out["combo"], 0);
    // The sum is 33.02: the Perfects give 1 each, the Greats 0.52 and 0.5, the Goods nothing, and
    // the Miss takes 20. The tolerance absorbs rounding in the fractions.
    EXPECT_NEAR(out["life"].get<double>(), 50 + 1 + 0.52 + 0.5 + 1 - 20, 1e-4);
    EXPECT_EQ(out["cleared"], true);
    EXPECT_EQ(out["rank"], "C") << "4 of 7 Perfect or Great";
    EXPECT_EQ(out["resultJewel"], 2);
    EXPECT_EQ(out["resultFrame"], 926 + 150) << "3 s after the chart's end passed the line";
}

TEST_F(Files, TheCommandPrintsOneObjectAndRefusesBadInputWithExitTwo) {
    std::string out, err;
    // The replay path does not exist, so exit 0 is only possible if the file is never opened.
    ASSERT_EQ(Command({"--chart", kFirstSong.string(), "--track", "0", "--autoplay", "--replay",
                       "/nonexistent"},
                      &out),
              0)
        << "the replay is not read with the autoplayer";
    // The parser throws on anything after the first value, so this also proves that stdout holds a
    // single object.
    ordered_json printed = ordered_json::parse(out);
    EXPECT_EQ(printed["rank"], "S");
    EXPECT_EQ(out.back(), '\n');

    // A valid chart, so that the cases using it can only be refused for their track or their
    // replay.
    std::string chart = Write(
        "chart.json", R"({"tracks": [{"mode": "Easy", "notes": [{"name": "F0", "time": 1}]}]})");
    std::string broken = Write("broken.json", R"({"tracks": [{"mode": "easy", "notes": []}]})");
    // `message` is a fragment that must appear on stderr, naming the file, option or field at
    // fault, so a refusal for another reason does not pass.
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // The Write calls run while this list is built, before any command, so the files exist
    // together and need different names. Among the values, 4294967296 is 2^32, one past what 32
    // bits hold, and 1e300 is finite as a double but too large for a 32-bit float.
    std::vector<Case> cases = {
        {{"--chart", folder.string() + "/missing.json", "--track", "0", "--autoplay"},
         "missing.json"},
        {{"--chart", broken, "--track", "0", "--autoplay"}, "broken.json"},
        // Once this chart passed and the run printed an empty result with exit 0.
        {{"--chart",
          Write("far.json",
                R"({"tracks": [{"mode": "Easy", "notes": [{"name": "F0", "time": 3e38}]}]})"),
          "--track", "0", "--autoplay"},
         "far.json: track 0, note 0: error: time is past"},
        {{"--chart", chart, "--track", "1", "--autoplay"}, "--track 1"},
        {{"--chart", chart, "--track", "-1", "--autoplay"}, "--track"},
        {{"--chart", chart, "--track", "0"}, "--replay"},
        {{"--chart", chart, "--track", "0", "--replay", Write("a.json", "[1, 2")},
         "a.json: is not JSON"},
        {{"--chart", chart, "--track", "0", "--replay",
          Write("deep.json",
                "{\"frames\": " + std::string(100000, '[') + std::string(100000, ']') + "}")},
         "deep.json: is not JSON"},
        {{"--chart", chart, "--track", "0", "--replay",
          Write("b.json", R"({"frames": [{"frame": 3}]})")},
         "b.json: frames[0].touches"},
        {{"--chart", chart, "--track", "0", "--replay",
          Write(
              "c.json",
              R"({"frames": [{"frame": 3, "touches": [{"fingerId": 0, "phase": "tapped", "position": [1, 2]}]}]})")},
         "frames[0].touches[0].phase"},
        {{"--chart", chart, "--track", "0", "--replay",
          Write(
              "d.json",
              R"({"frames": [{"frame": 3, "touches": [{"fingerId": 0, "phase": "began", "position": [1]}]}]})")},
         "frames[0].touches[0].position"},
        {{"--chart", chart, "--track", "0", "--replay",
          Write(
              "f.json",
              R"({"frames": [{"frame": 3, "touches": [{"fingerId": 4294967296, "phase": "began", "position": [1, 2]}]}]})")},
         "frames[0].touches[0].fingerId"},
        {{"--chart", chart, "--track", "0", "--replay",
          Write(
              "g.json",
              R"({"frames": [{"frame": 3, "touches": [{"fingerId": 0, "phase": "began", "position": [1e300, 2]}]}]})")},
         "frames[0].touches[0].position: must be finite 32-bit numbers"},
        {{"--chart", chart, "--track", "0", "--replay",
          Write("e.json",
                R"({"frames": [{"frame": 3, "touches": []}, {"frame": 3, "touches": []}]})")},
         "listed twice"},
    };
    for (const Case& c : cases) {
        out.clear();
        EXPECT_EQ(Command(c.args, &out, &err), 2) << c.message;
        // A refusal must leave stdout empty, so a script reading it never takes a partial result
        // for a real one.
        EXPECT_TRUE(out.empty()) << c.message;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        // Counting newlines checks both that the message is ended by one and that nothing else is
        // printed beside it.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "one line: " << err;
    }
}
