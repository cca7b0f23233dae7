#pragma once
// What the application may ask of the machine it runs on. Each backend (headless, desktop)
// implements it; game code reaches it through the engine.

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "math.h"

namespace platform {

// 24-bit RGB pixels, rows from the top (a screen capture, a picture to draw).
struct Texture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

class Device {
public:
    virtual ~Device() = default;

    virtual ScreenSize screen_size() const = 0;
    // Two-letter language code of the device ("en", "ko", ...).
    virtual std::string language() const = 0;
    virtual void open_url(const std::string& address) = 0;
    // The application asked to quit; the backend ends the run after this frame.
    virtual void request_quit() = 0;
    // The screen as last drawn; empty where nothing is drawn (headless).
    virtual Texture capture_screen() = 0;
    virtual void set_target_frame_rate(int /*fps*/) {}
    // Whether the player has keys to play with (the game then shows which).
    virtual bool has_keyboard() const { return false; }
    // The keys (by name: "Space", "F", "Left", ...) that play the keyboard's six play keys, in
    // their order: three fingers, slide left, slide right, spread. Once any is named, only the
    // named keys play (an empty name leaves its play key unused); with none named every play
    // key is its own key. The back keys stay.
    virtual void set_play_keys(const std::array<std::string, 6>& /*names*/) {}
    // A full collection of unreferenced memory; nothing to do for most backends.
    virtual void collect_memory() {}
    // Events for tools and tests; the headless backend writes them as JSON lines.
    virtual void trace(std::uint64_t /*frame*/, std::string_view /*event*/,
                       const nlohmann::ordered_json& /*fields*/) {}
};

} // namespace platform
