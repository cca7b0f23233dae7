#pragma once
// The desktop host: the game in an SDL window, its steps paced to the wall clock, the player's
// mouse, fingers and keys as touches, the sound on the audio device, every frame drawn by the
// renderer. A scripted run owns the application events (the window's focus sends none) and
// closes the window at the script's end; the player's run plays until the window is closed.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "platform/host/host.h"
#include "platform/sdl/window_frames.h"

namespace platform {

class SdlAudioDevice;

class SdlHost : public Host {
public:
    // Tests add their own script commands (real X input, pictures checked in place).
    using WindowCommands = std::function<void(ScriptRunner&, WindowFrames&)>;
    struct Options {
        ScreenSize screen{720, 1280};   // the logical screen the game lays out on
        std::optional<ScreenSize> size; // the window's, when not chosen from the display
        std::string language = "en";
        std::ostream* trace = nullptr;
        std::optional<std::string> audio_out; // what the device plays, also into a WAV file
        WindowCommands extra;
        // Where no display can be opened the caller runs headless instead: the message says so.
        bool headless_fallback = false;
    };

    explicit SdlHost(Options options);
    ~SdlHost() override;

    bool plays_for_the_player() const override { return true; }
    Status open(const EngineConfig& config) override;
    Engine& engine() override { return *m_engine; }
    int run(std::istream* script, const Commands& commands) override;
    void close() override;

    // After a failed open: whether it failed for want of a display (a caller may run headless).
    bool no_display() const { return m_no_display; }

    static constexpr double kTimeStep = 1.0 / 50;

private:
    Options m_options;
    std::chrono::steady_clock::time_point m_started;
    bool m_no_display = false;
    std::unique_ptr<SdlWindow> m_window;
    SdlDevice* m_device = nullptr;
    std::unique_ptr<Engine> m_engine;
    std::unique_ptr<SdlAudioDevice> m_audio;
    std::unique_ptr<Renderer> m_renderer;
};

} // namespace platform
