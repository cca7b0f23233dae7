/*
 * Sorts one SDL event at a time between two outlets: mouse, finger and play key input goes
 * straight into the InputMapper, while what concerns the window comes back as a WindowAction for
 * the caller to carry out. Input handed to the mapper therefore answers None, as does an event
 * that is ignored. Positions become logical screen points on the way, using the sizes the window
 * stored at its last refresh, so after a resize the window must be refreshed before later
 * positions map correctly. Nothing is remembered here between events.
 */
#include "platform/sdl/sdl_events.h"

#include <optional>

#include "platform/display/logical_screen.h"
#include "platform/sdl/sdl_window.h"

namespace platform {

namespace {

// Physical keys, so F and J stay under the index fingers on any layout.
std::optional<PlayKey> play_key(SDL_Scancode code) {
    switch (code) {
    case SDL_SCANCODE_SPACE:
        return PlayKey::Space;
    case SDL_SCANCODE_F:
        return PlayKey::F;
    case SDL_SCANCODE_J:
        return PlayKey::J;
    case SDL_SCANCODE_LEFT:
        return PlayKey::Left;
    case SDL_SCANCODE_RIGHT:
        return PlayKey::Right;
    case SDL_SCANCODE_UP:
        return PlayKey::Up;
    case SDL_SCANCODE_ESCAPE:
        return PlayKey::Escape;
    case SDL_SCANCODE_BACKSPACE:
        return PlayKey::Backspace;
    default:
        return std::nullopt;
    }
}

Vec2 mouse_point(const SdlWindow& window, int x, int y) {
    return window_to_screen({static_cast<float>(x), static_cast<float>(y)}, window.window_size(),
                            window.screen());
}

// Fingers come in fractions of the window.
Vec2 finger_point(const SdlWindow& window, float x, float y) {
    // The fractions run down from the top while the logical screen's y runs up, hence 1 - y. On a
    // 720 by 1280 screen a finger at (0.25, 0.25) lands at (180, 960).
    ScreenSize screen = window.screen();
    return {x * static_cast<float>(screen.width), (1 - y) * static_cast<float>(screen.height)};
}

// Down, move and up must give the same key for one finger. Finger 2 becomes 1000005 on touch
// device 1 and 2000008 on device 2.
std::int64_t finger_key(const SDL_TouchFingerEvent& finger) {
    // Two touch devices may number their fingers alike.
    return static_cast<std::int64_t>(finger.touchId) * 1000003 + finger.fingerId;
}

WindowAction window_event(const SDL_WindowEvent& event) {
    switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
        return WindowAction::Close;
    // SDL sends this for every change of size, including one the program asked for through
    // SdlWindow::resize; SDL_WINDOWEVENT_RESIZED would miss those.
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        return WindowAction::Resized;
    case SDL_WINDOWEVENT_EXPOSED:
        return WindowAction::Exposed;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        return WindowAction::FocusLost;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        return WindowAction::FocusGained;
    case SDL_WINDOWEVENT_MINIMIZED:
        return WindowAction::Minimized;
    case SDL_WINDOWEVENT_RESTORED:
        return WindowAction::Restored;
    default:
        return WindowAction::None;
    }
}

} // namespace

WindowAction translate_event(const SDL_Event& event, const SdlWindow& window, InputMapper& input) {
    // Every SDL event begins with its type and timestamp, so the time can be read before the type
    // is known.
    const std::uint32_t time = event.common.timestamp;
    switch (event.type) {
    case SDL_QUIT:
        return WindowAction::Close;
    case SDL_WINDOWEVENT:
        return event.window.windowID == window.id() ? window_event(event.window)
                                                    : WindowAction::None;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // Without the first test a tap would count twice, as a finger and as a click.
        if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT)
            return WindowAction::None;
        if (event.type == SDL_MOUSEBUTTONDOWN)
            input.mouse_down(mouse_point(window, event.button.x, event.button.y), time);
        else
            input.mouse_up(mouse_point(window, event.button.x, event.button.y), time);
        return WindowAction::None;
    case SDL_MOUSEMOTION:
        if (event.motion.which != SDL_TOUCH_MOUSEID)
            input.mouse_move(mouse_point(window, event.motion.x, event.motion.y), time);
        return WindowAction::None;
    case SDL_FINGERDOWN:
        input.finger_down(finger_key(event.tfinger),
                          finger_point(window, event.tfinger.x, event.tfinger.y), time);
        return WindowAction::None;
    case SDL_FINGERMOTION:
        input.finger_move(finger_key(event.tfinger),
                          finger_point(window, event.tfinger.x, event.tfinger.y), time);
        return WindowAction::None;
    case SDL_FINGERUP:
        input.finger_up(finger_key(event.tfinger),
                        finger_point(window, event.tfinger.x, event.tfinger.y), time);
        return WindowAction::None;
    case SDL_KEYDOWN:
        // This stands before the F11 test so that holding F11 toggles fullscreen once instead of
        // flickering.
        if (event.key.repeat) return WindowAction::None;
        if (event.key.keysym.scancode == SDL_SCANCODE_F11) return WindowAction::ToggleFullscreen;
        if (auto key = play_key(event.key.keysym.scancode)) input.key_down(*key, time);
        return WindowAction::None;
    case SDL_KEYUP:
        if (auto key = play_key(event.key.keysym.scancode)) input.key_up(*key, time);
        return WindowAction::None;
    default:
        return WindowAction::None;
    }
}

} // namespace platform
