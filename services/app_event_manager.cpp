/*
 * Passes the steps of the launch funnel on to the analytics service as events. A step has to get
 * through three checks in turn: it is the first play, the step was not sent before, and it has a
 * label. It is then remembered in pastStep and logged with its label as the event's one parameter.
 */
#include "services/app_event_manager.h"

#include <algorithm>

#include "platform/services/analytics.h"
#include "player/player_data_manager.h"

AppEventManager::AppEventManager() {
    using Step = InitialLaunchFunnelSteps;
    IntialLaunchFunnel_Steps_Dic = {
        {Step::_01AppLaunched, "01. App Launched"},
        {Step::_02LobbyEnter, "02. Lobby Enter"},
        {Step::_03TutorialClick, "03. Tutorial Click"},
        {Step::_04SyncRhythmEnter, "04. Sync Rhythm Enter"},
        {Step::_05SyncRhythmComplete, "05. Sync Rhythm Complete"},
        {Step::_06GameStart, "06. Game Start"},
        {Step::_07_1TutorialComplete1, "07-1. Tutorial Complete 1"},
        {Step::_07_2TutorialComplete2, "07-2. Tutorial Complete 2"},
        {Step::_07_3TutorialComplete3, "07-3. Tutorial Complete 3"},
        {Step::_07_4TutorialComplete4, "07-4. Tutorial Complete 4"},
        {Step::_07_5TutorialComplete5, "07-5. Tutorial Complete 5"},
        {Step::_08GameComplete, "08. Game Complete"},
        {Step::_09GameEnd, "09. Game End"},
    };
}

void AppEventManager::SendAppEventInitialLaunchFunnel(InitialLaunchFunnelSteps step) {
    if (!PlayerDataManager::Instance().IsFirstPlay()) return;
    // A linear search is enough here: this method adds a step at most once, so the list stays
    // within the thirteen labelled steps.
    if (std::find(pastStep.begin(), pastStep.end(), step) != pastStep.end()) return;
    auto label = IntialLaunchFunnel_Steps_Dic.find(step);
    if (label == IntialLaunchFunnel_Steps_Dic.end()) return; // not a step of the funnel
    // Recorded whatever becomes of the send: a step reached while there is no analytics service
    // counts as sent and is not tried again.
    pastStep.push_back(step);
    SendAppEvent(kFunnelEventName, 1.0f, {{"step", label->second}});
}

void AppEventManager::SendAppEvent(const std::string& name, float valToSum,
                                   const nlohmann::ordered_json& dicParam) {
    if (platform::Analytics* analytics = engine().module<platform::AnalyticsModule>().analytics())
        analytics->log_event(name, valToSum, dicParam);
}
