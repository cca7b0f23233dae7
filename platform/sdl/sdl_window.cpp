/*
 * Opens an SDL window with its OpenGL ES context and keeps track of its sizes and logical screen.
 * open() fills an SdlWindow step by step; an early return drops the partly built object, and the
 * destructor undoes just the steps that were reached. After opening, the stored sizes and logical
 * screen change only in refresh_size(), so resize() and toggle_fullscreen() leave them as they
 * were until the caller refreshes on SDL's size event.
 */
#include "platform/sdl/sdl_window.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include "platform/display/logical_screen.h"

namespace platform {

namespace {

constexpr const char* kMesaHint =
    "install Mesa's OpenGL ES drivers (Debian packages libgles2, libegl1 and libgl1-mesa-dri)";

} // namespace

std::variant<std::unique_ptr<SdlWindow>, SdlWindow::OpenError>
SdlWindow::open(const WindowOptions& options) {
    // The constructor is private, which std::make_unique could not reach.
    std::unique_ptr<SdlWindow> window(new SdlWindow());
    // This one stays as given: each refresh works out the logical screen from it afresh, so
    // repeated resizes do not build on one another.
    window->m_configured = options.screen;
    window->m_screen = options.screen;
    // A touch screen's fingers arrive as fingers; the mouse copies SDL makes of them are
    // dropped by the event translation, and the mouse is never turned into fingers.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_APP_NAME, options.title.c_str());
    // SDL falls back to drawing off screen where there is no display; that counts as none
    // unless it was asked for (SDL_VIDEODRIVER=offscreen draws the same pixels for tests).
    const char* chosen = SDL_getenv("SDL_VIDEODRIVER");
    // A variable that is set but empty counts as not set, here and in the check below.
    bool driver_chosen = chosen && *chosen;
    auto set = [](const char* name) {
        const char* v = SDL_getenv(name);
        return v && *v;
    };
    if (!driver_chosen && !set("DISPLAY") && !set("WAYLAND_DISPLAY"))
        return OpenError{Failure::NoDisplay, "no display available (DISPLAY is not set)"};
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return OpenError{Failure::NoDisplay,
                         std::string("no display can be opened (") + SDL_GetError() + ")"};
    // Set only once the start has succeeded, so that the destructor's SDL_QuitSubSystem matches
    // exactly one successful init.
    window->m_video_started = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    window->m_driver = driver ? driver : "";
    const std::string& driver_name = window->m_driver;
    // The display variables may be set and the display still be out of reach, in which case SDL
    // can end up on one of these drivers.
    if (!driver_chosen && (driver_name == "offscreen" || driver_name == "dummy"))
        return OpenError{Failure::NoDisplay, "no display available"};

    // SDL reads these attributes when it creates the window and the context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

    ScreenSize size;
    if (options.size) {
        size = *options.size;
    } else {
        // These bounds remain if neither call below fills them in. The usable bounds leave out
        // desktop panels; the whole display is the second choice.
        SDL_Rect usable{0, 0, 1280, 1024};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
        size = initial_window_size(options.screen, {usable.w, usable.h});
    }
    window->m_window = SDL_CreateWindow(
        options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
        size.height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window->m_window)
        return OpenError{Failure::NoGraphics, std::string("cannot open an OpenGL window (") +
                                                  SDL_GetError() + "): " + kMesaHint};
    SDL_SetWindowMinimumSize(window->m_window, 180, 180);
    window->m_context = SDL_GL_CreateContext(window->m_window);
    if (!window->m_context)
        return OpenError{Failure::NoGraphics,
                         std::string("cannot create an OpenGL ES 3.0 context (") + SDL_GetError() +
                             "): " + kMesaHint};
    // The interval belongs to the current context, so this must follow the context's creation.
    SDL_GL_SetSwapInterval(0);
    window->refresh_size();
    return window;
}

// Runs in reverse order of opening: the context goes before its window, and both go before the
// video subsystem.
SdlWindow::~SdlWindow() {
    if (m_context) SDL_GL_DeleteContext(m_context);
    if (m_window) SDL_DestroyWindow(m_window);
    if (m_video_started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::uint32_t SdlWindow::id() const {
    return SDL_GetWindowID(m_window);
}

unsigned long SdlWindow::x11_window() const {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    // SDL refuses the query unless the caller has filled in the version it was built against.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(m_window, &info) && info.subsystem == SDL_SYSWM_X11)
        return static_cast<unsigned long>(info.info.x11.window);
#endif
    return 0;
}

bool SdlWindow::refresh_size() {
    int w = 0, h = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(m_window, &w, &h);
    SDL_GL_GetDrawableSize(m_window, &dw, &dh);
    m_window_size = {w, h};
    m_drawable_size = {dw, dh};
    ScreenSize screen = logical_screen_for(m_configured, m_window_size);
    // False does not mean that the window kept its size: the window and drawable sizes above are
    // updated either way.
    bool changed = !(screen == m_screen);
    m_screen = screen;
    return changed;
}

bool SdlWindow::fullscreen() const {
    // The desktop flag contains the plain SDL_WINDOW_FULLSCREEN bit, so either kind of fullscreen
    // answers true.
    return (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void SdlWindow::toggle_fullscreen() {
    SDL_SetWindowFullscreen(m_window, fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void SdlWindow::resize(ScreenSize size) {
    SDL_SetWindowSize(m_window, size.width, size.height);
}

void SdlWindow::present() {
    SDL_GL_SwapWindow(m_window);
}

} // namespace platform
