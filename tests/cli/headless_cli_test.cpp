// End-to-end runs of `tapline headless`: scripts in, traces out.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "tests/support/loopback_server.h"
#include "tests/support/test_engine.h"

namespace {

// One finished run: the raw standard output, and the same output parsed line by line. The exit
// code stays -1 if the program did not exit by itself, for example when a signal ended it.
struct CliRun {
    int exit_code = -1;
    std::string out;
    std::vector<nlohmann::json> trace;
};

// `environment` is put before the command: "NAME=value NAME=value".
CliRun Tapline(const std::string& arguments, const std::string& script,
               const std::string& environment = "") {
    auto folder = tapline::testing::make_temp_folder("cli");
    auto scriptFile = folder / "script.txt";
    // The unnamed stream is destroyed at the end of this statement, which writes out and closes
    // the script before the program starts.
    std::ofstream(scriptFile) << script;
    // The demo is run without a script, so the option is left out for it.
    bool demo = arguments.find("--demo") != std::string::npos;
    // popen hands the line to a shell, which is what makes the NAME=value prefix and the
    // redirection work. Error output goes to a file, so the pipe carries the trace alone.
    std::string command = environment + " " + std::string(TAPLINE_BINARY_DIR) + "/cli/tapline " +
                          arguments + (demo ? "" : " --script " + scriptFile.string()) + " 2>" +
                          (folder / "err").string();
    CliRun run;
    FILE* pipe = popen(command.c_str(), "r");
    std::array<char, 4096> buffer{};
    std::size_t n;
    // Reads until the program closes its end of the pipe. Stopping earlier could leave it blocked
    // on a full pipe, or cut the trace short.
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        run.out.append(buffer.data(), n);
    int status = pclose(pipe);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream lines(run.out);
    // Each line that isn't empty must be JSON on its own: parse throws on anything else, which
    // fails the test.
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) run.trace.push_back(nlohmann::json::parse(line));
    std::filesystem::remove_all(folder);
    return run;
}

// Picks the trace lines of one kind and keeps their order. Every line must have an "event" key,
// because reading through a const reference does not add a missing one.
std::vector<nlohmann::json> Events(const CliRun& run, const std::string& event) {
    std::vector<nlohmann::json> found;
    for (const auto& line : run.trace)
        if (line["event"] == event) found.push_back(line);
    return found;
}

} // namespace

TEST(HeadlessCli, UntilSceneLobbyReachesTheLobbyThroughTheTitle) {
    CliRun run = Tapline("headless", "until scene Lobby\n");
    ASSERT_EQ(run.exit_code, 0) << run.out;
    std::vector<std::string> scenes;
    for (const auto& e : Events(run, "scene"))
        scenes.push_back(e["name"]);
    EXPECT_EQ(scenes, (std::vector<std::string>{"FirstLoadScene", "Title", "Lobby"}));
    bool accepted = false;
    // The trace may hold several scene changes, so it is enough that one of them matches in all
    // three fields.
    for (const auto& e : Events(run, "scene_change"))
        if (e["to"] == "Lobby" && e["transition"] == "Dissolve" && e["wait"] == 0) accepted = true;
    EXPECT_TRUE(accepted);
}

// Compares the raw output and not the parsed lines, so even a changed key order or number format
// would fail.
TEST(HeadlessCli, TheSameScriptGivesTheSameTraceByteForByte) {
    const char* script = "until scene Lobby\ntap 100 200\nback\nframes 3\n";
    CliRun first = Tapline("headless", script);
    CliRun second = Tapline("headless", script);
    EXPECT_EQ(first.exit_code, 0);
    EXPECT_EQ(first.out, second.out);
}

TEST(HeadlessCli, BadLinesFailWithTheirLineNumber) {
    struct Case {
        const char* script;
        const char* message_part;
    };
    // Every script fails at its last line. 4294967296 is 2^32, one more than 32 unsigned bits can
    // hold. 3e38 still fits a float (the largest is about 3.4e38), but as seconds it makes too
    // many frames to count. The 5 after Lobby is a limit in frames, too few to get there.
    for (Case c : {Case{"frames 2\nframes two\n", "N must be a whole number"},
                   Case{"frames 1\n\n# a comment\nwiggle\n", "unknown command \"wiggle\""},
                   Case{"until scene Nowhere\n", "unknown scene \"Nowhere\""},
                   Case{"touch 0 sideways 1 2\n", "unknown touch phase"},
                   Case{"touch 4294967296 began 1 2\n", "ID is too large"},
                   Case{"seconds 3e38\n", "S is more frames than a run can count"},
                   Case{"until scene Lobby 5\n", "did not happen within 5 frames"}}) {
        CliRun run = Tapline("headless", c.script);
        EXPECT_EQ(run.exit_code, 1) << c.script;
        ASSERT_FALSE(run.trace.empty()) << c.script;
        const auto& last = run.trace.back();
        EXPECT_EQ(last["event"], "error") << c.script;
        std::string message = last["message"];
        EXPECT_NE(message.find(c.message_part), std::string::npos) << message;
        int lines = static_cast<int>(std::count(c.script, c.script + std::strlen(c.script), '\n'));
        EXPECT_EQ(last["line"], lines) << c.script;
    }
}

// Bad arguments give exit code 2, while an error inside a script gives 1.
TEST(HeadlessCli, BadArgumentsExitWithTwoAndQuitEndsTheRun) {
    EXPECT_EQ(Tapline("headless --fps zero", "").exit_code, 2);
    EXPECT_EQ(Tapline("headless --language fr", "").exit_code, 2);
    EXPECT_EQ(Tapline("sing", "").exit_code, 2);
    // The quit comes before "frames 10", and as the trace ends with the quit event, those frames
    // never run.
    CliRun run = Tapline("headless", "until scene Lobby\nquit\nframes 10\n");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.trace.back()["event"], "quit");
}

TEST(HeadlessCli, TheDemoIsAFreshPlayersWholeFirstRun) {
    CliRun run = Tapline("headless --demo", "");
    // On failure just the last 2000 characters are shown; the check on the size keeps a shorter
    // output from underflowing the start position.
    ASSERT_EQ(run.exit_code, 0) << run.out.substr(run.out.size() > 2000 ? run.out.size() - 2000
                                                                        : 0);
    std::vector<std::string> scenes;
    for (const auto& e : Events(run, "scene"))
        scenes.push_back(e["name"]);
    // The lobby comes twice: once before the game and once after it.
    EXPECT_EQ(scenes, (std::vector<std::string>{"FirstLoadScene", "Title", "Lobby", "SyncRhythm",
                                                "Game", "Lobby"}));
    std::size_t results = 0, tutorials = 0, misses = 0;
    for (const auto& e : Events(run, "popup_open")) {
        if (e["type"] == "PopupGameResult") ++results;
        if (e["type"] == "PopupNoteTutorial") ++tutorials;
    }
    // Any judgement other than Perfect counts as a miss here, even one that is merely less exact.
    for (const auto& e : Events(run, "judgement"))
        if (e["type"] != "Perfect") ++misses;
    EXPECT_EQ(results, 1u);
    EXPECT_EQ(tutorials, 5u) << "one lesson per note kind";
    // Gathers the steps in trace order, repeats included, so a step sent twice or out of turn
    // breaks the comparison.
    std::vector<std::string> funnel;
    for (const auto& e : Events(run, "analytics"))
        if (e["name"] == "INITIAL_LAUNCH_FUNNEL") funnel.push_back(e["params"]["step"]);
    EXPECT_EQ(funnel, (std::vector<std::string>{
                          "01. App Launched", "02. Lobby Enter", "03. Tutorial Click",
                          "04. Sync Rhythm Enter", "05. Sync Rhythm Complete", "06. Game Start",
                          "07-1. Tutorial Complete 1", "07-2. Tutorial Complete 2",
                          "07-3. Tutorial Complete 3", "07-4. Tutorial Complete 4",
                          "07-5. Tutorial Complete 5", "08. Game Complete", "09. Game End"}))
        << "the whole launch funnel, each step once, in order";
    EXPECT_EQ(misses, 0u) << "the autoplayer plays perfectly";
}

TEST(HeadlessCli, ClickIsAPointerThatNamesWhatCoversTheElement) {
    auto data = tapline::testing::make_temp_folder("cli-data");
    // Plays the demo once into this folder, so that the third case below can start from a player
    // who has finished the tutorial.
    ASSERT_EQ(Tapline("headless --demo --data-dir " + data.string(), "").exit_code, 0);
    const std::string pp = "Managers/PopupManager/PopupCanvas/PopupParent/";
    struct Case {
        const char* what;
        std::string arguments;
        std::string script;
        std::string cover;
    };
    // In each case the last click aims at the same button while something different lies over it.
    // The second case first clicks the tutorial's blocker, which starts a scene change, and waits
    // 10 frames so that the fade is in the way.
    const std::vector<Case> cases = {
        {"a popup", "headless", "until scene Lobby\nclick Canvas/Lobby/ButtonCalibration\n",
         pp + "PopupTutorialBlocker"},
        {"a transition's cover", "headless",
         "until scene Lobby\nclick " + pp + "PopupTutorialBlocker/Checker\nframes 10\n" +
             "click Canvas/Lobby/ButtonCalibration\n",
         "Managers/SceneControlManager/TransitionCanvas/SceneLoading/Fade"},
        // A played record: no tutorial; a warning's back block covers the rest of the screen.
        {"the back block", "headless --data-dir " + data.string(),
         "until scene Lobby\nscroll-song 4\nframes 5\n"
         "click Canvas/Lobby/SongList/Content/Song_4/LockUI\nuntil popup PopupWarning\n"
         "frames 20\nclick Canvas/Lobby/ButtonCalibration\n",
         pp + "BackBlock"},
    };
    // The refused click is a script error, so the run exits with 1 and the error is the last line
    // of the trace.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CliRun run = Tapline(c.arguments, c.script);
        EXPECT_EQ(run.exit_code, 1);
        ASSERT_FALSE(run.trace.empty());
        const nlohmann::json& error = run.trace.back();
        EXPECT_EQ(error["event"], "error");
        // The space after the cover's path makes the match end there, so a longer path that merely
        // begins the same way does not pass.
        EXPECT_NE(error["message"].get<std::string>().find(
                      "click Canvas/Lobby/ButtonCalibration: it is covered by " + c.cover + " "),
                  std::string::npos)
            << error.dump();
    }
    std::filesystem::remove_all(data);
}

// A server that sends a little of a song's music and then nothing: the download's own stall
// limit ends it, or the run's wall-clock limit does. Either way the overlay shows and hides.
TEST(HeadlessCli, ASlowServerEndsTheDownloadOrTheRunInsteadOfFreezingIt) {
    tapline::testing::LoopbackServer server;
    // Sends 64 KiB of filler and then goes silent, so the download starts well but never
    // completes.
    server.stall("/Music/LanternDrift.ogg", std::string(64 * 1024, 'x'), 100);
    // Points the program's downloads at the local server through an environment variable.
    const std::string bucket = "TAPLINE_BUCKETURL=" + server.base();
    const std::string script = "until scene Lobby\nplay 2 0\n"; // a song from the cloud

    // With a stall limit of 1 second the download gives up by itself, and the game goes on to hide
    // the overlay and show a warning.
    CliRun stalled = Tapline("headless", script, bucket + " TAPLINE_DOWNLOADSTALLSECONDS=1");
    EXPECT_EQ(stalled.exit_code, 1);
    std::vector<std::string> steps;
    for (const auto& line : stalled.trace) {
        const std::string event = line["event"];
        // Progress lines are left out, as how many there are depends on timing.
        if (event == "overlay" || (event == "download" && line["op"] != "progress"))
            steps.push_back(event + " " + line["op"].get<std::string>());
        if (event == "popup_open" && line["type"] == "PopupWarning") steps.push_back("warning");
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"overlay show", "download start", "download fail",
                                               "overlay hide", "warning"}));
    EXPECT_EQ(Events(stalled, "overlay").at(0)["message"], "Loading_Music_Downloading");
    EXPECT_NE(Events(stalled, "download").back()["message"].get<std::string>().find("timed out"),
              std::string::npos);

    CliRun limited = Tapline("headless --timeout 1", script, bucket);
    EXPECT_EQ(limited.exit_code, 1);
    ASSERT_FALSE(limited.trace.empty());
    EXPECT_EQ(limited.trace.back()["event"], "error");
    EXPECT_EQ(limited.trace.back()["line"], 2);
    EXPECT_NE(limited.trace.back()["message"].get<std::string>().find(
                  "the wall-clock limit of 1 s (--timeout) is reached"),
              std::string::npos)
        << limited.trace.back().dump();
    // A limit that isn't a number is an argument error, found before any script runs.
    EXPECT_EQ(Tapline("headless --timeout soon", "").exit_code, 2);
}

TEST(HeadlessCli, WithoutADisplayTaplineSaysSoInOneLineAndRunsTheDemo) {
    auto folder = tapline::testing::make_temp_folder("nodisplay");
    // Unsetting the three variables hides any display of the machine running the test. The program
    // gets no arguments, so it has to choose the demo by itself.
    std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " +
                          std::string(TAPLINE_BINARY_DIR) + "/cli/tapline 2>" +
                          (folder / "err").string();
    CliRun run;
    FILE* pipe = popen(command.c_str(), "r");
    std::array<char, 4096> buffer{};
    for (std::size_t n; (n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        run.out.append(buffer.data(), n);
    int status = pclose(pipe);
    // Having no display is not an error: the demo runs instead and the exit code is 0.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream err(folder / "err");
    // Reads the whole error output, so that counting its line ends shows that the notice is a
    // single line.
    std::string said((std::istreambuf_iterator<char>(err)), {});
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("no display"), std::string::npos) << said;
    EXPECT_NE(said.find("headless demo"), std::string::npos) << said;
    // The demo's trace: the first run through a game and back to the lobby.
    EXPECT_NE(run.out.find("\"name\":\"Game\""), std::string::npos);
    EXPECT_NE(run.out.rfind("\"name\":\"Lobby\""), std::string::npos);
    std::filesystem::remove_all(folder);
}
