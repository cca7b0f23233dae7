// The engine's frame: an idle scene of 500 active objects with 500 running sequences, and the
// whole headless application idling in the lobby (time and heap allocations per frame).

#include <benchmark/benchmark.h>

#include <filesystem>

#include "allocation_counter.h"
#include "app/scene_control_manager.h"
#include "platform/engine.h"
#include "platform/headless/headless_device.h"
#include "platform/local/local_services.h"
#include "scenes/application.h"

using namespace platform;

namespace {

// The load of one idle object: a trivial update each frame and one sequence that stays suspended.
// At 0.02 s a frame, 1000 s is 50,000 frames, and the endless loop then waits again, so the number
// of running sequences does not fall.
struct Idler : Component {
    int ticks = 0;
    Sequence Wait() {
        while (true)
            co_await Seconds(1000.0f);
    }
    void start() override { start_sequence(Wait()); }
    void update() override { ++ticks; }
};

// Both benchmarks build their engine here, so they share assets and device settings. The trace is
// turned off so that recording does not add to the measured frames.
std::unique_ptr<Engine> MakeEngine(const std::filesystem::path& data) {
    EngineConfig config;
    config.assets_folder = std::filesystem::path(TAPLINE_SOURCE_DIR) / "assets";
    config.extra_asset_folders = {std::filesystem::path(TAPLINE_BINARY_DIR) / "generated"};
    config.data_folder = data;
    auto device = std::make_unique<HeadlessDevice>();
    device->set_keep_trace(false);
    return std::make_unique<Engine>(std::move(device), config);
}

// The folder is fixed and is not emptied, so data saved by one run is there for the next; creating
// it again when it exists does no harm.
std::filesystem::path BenchData() {
    auto folder = std::filesystem::temp_directory_path() / "tapline-bench-data";
    std::filesystem::create_directories(folder);
    return folder;
}

void BM_IdleFrame500Objects500Sequences(benchmark::State& state) {
    auto engine = MakeEngine(BenchData());
    for (int i = 0; i < 500; ++i)
        engine->create_object("Idle").add_component<Idler>();
    FrameInput input;
    for (int i = 0; i < 10; ++i)
        engine->run_frame(input, 0.02); // warm up
    // Read after the warm-up, so that building the scene and its first frames do not count. The
    // difference is divided by the iterations: 2000 allocations in 1000 frames give 2.
    std::uint64_t before = tapline::bench::allocation_count();
    for (auto _ : state)
        engine->run_frame(input, 0.02);
    state.counters["allocs_per_frame"] = benchmark::Counter(
        static_cast<double>(tapline::bench::allocation_count() - before) / state.iterations());
    // Shows that the sequences are still running after the timed loop, so the result belongs to
    // the intended load.
    state.counters["sequences"] = static_cast<double>(engine->scheduler().running_count());
}
BENCHMARK(BM_IdleFrame500Objects500Sequences)->Unit(benchmark::kMicrosecond);

// With the services the game runs with (the push inbox is looked into every second).
void BM_HeadlessLobbyIdleFrame(benchmark::State& state) {
    auto engine = MakeEngine(BenchData());
    // The services are installed before the application starts, so they are in place from its
    // first frame.
    install_local_services(*engine);
    (void)StartApplication(*engine);
    FrameInput input;
    // 400 frames of 0.02 s are 8 s of game time.
    for (int i = 0; i < 400; ++i)
        engine->run_frame(input, 0.02); // to the lobby and settled
    std::uint64_t before = tapline::bench::allocation_count();
    for (auto _ : state)
        engine->run_frame(input, 0.02);
    state.counters["allocs_per_frame"] = benchmark::Counter(
        static_cast<double>(tapline::bench::allocation_count() - before) / state.iterations());
    // kIsRate makes the library divide the number of frames by the measured time.
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // A value of 0 tells that the timed frames ended in some other scene, and the figures are then
    // not those of the lobby.
    state.counters["scene_is_lobby"] = engine->active_scene()->name() == "Lobby" ? 1 : 0;
}
BENCHMARK(BM_HeadlessLobbyIdleFrame)->Unit(benchmark::kMicrosecond);

} // namespace
