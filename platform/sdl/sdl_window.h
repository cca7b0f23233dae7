#pragma once
// The desktop window: SDL2 video with the OpenGL ES 3.0 context the renderer draws with (the
// subset the browser's WebGL2 also has). Supports X11 and Wayland through SDL, resizing,
// high-DPI drawables (the drawable may have more pixels than the window has units) and desktop
// fullscreen. Leaves out exclusive fullscreen modes, several windows, and vsync: the game's
// steps pace themselves, so presenting waits for nothing.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "platform/device.h"
#include "platform/result.h"

struct SDL_Window;

namespace platform {

struct WindowOptions {
    std::string title = "Tapline";
    // The logical screen the game sees when the window has its shape.
    ScreenSize screen{720, 1280};
    // Window size in window units; by default the screen's shape at 85 % of the display height.
    std::optional<ScreenSize> size;
};

class SdlWindow {
public:
    enum class Failure { NoDisplay, NoGraphics };
    struct OpenError {
        Failure failure;
        std::string message;
    };

    // Opens the window with a current GLES 3 context, or says why it cannot.
    static std::variant<std::unique_ptr<SdlWindow>, OpenError> open(const WindowOptions& options);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    SDL_Window* handle() const { return m_window; }
    std::uint32_t id() const;
    // The X11 window id where the window is on X (tests drive it with xdotool), else 0.
    unsigned long x11_window() const;
    const std::string& video_driver() const { return m_driver; }

    // Window units (what mouse positions are in) and drawable pixels, as of the last refresh.
    ScreenSize window_size() const { return m_window_size; }
    ScreenSize drawable_size() const { return m_drawable_size; }
    // The logical screen for the window's present shape.
    ScreenSize screen() const { return m_screen; }
    // Reads the sizes again after a resize; answers whether the logical screen changed.
    bool refresh_size();

    void toggle_fullscreen();
    bool fullscreen() const;
    void resize(ScreenSize size);

    void present();

private:
    SdlWindow() = default;

    SDL_Window* m_window = nullptr;
    void* m_context = nullptr;
    ScreenSize m_configured;
    ScreenSize m_window_size{0, 0};
    ScreenSize m_drawable_size{0, 0};
    ScreenSize m_screen;
    std::string m_driver;
    bool m_video_started = false;
};

} // namespace platform
