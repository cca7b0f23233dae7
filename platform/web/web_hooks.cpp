#include "platform/web/web_hooks.h"

#include <emscripten.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/audio/ogg_probe.h"
#include "platform/camera.h"
#include "platform/display/logical_screen.h"
#include "platform/services/cloud_storage.h"
#include "platform/ui/pointer_collider.h"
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

// The world camera drawn last, which is the one a world object is clicked through.
const Camera* top_world_camera(Engine& engine) {
    const Camera* top = nullptr;
    std::function<void(Object&)> visit = [&](Object& object) {
        for (const auto& component : object.components())
            if (auto* camera = dynamic_cast<const Camera*>(component.get());
                camera && camera->is_active_and_enabled() && camera->space == CameraSpace::World &&
                (!top || camera->depth >= top->depth))
                top = camera;
        for (std::size_t i = 0; i < object.child_count(); ++i)
            visit(object.child(i));
    };
    engine.for_each_loaded_scene([&](const Scene& scene) {
        for (const auto& root : scene.roots())
            visit(*root);
    });
    return top;
}

// The element's rectangle on the logical screen: a UI element's own, a world object's
// clickable box (or its position alone) through the world camera.
std::optional<Rect> screen_rect_of(Engine& engine, Object& object) {
    if (auto* rect = object.get_component<RectTransform>()) return rect->screen_rect();
    const Camera* camera = top_world_camera(engine);
    if (!camera) return std::nullopt;
    Vec2 half;
    Vec2 center;
    if (auto* collider = object.get_component<PointerCollider>()) {
        half = collider->size() * 0.5f;
        center = collider->center();
    }
    const Vec3 low = camera->world_to_screen(object.transform_point(center - half));
    const Vec3 high = camera->world_to_screen(object.transform_point(center + half));
    return Rect{std::min(low.x, high.x), std::min(low.y, high.y), std::abs(high.x - low.x),
                std::abs(high.y - low.y)};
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
    const auto found = object ? platform::screen_rect_of(*g_engine, *object) : std::nullopt;
    if (!found) return answer(nullptr);
    const platform::CanvasLayout& layout = g_runner->layout();
    const platform::Rect r = *found;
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
    const platform::RenderTarget& target = g_runner->target();
    nlohmann::json stats = nullptr;
    if (const platform::RenderStats* s = g_runner->render_stats())
        stats = {{"drawCalls", s->draw_calls}, {"vertices", s->vertices}, {"glyphs", s->glyphs}};
    return answer({{"css", {layout.css.width, layout.css.height}},
                   {"logical", {layout.logical.width, layout.logical.height}},
                   {"buffer", {target.width, target.height}},
                   {"steps", g_runner->steps()},
                   {"render", stats}});
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* tapline_hook_frame_times() {
    if (!g_runner) return answer(nullptr);
    return answer(g_runner->frame_times());
}

// Downloads {"name", "base", "object", "destination", "maxBytes", "check"} through the game's
// storage client; "check" is "" (none), "refuse" (refuses everything) or "ogg" (the music's
// own check). The result comes as a `hook_download` trace event with the name, the failure's
// number, the message, the bytes and whether the destination exists. Answers whether it began.
extern "C" EMSCRIPTEN_KEEPALIVE const char* tapline_hook_download(const char* text) {
    if (!g_engine) return answer(false);
    platform::CloudStorage* storage = g_engine->module<platform::CloudStorageModule>().storage();
    const nlohmann::json asked = nlohmann::json::parse(text, nullptr, false);
    if (!storage || !asked.is_object()) return answer(false);
    platform::DownloadRequest request{asked.value("base", ""), asked.value("object", ""),
                                      asked.value("destination", "")};
    request.max_bytes = asked.value("maxBytes", std::uint64_t{0});
    const std::string check = asked.value("check", "");
    if (check == "refuse")
        request.check = [](const std::filesystem::path&) -> platform::Status {
            return platform::Error{"refused by the check"};
        };
    if (check == "ogg")
        request.check = [](const std::filesystem::path& part) -> platform::Status {
            auto probe = platform::probe_ogg_vorbis(part, "the music that arrived");
            if (!probe) return probe.error();
            return platform::Ok{};
        };
    platform::Engine& engine = *g_engine;
    storage->download(std::move(request), [&engine, name = asked.value("name", "")](
                                              const platform::DownloadResult& result) {
        std::error_code ec;
        engine.trace("hook_download",
                     {{"name", name},
                      {"failure", static_cast<int>(result.failure)},
                      {"message", result.message},
                      {"bytes", result.bytes},
                      {"exists", std::filesystem::exists(result.destination, ec)}});
    });
    return answer(true);
}
