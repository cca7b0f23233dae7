#pragma once
// The page's touch, mouse and keyboard events turned into the game's input through the shared
// InputMapper: every finger of a touch screen, the mouse as finger 0, and the desktop's play
// keys. The browser's back gesture is caught where the page can catch it (a history entry
// pushed after the first gesture; going back past it is the back key). The events' default
// actions (scrolling, zooming, selecting, the page's own back) are prevented on the canvas.
// Left out: pens and other pointers beyond touch and mouse.

#include <functional>
#include <string>

#include "platform/display/input_mapping.h"

namespace platform {

// Where the canvas is on the page and what the game sees of it.
struct CanvasLayout {
    ScreenSize css;     // the canvas in CSS pixels
    ScreenSize logical; // the logical screen the game sees
};

class WebInput {
public:
    // `canvas` is a CSS selector; `layout` is read on every event.
    WebInput(std::string canvas, const CanvasLayout& layout);
    ~WebInput();
    WebInput(const WebInput&) = delete;
    WebInput& operator=(const WebInput&) = delete;

    InputMapper& mapper() { return m_mapper; }
    // A page time (performance.now(), milliseconds) as the mapper's event times carry it.
    static std::uint32_t event_time(double page_time);
    // Called on every user gesture, inside the event (browsers start sound only there).
    std::function<void()> on_gesture;

    // The browser's back gesture or button, seen as the back key.
    void back_from_history();
    // Catches the next back gesture too (after the game has taken this one).
    void rearm_history();
    enum class BackSource { Key, History };
    // Where the last back key came from.
    BackSource back_source() const { return m_back_source; }

private:
    friend struct WebInputEvents;
    Vec2 to_screen(long css_x, long css_y) const;
    void gesture();

    std::string m_canvas;
    const CanvasLayout& m_layout;
    InputMapper m_mapper;
    Vec2 m_last_mouse;
    bool m_history_armed = false;
    BackSource m_back_source = BackSource::Key;
};

} // namespace platform
