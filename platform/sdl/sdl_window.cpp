#include "platform/sdl/sdl_window.h"

#include <GLES3/gl3.h>
#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdio>
#include <cstring>

#include "platform/desktop/logical_screen.h"

namespace platform {

namespace {

constexpr const char* kMesaHint =
    "install Mesa's OpenGL ES drivers (Debian packages libgles2, libegl1 and libgl1-mesa-dri)";

// "OpenGL ES 3.2 Mesa 22.3.6" -> 3; 0 for anything that is not OpenGL ES.
int es_major_version(const char* version) {
    const char* prefix = "OpenGL ES ";
    if (!version || std::strncmp(version, prefix, std::strlen(prefix)) != 0) return 0;
    int major = 0;
    return std::sscanf(version + std::strlen(prefix), "%d", &major) == 1 ? major : 0;
}

} // namespace

// The few GL calls the window makes itself, looked up through SDL so that opening the window
// can fail with a message instead of the program failing to start.
struct SdlWindow::Gl {
    PFNGLCLEARCOLORPROC clear_color = nullptr;
    PFNGLCLEARPROC clear = nullptr;
    PFNGLVIEWPORTPROC viewport = nullptr;
    PFNGLREADPIXELSPROC read_pixels = nullptr;
    PFNGLPIXELSTOREIPROC pixel_store = nullptr;
    PFNGLGETSTRINGPROC get_string = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bind_framebuffer = nullptr;

    bool load() {
        auto get = [](const char* name) { return SDL_GL_GetProcAddress(name); };
        clear_color = reinterpret_cast<PFNGLCLEARCOLORPROC>(get("glClearColor"));
        clear = reinterpret_cast<PFNGLCLEARPROC>(get("glClear"));
        viewport = reinterpret_cast<PFNGLVIEWPORTPROC>(get("glViewport"));
        read_pixels = reinterpret_cast<PFNGLREADPIXELSPROC>(get("glReadPixels"));
        pixel_store = reinterpret_cast<PFNGLPIXELSTOREIPROC>(get("glPixelStorei"));
        get_string = reinterpret_cast<PFNGLGETSTRINGPROC>(get("glGetString"));
        bind_framebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(get("glBindFramebuffer"));
        return clear_color && clear && viewport && read_pixels && pixel_store && get_string &&
               bind_framebuffer;
    }
};

std::variant<std::unique_ptr<SdlWindow>, SdlWindow::OpenError>
SdlWindow::open(const WindowOptions& options) {
    std::unique_ptr<SdlWindow> window(new SdlWindow());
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
    window->m_video_started = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    std::string driver_name = driver ? driver : "";
    if (!driver_chosen && (driver_name == "offscreen" || driver_name == "dummy"))
        return OpenError{Failure::NoDisplay, "no display available"};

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
    window->m_gl = std::make_unique<Gl>();
    if (!window->m_gl->load())
        return OpenError{Failure::NoGraphics,
                         std::string("the OpenGL ES library lacks basic functions: ") + kMesaHint};
    const char* version =
        reinterpret_cast<const char*>(window->m_gl->get_string(GL_VERSION)); // NOLINT
    if (es_major_version(version) < 3)
        return OpenError{Failure::NoGraphics, std::string("the graphics driver offers ") +
                                                  (version ? version : "no OpenGL ES") +
                                                  ", not OpenGL ES 3.0: " + kMesaHint};
    const char* renderer =
        reinterpret_cast<const char*>(window->m_gl->get_string(GL_RENDERER)); // NOLINT
    window->m_graphics =
        std::string(version) + " | " + (renderer ? renderer : "") + " | " + driver_name;
    SDL_GL_SetSwapInterval(0);
    window->refresh_size();
    return window;
}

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
    bool changed = !(screen == m_screen);
    m_screen = screen;
    return changed;
}

bool SdlWindow::fullscreen() const {
    return (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void SdlWindow::toggle_fullscreen() {
    SDL_SetWindowFullscreen(m_window, fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void SdlWindow::resize(ScreenSize size) {
    SDL_SetWindowSize(m_window, size.width, size.height);
}

void SdlWindow::clear(float r, float g, float b) {
    m_gl->bind_framebuffer(GL_FRAMEBUFFER, 0);
    m_gl->viewport(0, 0, m_drawable_size.width, m_drawable_size.height);
    m_gl->clear_color(r, g, b, 1);
    m_gl->clear(GL_COLOR_BUFFER_BIT);
}

Texture SdlWindow::read_pixels() const {
    Texture shot;
    shot.width = m_drawable_size.width;
    shot.height = m_drawable_size.height;
    if (shot.width <= 0 || shot.height <= 0) return Texture{};
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(shot.width) * shot.height * 4);
    m_gl->bind_framebuffer(GL_FRAMEBUFFER, 0);
    m_gl->pixel_store(GL_PACK_ALIGNMENT, 1);
    m_gl->read_pixels(0, 0, shot.width, shot.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL's rows run from the bottom.
    shot.rgb.resize(static_cast<std::size_t>(shot.width) * shot.height * 3);
    for (int y = 0; y < shot.height; ++y) {
        const std::uint8_t* from =
            rgba.data() + static_cast<std::size_t>(shot.height - 1 - y) * shot.width * 4;
        std::uint8_t* to = shot.rgb.data() + static_cast<std::size_t>(y) * shot.width * 3;
        for (int x = 0; x < shot.width; ++x) {
            to[x * 3] = from[x * 4];
            to[x * 3 + 1] = from[x * 4 + 1];
            to[x * 3 + 2] = from[x * 4 + 2];
        }
    }
    return shot;
}

void SdlWindow::present() {
    SDL_GL_SwapWindow(m_window);
}

} // namespace platform
