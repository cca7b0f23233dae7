#pragma once
// SDL's events turned into the game's input and the window's own actions. The mouse copies SDL
// makes of touch-screen fingers are dropped (the fingers come on their own), and so are key
// repeats.

#include <SDL_events.h>

#include "platform/display/input_mapping.h"

namespace platform {

class SdlWindow;

enum class WindowAction {
    None,
    Close,
    ToggleFullscreen,
    Resized,
    Exposed, // the window's picture must be drawn again
    FocusLost,
    FocusGained,
    Minimized,
    Restored
};

WindowAction translate_event(const SDL_Event& event, const SdlWindow& window, InputMapper& input);

} // namespace platform
