#include "platform/web/web_hooks.h"

#include <emscripten.h>

#include <string>

#include "platform/desktop/logical_screen.h"
#include "platform/ui/rect_transform.h"

namespace {
platform::Engine* g_engine = nullptr;
platform::WebRunner* g_runner = nullptr;
std::string g_answer; // the last answer, read by the page before the next question
} // namespace

namespace platform {

namespace {

const char* answer(const nlohmann::json& value) {
    g_answer = value.dump();
    return g_answer.c_str();
}

} // namespace

void install_page_hooks(Engine& engine, WebRunner& runner) {
    g_engine = &engine;
    g_runner = &runner;
}

} // namespace platform

using platform::answer;

// The rectangle of the element at `path` ("Canvas/ButtonConfirm"), in CSS pixels of the canvas
// from its top left, with whether it is active; null when there is no such element.
extern "C" EMSCRIPTEN_KEEPALIVE const char* tapline_hook_rect(const char* path) {
    if (!g_engine || !g_runner) return answer(nullptr);
    platform::Object* object = g_engine->find_object(path);
    auto* rect = object ? object->get_component<platform::RectTransform>() : nullptr;
    if (!rect) return answer(nullptr);
    const platform::CanvasLayout& layout = g_runner->layout();
    const platform::Rect r = rect->screen_rect();
    const platform::Vec2 top_left =
        platform::screen_to_window({r.x, r.y + r.height}, layout.css, layout.logical);
    const platform::Vec2 bottom_right =
        platform::screen_to_window({r.x + r.width, r.y}, layout.css, layout.logical);
    return answer({{"x", top_left.x},
                   {"y", top_left.y},
                   {"width", bottom_right.x - top_left.x},
                   {"height", bottom_right.y - top_left.y},
                   {"active", object->active_in_hierarchy()}});
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* tapline_hook_layout() {
    if (!g_runner) return answer(nullptr);
    const platform::CanvasLayout& layout = g_runner->layout();
    const platform::WebDrawTarget target = g_runner->target();
    return answer({{"css", {layout.css.width, layout.css.height}},
                   {"logical", {layout.logical.width, layout.logical.height}},
                   {"buffer", {target.width, target.height}},
                   {"steps", g_runner->steps()}});
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* tapline_hook_frame_times() {
    if (!g_runner) return answer(nullptr);
    return answer(g_runner->frame_times());
}
