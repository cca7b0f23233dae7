#pragma once
// What the lobby keeps for one run of the application, across scene loads: whether the lobby
// has been shown yet in this run, and the event waiting for the next lobby start (a push gift
// may arrive while a game is being played). It lives on a hidden object kept across loads, so
// a new run (a new engine) starts afresh.

#include <functional>

#include "app/mono_singleton.h"

class LobbySession : public MonoSingleton<LobbySession> {
public:
    // True from the start of the run until the first lobby has been shown.
    bool isSessionFIrstLobby = true;
    // Jewels the pending jewel event grants.
    int enterJewelGainCount = 0;
    // Run at the next lobby start; only the latest one is kept.
    std::function<void()> lobbyEnterEvent;
};
