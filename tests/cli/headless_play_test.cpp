// The headless driver's `play` and `autoplay` commands on the whole application.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "gameplay/game_manager.h"
#include "platform/headless/headless_runner.h"
#include "scenes/game_commands.h"
#include "scenes/play_commands.h"
#include "tests/support/game_app.h"

using tapline::testing::GameApp;

namespace {

// Runs short command scripts against a whole game application and judges them by exit code and by
// the events the application emitted. Each test builds its own GameApp and passes it to RunScript,
// which gathers the outcome into a ScriptRun for the assertions.
struct ScriptRun {
    int code = -1;
    std::vector<std::string> judgements;
    std::vector<std::string> errors;
};

// Both command sets are registered before the script runs, since it uses them. The events are read
// from the app afterwards and not cleared here, so a second call on the same app may also collect
// earlier ones.
ScriptRun RunScript(GameApp& app, const std::string& script) {
    platform::HeadlessRunner runner(app.engine(), app.device(), {});
    AddGameCommands(runner);
    AddPlayCommands(runner);
    std::istringstream in(script);
    ScriptRun run;
    run.code = runner.run_script(in);
    for (const auto& event : app.Events("judgement"))
        run.judgements.push_back(event["type"]);
    for (const auto& event : app.Events("error"))
        run.errors.push_back(event.dump());
    return run;
}

} // namespace

TEST(HeadlessPlay, TheAutoplayerPlaysTheFirstSongOfAFreshPlayerPerfectlyThroughItsTutorials) {
    GameApp app;
    ScriptRun run = RunScript(app, "until scene Lobby\n"
                                   "autoplay on\n"
                                   "play 0 0\n"
                                   "until popup PopupGameResult 20000\n");
    ASSERT_EQ(run.code, 0) << (run.errors.empty() ? "" : run.errors[0]);
    // Without this check an empty list would let the loop below pass without testing anything.
    ASSERT_FALSE(run.judgements.empty());
    for (const std::string& type : run.judgements)
        EXPECT_EQ(type, "Perfect");
    // Each comparison adds 0 or 1, so the sum counts the tutorial popups opened.
    int tutorials = 0;
    for (const auto& event : app.Events("popup_open"))
        tutorials += event["type"] == "PopupNoteTutorial";
    // Every kind stops on the line for its lesson: the autoplayer waits for a tutorial hold too.
    EXPECT_EQ(tutorials, 5);
    EXPECT_EQ(GameManager::Instance().GetRank(), GameRank::S);
    EXPECT_TRUE(GameManager::Instance().IsAllCombo());
}

TEST(HeadlessPlay, AHitchMidSongIsAbsorbed) {
    GameApp app;
    // Twenty frames at a step of 0.5 cover 20 * 0.5 = 10 seconds; the step then drops to 0.02 for
    // the rest of the song.
    ScriptRun run = RunScript(app, "until scene Lobby\n"
                                   "autoplay on\n"
                                   "play 0 0\n"
                                   "seconds 30\n"
                                   "set-time-step 0.5\n"
                                   "frames 20\n"
                                   "set-time-step 0.02\n"
                                   "until popup PopupGameResult 20000\n");
    ASSERT_EQ(run.code, 0) << (run.errors.empty() ? "" : run.errors[0]);
    int misses = static_cast<int>(std::count(run.judgements.begin(), run.judgements.end(), "Miss"));
    EXPECT_GT(misses, 1) << "ten seconds of notes went by in twenty frames";
    EXPECT_EQ(app.Events("scene").back()["name"], "Game") << "the game ran on to its result";
}

TEST(HeadlessPlay, PlayRefusesAnUnknownSongOrTrack) {
    GameApp app;
    // The three scripts share one app, so the later two carry on from the lobby reached here. Song
    // and track are refused separately: 99 with track 0, then song 0 with track 9.
    EXPECT_EQ(RunScript(app, "until scene Lobby\nplay 99 0\n").code, 1);
    EXPECT_EQ(RunScript(app, "play 0 9\n").code, 1);
    EXPECT_EQ(RunScript(app, "autoplay maybe\n").code, 1);
}
