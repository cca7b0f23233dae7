// UI: the cost of the UI's share of a frame (pointer routing and scroll motion) on a lobby-sized
// tree, idle and while a finger drags a list, with the heap allocations of the EventSystem's own
// steps; a raycast; the draw list; a relayout when the screen size changes.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "platform/engine.h"
#include "platform/headless/headless_device.h"
#include "platform/ui/ui.h"

namespace {

using namespace platform;

// A 720 x 1280 canvas with a scrolling list of 30 rows (image, two labels, a toggle and a
// button each) over 200 decorations: about 400 UI objects.
struct Rig {
    std::filesystem::path data = std::filesystem::temp_directory_path() / "tapline-ui-bench";
    std::unique_ptr<Engine> engine;
    HeadlessDevice* device = nullptr;
    FrameInput input;
    ScrollRect* scroll = nullptr;
    Canvas* canvas = nullptr;

    Rig() {
        EngineConfig config;
        config.data_folder = data;
        auto headless = std::make_unique<HeadlessDevice>(ScreenSize{720, 1280});
        device = headless.get();
        engine = std::make_unique<Engine>(std::move(headless), config);
        engine->module<EventSystem>();
        build();
        for (int i = 0; i < 10; ++i)
            frame();
    }
    ~Rig() {
        engine.reset();
        std::filesystem::remove_all(data);
    }
    void frame() { engine->run_frame(input, 1.0 / 50.0); }

    Object& element(Object& parent, const std::string& name, Vec2 at, Vec2 size) {
        Object& o = engine->create_object(name, &parent);
        auto& rt = rect_transform(o);
        rt.set_size_delta(size);
        rt.set_anchored_position(at);
        o.add_component<Image>();
        return o;
    }

    void build() {
        engine->begin_build();
        Object& root = engine->create_object("Canvas");
        rect_transform(root);
        canvas = &root.add_component<Canvas>();
        root.add_component<CanvasScaler>().set_reference_resolution({720, 1280});
        engine->end_build();
        for (int i = 0; i < 200; ++i)
            element(root, "Decoration", {static_cast<float>(i % 20) * 30 - 300, 500}, {20, 20});
        Object& list = element(root, "List", {0, 0}, {700, 1000});
        list.add_component<RectMask>();
        scroll = &list.add_component<ScrollRect>();
        scroll->set_horizontal(false);
        Object& content = engine->create_object("Content", &list);
        auto& content_rt = rect_transform(content);
        content_rt.set_anchors({0, 1}, {1, 1});
        content_rt.set_pivot({0.5f, 1});
        content_rt.set_size_delta({0, 30 * 210});
        scroll->set_content(&content_rt);
        for (int i = 0; i < 30; ++i) {
            Object& row = element(content, "Row", {0, -105.0f - 210.0f * i}, {680, 200});
            rect_transform(row).set_anchors({0.5f, 1}, {0.5f, 1});
            element(row, "Title", {0, 50}, {400, 40}).add_component<Text>().set_text("Song");
            element(row, "Score", {0, 0}, {400, 40}).add_component<Text>().set_text("0");
            element(row, "Favourite", {300, 50}, {60, 60}).add_component<Toggle>();
            element(row, "Play", {250, -50}, {120, 60}).add_component<Button>();
        }
    }
};

// Counts the allocations of the EventSystem's steps only, by calling them as the frame does.
std::uint64_t ui_step_allocations(Rig& rig) {
    auto& events = rig.engine->module<EventSystem>();
    std::uint64_t before = tapline::bench::allocation_count();
    events.pointer_events();
    events.animate(0.02f);
    return tapline::bench::allocation_count() - before;
}

void BM_UiIdleFrame(benchmark::State& state) {
    Rig rig;
    std::uint64_t allocations = 0, frames = 0;
    for (auto _ : state) {
        allocations += ui_step_allocations(rig);
        ++frames;
    }
    state.counters["ui_allocs_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(frames);
}
BENCHMARK(BM_UiIdleFrame);

// A finger drags the list up and down; every frame routes a drag and moves the content.
void BM_UiDragFrame(benchmark::State& state) {
    Rig rig;
    rig.input.touches.push_back({0, TouchPhase::Began, {360, 400}, {}});
    rig.frame();
    float y = 400;
    float step = 15;
    for (auto _ : state) {
        y += step;
        if (y > 900 || y < 400) step = -step;
        rig.input.touches.push_back({0, TouchPhase::Moved, {360, y}, {}});
        rig.frame();
    }
}
BENCHMARK(BM_UiDragFrame);

void BM_UiRaycast(benchmark::State& state) {
    Rig rig;
    auto& events = rig.engine->module<EventSystem>();
    for (auto _ : state)
        benchmark::DoNotOptimize(events.raycast({360 + 250, 640 + 50}));
}
BENCHMARK(BM_UiRaycast);

void BM_UiDrawList(benchmark::State& state) {
    Rig rig;
    std::vector<DrawItem> items;
    for (auto _ : state) {
        collect_draw_list(*rig.engine, items);
        benchmark::DoNotOptimize(items.data());
    }
    state.counters["items"] = static_cast<double>(items.size());
}
BENCHMARK(BM_UiDrawList);

// The screen turns: the canvas and everything below it is laid out again.
void BM_UiScreenResize(benchmark::State& state) {
    Rig rig;
    bool portrait = true;
    for (auto _ : state) {
        portrait = !portrait;
        rig.device->set_screen_size(portrait ? ScreenSize{720, 1280} : ScreenSize{1280, 720});
        rig.canvas->refresh();
    }
}
BENCHMARK(BM_UiScreenResize);

} // namespace
