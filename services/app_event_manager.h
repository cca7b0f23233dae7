#pragma once
// The launch funnel: how far a new player gets through the first run. Each step is sent to the
// analytics service at most once per run, and only in the player's first run.

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/mono_singleton.h"

class AppEventManager : public MonoSingleton<AppEventManager> {
public:
    enum class InitialLaunchFunnelSteps : std::int32_t {
        _01AppLaunched = 0,
        _02LobbyEnter = 1,
        _03TutorialClick = 2,
        _04SyncRhythmEnter = 3,
        _05SyncRhythmComplete = 4,
        _06GameStart = 5,
        _07_1TutorialComplete1 = 6,
        _07_2TutorialComplete2 = 7,
        _07_3TutorialComplete3 = 8,
        _07_4TutorialComplete4 = 9,
        _07_5TutorialComplete5 = 10,
        _08GameComplete = 11,
        _09GameEnd = 12,
    };

    static constexpr const char* kFunnelEventName = "INITIAL_LAUNCH_FUNNEL";

    AppEventManager();

    // Step -> the label sent for it.
    std::map<InitialLaunchFunnelSteps, std::string> IntialLaunchFunnel_Steps_Dic;
    // The steps sent in this run; never stored.
    std::vector<InitialLaunchFunnelSteps> pastStep;

    // Sends `step` unless this is not the player's first run or the step was sent already.
    void SendAppEventInitialLaunchFunnel(InitialLaunchFunnelSteps step);
    // Logs one event with the analytics service (nothing without one); `dicParam` is a JSON
    // object of string keys.
    void SendAppEvent(const std::string& name, float valToSum,
                      const nlohmann::ordered_json& dicParam);
};
