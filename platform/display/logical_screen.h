#pragma once
// How a window of any shape maps onto the logical screen the game sees. Shared by the window
// backends (desktop and browser); no windowing types here.
//
// The logical screen is the smallest rectangle of the window's shape that holds the configured
// screen (720 x 1280 unless chosen otherwise). A window of the configured shape sees exactly the
// configured screen, whatever its pixel size, so layouts, touch positions and replays match the
// headless backend; any other shape (a wider window, landscape, fullscreen on a monitor) keeps
// at least the configured pixels on both axes and lets the game's screen adaptation lay out the
// extra room, as a phone turned on its side would.

#include "platform/math.h"

namespace platform {

ScreenSize logical_screen_for(ScreenSize configured, ScreenSize window);

// A point in window units (origin top left, y down) as logical screen pixels (origin bottom
// left, y up), and back.
Vec2 window_to_screen(Vec2 window_point, ScreenSize window, ScreenSize screen);
Vec2 screen_to_window(Vec2 screen_point, ScreenSize window, ScreenSize screen);

// The window size to open: the configured screen's shape at `fraction` of the usable display
// height, narrowed where the display is too narrow for it.
ScreenSize initial_window_size(ScreenSize configured, ScreenSize display, float fraction = 0.85f);

} // namespace platform
