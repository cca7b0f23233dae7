#pragma once
// The lobby's manager: delivers lobby-enter events (jewels granted by a push notification),
// grants the free-jewel ad reward, hands the first-run tutorial over to calibration and the
// first song, and opens calibration on request.

#include <functional>

#include "app/mono_singleton.h"
#include "platform/camera.h"
#include "platform/math.h"

class SongListScroll;

class LobbyManager : public MonoSingleton<LobbyManager> {
public:
    static constexpr int kRewardAdJewels = 20;
    static constexpr platform::Vec2 kTutorialCheckerSize{100, 100};

    platform::Handle<SongListScroll> songListScroll;
    platform::Handle<platform::Camera> lobbyCamera; // draws the lobby's interface
    platform::Handle<platform::Object> rewardAdsButton;

    // The lobby-enter state lives in LobbySession, which outlives the lobby scene.
    static int& enterJewelGainCount();
    static std::function<void()>& lobbyEnterEvent();

    void SongListRefresh();
    // Runs `enterEvent` now in the lobby (also while a change to the lobby is under way),
    // otherwise keeps it for the next lobby start, replacing any event kept before.
    static void SetLobbyEnterEvent(std::function<void()> enterEvent);
    // Grants `gainJewel` jewels on lobby entry (nothing for 0 or less).
    static void SetLobbyEnterEventGainJewel(int gainJewel);
    static void GetJewelEvent();

    void ShowLobbyRewardAd();
    void LobbyRewardAdCallback();
    void StartFirstTutorial();
    void GoToTutorialSync();
    void GoToSyncRhythm();
    // The online name and server (PopupOnline).
    void OpenOnline();
    void OpenOptions();

protected:
    void start() override;
};
