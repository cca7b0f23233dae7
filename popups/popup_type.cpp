/*
 * Turns popup types into names and names back into types through one table, where a type's value
 * is its index. An unknown value still gives a printable number, while an unknown name gives an
 * error.
 */
#include "popups/popup_type.h"

#include <array>

namespace {
// The order must follow the enum's values, as both functions use the index as the value. A new
// type needs its name here and a larger size; a size raised without a name leaves an empty entry.
constexpr std::array<std::string_view, 18> kNames = {"PopupNone",
                                                     "PopupTest",
                                                     "PopupGameMenu",
                                                     "PopupLobbyMenu",
                                                     "PopupWarning",
                                                     "PopupNoteTutorial",
                                                     "PopupTutorialBlocker",
                                                     "PopupGameOver",
                                                     "PopupResumeCount",
                                                     "PopupGameResult",
                                                     "PopupShop",
                                                     "PopupRateUs",
                                                     "PopupUnlockSong",
                                                     "PopupRemoveSong",
                                                     "PopupOnline",
                                                     "PopupLeaderboard",
                                                     "PopupOptions",
                                                     "PopupPractice"};
}

std::string PopupTypeName(PopupType type) {
    // A negative value becomes a very large index, so the one comparison below covers both ends.
    auto index = static_cast<std::size_t>(type);
    return index < kNames.size() ? std::string(kNames[index]) : std::to_string(index);
}

platform::Result<PopupType> ParsePopupType(std::string_view name) {
    // The match is exact, including upper and lower case.
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name) return static_cast<PopupType>(i);
    return platform::Error{"unknown popup type \"" + std::string(name) + "\""};
}
