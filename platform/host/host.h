#pragma once
// What the game runs on: a host owns the device, the frame loop and its pacing, the audio output
// and, where there is a screen, the renderer. The game is wired once over it (RunGame); the
// headless, desktop and browser hosts differ only in what they own.

#include <functional>
#include <istream>

#include "platform/engine.h"
#include "platform/result.h"
#include "platform/script/script_runner.h"

namespace platform {

class Host {
public:
    virtual ~Host() = default;

    // Whether the host plays for the player (the window, the page), whose progress is kept in
    // the player's own data folder; a run that must leave no trace (headless) gets a fresh one.
    virtual bool plays_for_the_player() const { return false; }
    // The host's word on the engine's configuration (the browser's fixed folders, say).
    virtual void adjust(EngineConfig& config) { (void)config; }

    // Opens what the host owns and the engine over it, with our own outside services.
    virtual Status open(const EngineConfig& config) = 0;
    virtual Engine& engine() = 0;

    using Commands = std::function<void(ScriptRunner&)>;
    // Runs the application's frames to the end and answers the exit code: the script's frames
    // when there is one (`commands` adds the game's commands to it), else the host's own loop
    // (until the player quits; the browser's page returns at once and runs on).
    virtual int run(std::istream* script, const Commands& commands) = 0;
    // Ends the engine and what the host opened for it (a page's host keeps them: it runs on).
    virtual void close() = 0;
};

} // namespace platform
