#include "platform/web/web_input.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/display/logical_screen.h"

namespace {
platform::WebInput* g_input = nullptr; // history events reach the one input of the page
}

extern "C" EMSCRIPTEN_KEEPALIVE void tapline_history_back() {
    if (g_input) g_input->back_from_history();
}

namespace platform {

namespace {

// clang-format off
// One history entry of our own: going back from it is the back key. Browsers skip entries
// pushed without a gesture, so this waits for the first one; it is put back once the game has
// taken the key (unless the game quit on it: then the page goes back for real).
EM_JS(void, tapline_arm_history, (), {
    if (tapline.historyArmed) return;
    tapline.historyArmed = true;
    history.pushState({ tapline: true }, "");
    window.addEventListener("popstate", function () {
        tapline.historyPopped = true;
        _tapline_history_back();
    });
});

EM_JS(void, tapline_rearm_history, (), {
    if (!tapline.historyPopped) return;
    tapline.historyPopped = false;
    history.pushState({ tapline: true }, "");
});
// clang-format on

std::uint32_t milliseconds(double timestamp) {
    return WebInput::event_time(timestamp);
}

std::optional<PlayKey> play_key(const char* code) {
    struct Entry {
        const char* code;
        PlayKey key;
    };
    static constexpr Entry kKeys[] = {
        {"Space", PlayKey::Space},      {"KeyF", PlayKey::F},
        {"KeyJ", PlayKey::J},           {"ArrowLeft", PlayKey::Left},
        {"ArrowRight", PlayKey::Right}, {"ArrowUp", PlayKey::Up},
        {"Escape", PlayKey::Escape},    {"Backspace", PlayKey::Backspace},
    };
    for (const Entry& entry : kKeys)
        if (std::strcmp(code, entry.code) == 0) return entry.key;
    return std::nullopt;
}

} // namespace

// The html5 callbacks, kept apart from the class so it stays free of the browser's types.
struct WebInputEvents {
    static EM_BOOL touch(int type, const EmscriptenTouchEvent* e, void* data) {
        auto& input = *static_cast<WebInput*>(data);
        const std::uint32_t time = milliseconds(e->timestamp);
        for (int i = 0; i < e->numTouches; ++i) {
            const EmscriptenTouchPoint& t = e->touches[i];
            if (!t.isChanged) continue;
            const Vec2 at = input.to_screen(t.targetX, t.targetY);
            switch (type) {
            case EMSCRIPTEN_EVENT_TOUCHSTART:
                input.m_mapper.finger_down(t.identifier, at, time);
                break;
            case EMSCRIPTEN_EVENT_TOUCHMOVE:
                input.m_mapper.finger_move(t.identifier, at, time);
                break;
            default: // end and cancel: the finger is gone either way
                input.m_mapper.finger_up(t.identifier, at, time);
                break;
            }
        }
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART || type == EMSCRIPTEN_EVENT_TOUCHEND)
            input.gesture();
        return EM_TRUE; // no scrolling, zooming or emulated mouse events
    }

    static EM_BOOL mouse(int type, const EmscriptenMouseEvent* e, void* data) {
        auto& input = *static_cast<WebInput*>(data);
        if (e->button != 0 && type != EMSCRIPTEN_EVENT_MOUSEMOVE) return EM_FALSE;
        const std::uint32_t time = milliseconds(e->timestamp);
        if (type == EMSCRIPTEN_EVENT_MOUSEUP) {
            // Heard on the whole window, so a drag let go beside the canvas ends too; it ends
            // where the pointer last was on the canvas.
            input.m_mapper.mouse_up(input.m_last_mouse, time);
            input.gesture();
            return EM_FALSE;
        }
        input.m_last_mouse = input.to_screen(e->targetX, e->targetY);
        if (type == EMSCRIPTEN_EVENT_MOUSEDOWN)
            input.m_mapper.mouse_down(input.m_last_mouse, time);
        else
            input.m_mapper.mouse_move(input.m_last_mouse, time);
        return EM_TRUE;
    }

    static EM_BOOL key(int type, const EmscriptenKeyboardEvent* e, void* data) {
        auto& input = *static_cast<WebInput*>(data);
        if (e->ctrlKey || e->altKey || e->metaKey) return EM_FALSE; // the browser's shortcuts
        const std::optional<PlayKey> key = play_key(e->code);
        if (!key) return EM_FALSE;
        const std::uint32_t time = milliseconds(e->timestamp);
        if (type == EMSCRIPTEN_EVENT_KEYDOWN) {
            if (*key == PlayKey::Escape || *key == PlayKey::Backspace)
                input.m_back_source = WebInput::BackSource::Key;
            if (!e->repeat) input.m_mapper.key_down(*key, time);
        } else {
            input.m_mapper.key_up(*key, time);
            input.gesture();
        }
        return EM_TRUE;
    }

    static EM_BOOL blur(int, const EmscriptenFocusEvent*, void* data) {
        auto& input = *static_cast<WebInput*>(data);
        input.m_mapper.release_all(milliseconds(emscripten_get_now()));
        return EM_FALSE;
    }
};

WebInput::WebInput(std::string canvas, const CanvasLayout& layout)
    : m_canvas(std::move(canvas)), m_layout(layout), m_mapper(layout.logical) {
    const char* target = m_canvas.c_str();
    const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    emscripten_set_touchstart_callback(target, this, EM_TRUE, WebInputEvents::touch);
    emscripten_set_touchmove_callback(target, this, EM_TRUE, WebInputEvents::touch);
    emscripten_set_touchend_callback(target, this, EM_TRUE, WebInputEvents::touch);
    emscripten_set_touchcancel_callback(target, this, EM_TRUE, WebInputEvents::touch);
    emscripten_set_mousedown_callback(target, this, EM_TRUE, WebInputEvents::mouse);
    emscripten_set_mousemove_callback(target, this, EM_TRUE, WebInputEvents::mouse);
    emscripten_set_mouseup_callback(window, this, EM_TRUE, WebInputEvents::mouse);
    emscripten_set_keydown_callback(window, this, EM_TRUE, WebInputEvents::key);
    emscripten_set_keyup_callback(window, this, EM_TRUE, WebInputEvents::key);
    emscripten_set_blur_callback(window, this, EM_TRUE, WebInputEvents::blur);
    g_input = this;
}

WebInput::~WebInput() {
    emscripten_html5_remove_all_event_listeners();
    g_input = nullptr;
}

std::uint32_t WebInput::event_time(double page_time) {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::max(0.0, page_time)));
}

Vec2 WebInput::to_screen(long css_x, long css_y) const {
    return window_to_screen({static_cast<float>(css_x), static_cast<float>(css_y)}, m_layout.css,
                            m_layout.logical);
}

void WebInput::gesture() {
    if (!m_history_armed) {
        m_history_armed = true;
        tapline_arm_history();
    }
    if (on_gesture) on_gesture();
}

void WebInput::rearm_history() {
    tapline_rearm_history();
}

void WebInput::back_from_history() {
    m_back_source = BackSource::History;
    const std::uint32_t time = milliseconds(emscripten_get_now());
    m_mapper.key_down(PlayKey::Escape, time);
    m_mapper.key_up(PlayKey::Escape, time);
}

} // namespace platform
