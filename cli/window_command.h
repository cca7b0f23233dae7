#pragma once
// `tapline window`: the game in a desktop window (see the command-line contract).

#include "platform/host/sdl_host.h"
#include "scenes/game_options.h"

// `tapline` alone falls back to the headless demo where no display can be opened.
enum class WindowFallback { None, HeadlessDemo };
// What RunWindow answers when it fell back: the caller runs the demo.
constexpr int kNoWindow = -1;

int RunWindow(const GameOptions& options, WindowFallback fallback = WindowFallback::None,
              const platform::SdlHost::WindowCommands& extra = {});
