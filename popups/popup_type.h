#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/result.h"

enum class PopupType : std::int32_t {
    PopupNone = 0,
    PopupTest = 1,
    PopupGameMenu = 2,
    PopupLobbyMenu = 3,
    PopupWarning = 4,
    PopupNoteTutorial = 5,
    PopupTutorialBlocker = 6,
    PopupGameOver = 7,
    PopupResumeCount = 8,
    PopupGameResult = 9,
    PopupShop = 10,
    PopupRateUs = 11,
    // Asks before a song is bought with jewels.
    PopupUnlockSong = 12,
    PopupRemoveSong = 13,
    // The online name and server, and a song's leaderboard.
    PopupOnline = 14,
    PopupLeaderboard = 15,
    PopupOptions = 16,
    PopupPractice = 17,
};

std::string PopupTypeName(PopupType type);
platform::Result<PopupType> ParsePopupType(std::string_view name);
