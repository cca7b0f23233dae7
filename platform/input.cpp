/*
 * Turns touch phases into lower-case names and back through one table indexed by the enum's value.
 */
#include "input.h"

#include <array>
#include <string>

namespace platform {

namespace {
// In TouchPhase's order: index 3 is Ended and reads "ended".
constexpr std::array<std::string_view, 5> kPhaseNames = {"began", "moved", "stationary", "ended",
                                                         "canceled"};
}

Result<TouchPhase> parse_touch_phase(std::string_view text) {
    for (std::size_t i = 0; i < kPhaseNames.size(); ++i)
        if (kPhaseNames[i] == text) return static_cast<TouchPhase>(i);
    // The match is exact, so "Began" fails.
    return Error{"unknown touch phase \"" + std::string(text) +
                 "\" (began, moved, stationary, ended or canceled)"};
}

std::string_view to_string(TouchPhase phase) {
    return kPhaseNames[static_cast<std::size_t>(phase)];
}

} // namespace platform
