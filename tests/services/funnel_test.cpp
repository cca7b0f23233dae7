// The launch funnel: each step at most once per run, in the order reached, only in the first run.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "calibration/scene_sync_rhythm.h"
#include "platform/resources.h"
#include "platform/ui/event_system.h"
#include "player/player_data_manager.h"
#include "services/app_event_manager.h"
#include "tests/services/service_app.h"

using Step = AppEventManager::InitialLaunchFunnelSteps;
using tapline::testing::DataFolder;
using tapline::testing::ServiceApp;

namespace {

// Expects one JSON value per line. A malformed or blank line makes parse throw, which fails the
// test, while a file that cannot be opened gives an empty list.
std::vector<nlohmann::ordered_json> FileLines(const std::filesystem::path& file) {
    std::vector<nlohmann::ordered_json> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        lines.push_back(nlohmann::ordered_json::parse(line));
    return lines;
}

int Count(const std::vector<std::string>& steps, const std::string& label) {
    return static_cast<int>(std::count(steps.begin(), steps.end(), label));
}

} // namespace

TEST(LaunchFunnel, EachStepIsSentOnceInTheOrderReachedWithItsLabel) {
    DataFolder data;
    ServiceApp app(data.path());
    ASSERT_TRUE(app.RunUntilScene("Lobby"));
    const std::vector<std::string> atLobby = app.FunnelSteps();
    // An assertion and not an expectation, because front() on an empty list is undefined.
    ASSERT_FALSE(atLobby.empty());
    EXPECT_EQ(atLobby.front(), "01. App Launched");

    AppEventManager& funnel = AppEventManager::Instance();
    // This holds the steps already sent in this run. Without clearing it, those sent on the way to
    // the lobby, "01. App Launched" among them, would be dropped from the replay.
    funnel.pastStep.clear(); // replay every step from a clean run state
    // Marks where the replay starts in the list, since clearing pastStep does not remove the
    // events already logged.
    const std::size_t before = app.FunnelSteps().size();
    // Out of numeric order and with repeats, as a player may reach them.
    const std::vector<Step> reached = {Step::_01AppLaunched,
                                       Step::_02LobbyEnter,
                                       Step::_04SyncRhythmEnter,
                                       Step::_02LobbyEnter,
                                       Step::_03TutorialClick,
                                       Step::_05SyncRhythmComplete,
                                       Step::_06GameStart,
                                       Step::_07_2TutorialComplete2,
                                       Step::_07_1TutorialComplete1,
                                       Step::_07_3TutorialComplete3,
                                       Step::_07_4TutorialComplete4,
                                       Step::_07_5TutorialComplete5,
                                       Step::_06GameStart,
                                       Step::_08GameComplete,
                                       Step::_09GameEnd,
                                       Step::_09GameEnd};
    for (Step step : reached)
        funnel.SendAppEventInitialLaunchFunnel(step);

    std::vector<std::string> sent = app.FunnelSteps();
    // Cuts off the steps logged before the replay, leaving only what the loop above sent.
    sent.erase(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(before));
    // The order is that of first arrival, not of the numbers: 04 comes before 03 and 07-2 before
    // 07-1. The second 02, 06 and 09 are missing.
    EXPECT_EQ(sent, (std::vector<std::string>{
                        "01. App Launched", "02. Lobby Enter", "04. Sync Rhythm Enter",
                        "03. Tutorial Click", "05. Sync Rhythm Complete", "06. Game Start",
                        "07-2. Tutorial Complete 2", "07-1. Tutorial Complete 1",
                        "07-3. Tutorial Complete 3", "07-4. Tutorial Complete 4",
                        "07-5. Tutorial Complete 5", "08. Game Complete", "09. Game End"}));
    // Sixteen calls, three of them repeats, leave 13 distinct steps.
    EXPECT_EQ(funnel.pastStep.size(), 13u);

    // Every event also went to the analytics file, value 1, one parameter.
    const auto lines = FileLines(data.path() / "analytics.jsonl");
    // Compared with the whole list and not with 13, because the file also holds the steps sent
    // before the replay. Equal sizes also guarantee that lines is not empty, so back() is valid.
    ASSERT_EQ(lines.size(), app.FunnelSteps().size());
    EXPECT_EQ(lines.back()["name"], "INITIAL_LAUNCH_FUNNEL");
    EXPECT_EQ(lines.back()["value"], 1.0);
    EXPECT_EQ(lines.back()["params"], (nlohmann::ordered_json{{"step", "09. Game End"}}));
}

TEST(LaunchFunnel, AFirstRunSendsStartUpAndCalibrationOnceAndALaterRunSendsNothing) {
    // One data folder serves both runs; the record saved in it is what makes the second one a
    // later run.
    DataFolder data;
    {
        // The inner scope ends the first run completely before the second app opens the same
        // folder.
        ServiceApp first(data.path());
        ASSERT_TRUE(first.RunUntilScene("Lobby"));
        // The second visit enters and completes calibration again, so a count of 1 below shows
        // that the repeat was held back.
        for (int visit = 0; visit < 2; ++visit) {
            // Set before each visit, as this is the scene that the confirm button is expected to
            // lead to.
            SceneSyncRhythm::SetNextScene(SceneType::Lobby);
            SceneControlManager::Instance().LoadSceneAsync(SceneType::SyncRhythm,
                                                           LoadingType::Fade_Default, 1);
            ASSERT_TRUE(first.RunUntilScene("SyncRhythm"));
            ASSERT_TRUE(platform::click(first.engine(), "Canvas/ButtonConfirm"));
            ASSERT_TRUE(first.RunUntilScene("Lobby"));
        }
        const auto steps = first.FunnelSteps();
        for (const char* label :
             {"01. App Launched", "04. Sync Rhythm Enter", "05. Sync Rhythm Complete"})
            EXPECT_EQ(Count(steps, label), 1) << label;
        const auto enter = std::find(steps.begin(), steps.end(), "04. Sync Rhythm Enter");
        const auto complete = std::find(steps.begin(), steps.end(), "05. Sync Rhythm Complete");
        // Both iterators point into the same list, so the comparison is one of position. A missing
        // completion would give end() and pass here, but the counts above catch that.
        EXPECT_LT(enter, complete);
        // Calibration saved the record: the next run is not a first run.
    }
    ServiceApp later(data.path());
    ASSERT_TRUE(later.RunUntilScene("Lobby"));
    // Checked first, so that the empty list at the end can be put down to this being a later run.
    EXPECT_FALSE(PlayerDataManager::Instance().IsFirstPlay());
    SceneControlManager::Instance().LoadSceneAsync(SceneType::SyncRhythm, LoadingType::Fade_Default,
                                                   1);
    ASSERT_TRUE(later.RunUntilScene("SyncRhythm"));
    // Sends a step directly as well, so the empty list covers both the steps that scenes trigger
    // and an explicit call.
    AppEventManager::Instance().SendAppEventInitialLaunchFunnel(Step::_06GameStart);
    EXPECT_TRUE(later.FunnelSteps().empty());
}
