#pragma once
// `tapline window`: the game in a desktop window (see the command-line contract).

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/options.h"
#include "platform/script/script_runner.h"
#include "platform/sdl/window_frames.h"

struct WindowCommandOptions {
    std::optional<std::string> script;
    std::optional<std::string> trace;
    std::optional<std::string> audioOut;
    std::optional<std::string> watch;
    std::optional<platform::ScreenSize> size;
    platform::ScreenSize screen{720, 1280};
};

// `tapline` alone falls back to the headless demo where no display can be opened.
enum class WindowFallback { None, HeadlessDemo };
// What RunWindow answers when it fell back: the caller runs the demo.
constexpr int kNoWindow = -1;

// Tests add their own script commands (real X input, pictures checked in place).
using WindowCommands = std::function<void(platform::ScriptRunner&, platform::WindowFrames&)>;

int RunWindow(std::vector<std::string> args, const CommonOptions& common,
              WindowFallback fallback = WindowFallback::None, const WindowCommands& extra = {});
