#pragma once
// Script commands that only a window has: `screenshot PATH.png`, the frame as drawn at the
// window's pixel size.

#include "platform/script/script_runner.h"
#include "platform/sdl/window_frames.h"

namespace platform {

void add_window_commands(ScriptRunner& runner, WindowFrames& frames);

} // namespace platform
