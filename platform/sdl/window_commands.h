#pragma once
// Script commands that only a window has: `screenshot PATH.png`, the frame as drawn at the
// window's pixel size; `frame-stats`, the `frame_stats` event for the span since the last one (or
// the start), which then begins a new span; and `drop PATH...` (or `drop ["PATH", ...]`), the
// paths dropped on the window as SDL's events of one drop, taken with the next frame's events as
// the player's would be.

#include "platform/script/script_runner.h"
#include "platform/sdl/window_frames.h"

namespace platform {

void add_window_commands(ScriptRunner& runner, WindowFrames& frames);

void trace_frame_stats(Engine& engine, const FrameStats& stats);

} // namespace platform
