// Motion: the cost of one frame with many tweens, animators and particle effects running, and
// the heap allocations made by the motion step itself (expected: none in steady state). The
// allocations are counted by the program's replaced global operator new (allocation_counter)
// and measured between two probe modules that run just before and just after the motion
// module in the animate step.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "allocation_counter.h"
#include "platform/engine.h"
#include "platform/headless/headless_device.h"
#include "platform/motion/animator.h"
#include "platform/motion/motion_module.h"
#include "platform/motion/particle_effect.h"
#include "platform/motion/tween.h"

namespace {

using namespace platform;

std::uint64_t g_mark = 0;
std::uint64_t g_motion_allocations = 0;

struct BeforeMotion : EngineModule {
    explicit BeforeMotion(Engine&) {}
    void animate(float) override { g_mark = tapline::bench::allocation_count(); }
};
struct AfterMotion : EngineModule {
    explicit AfterMotion(Engine&) {}
    void animate(float) override {
        g_motion_allocations += tapline::bench::allocation_count() - g_mark;
    }
};

// A headless engine whose animate step is bracketed by the two probes.
struct Rig {
    std::filesystem::path data = std::filesystem::temp_directory_path() / "tapline-motion-bench";
    std::unique_ptr<Engine> engine;
    FrameInput input;

    Rig() {
        EngineConfig config;
        config.data_folder = data;
        engine = std::make_unique<Engine>(std::make_unique<HeadlessDevice>(), config);
        engine->module<BeforeMotion>();
        MotionModule::of(*engine).tweener().initialize({.capacity = 2048});
        engine->module<AfterMotion>();
    }
    ~Rig() {
        engine.reset();
        std::filesystem::remove_all(data);
    }
    void frame() { engine->run_frame(input, 1.0 / 50.0); }

    // Runs until every pool has grown, then times frames and reports the motion step's
    // allocations per frame.
    void measure(benchmark::State& state) {
        for (int i = 0; i < 1000; ++i)
            frame();
        g_motion_allocations = 0;
        std::size_t frames = 0;
        for (auto _ : state) {
            frame();
            ++frames;
        }
        state.counters["motion_allocs_per_frame"] =
            static_cast<double>(g_motion_allocations) / static_cast<double>(frames);
    }
};

// Objects whose scale tween restarts from its completion callback, with staggered durations,
// so tweens end and start in every frame (as the score pulse does on every judgement).
struct Pulses {
    Tweener* tweens = nullptr;
    std::vector<Object*> objects{};

    void restart(std::size_t i) {
        float duration = 0.1f + 0.01f * static_cast<float>(i % 23);
        (void)tweens->local_scale(*objects[i], Vec3{0.7f, 0.7f, 1}, Vec3::one(),
                                  {.duration = duration,
                                   .ease = Ease::OutBack,
                                   .on_complete = [this, i] { restart(i); }});
    }
};

void BM_ScaleTweensFrame(benchmark::State& state) {
    Rig rig;
    Pulses pulses{&Tweener::of(*rig.engine)};
    for (int i = 0; i < state.range(0); ++i)
        pulses.objects.push_back(&rig.engine->create_object("Pulse"));
    for (std::size_t i = 0; i < pulses.objects.size(); ++i)
        pulses.restart(i);
    rig.measure(state);
}
BENCHMARK(BM_ScaleTweensFrame)->Arg(100)->Arg(1000);

// Jewels flying along three-point curves, relaunched on landing.
struct Flights {
    Tweener* tweens = nullptr;
    std::vector<Object*> objects{};

    void launch(std::size_t i) {
        float bend = 0.15f * static_cast<float>(static_cast<int>(i % 7) - 3) / 3.0f;
        const Vec3 points[] = {{0.5f, 0.5f, 0}, {0.7f + bend, 0.7f - bend, 0}, {0.9f, 0.95f, 0}};
        (void)tweens->path(*objects[i], points,
                           {.duration = 0.6f,
                            .delay = 0.06f * static_cast<float>(i % 30),
                            .ease = Ease::InCubic,
                            .on_complete = [this, i] { launch(i); }});
    }
};

void BM_PathTweensFrame(benchmark::State& state) {
    Rig rig;
    Flights flights{&Tweener::of(*rig.engine)};
    for (int i = 0; i < state.range(0); ++i)
        flights.objects.push_back(&rig.engine->create_object("Jewel"));
    for (std::size_t i = 0; i < flights.objects.size(); ++i)
        flights.launch(i);
    rig.measure(state);
}
BENCHMARK(BM_PathTweensFrame)->Arg(30)->Arg(300);

// Animators with a looping state (a track and an event), a trigger-driven clear state and
// a float-selected state, poked every few frames.
struct Poker : Component {
    Animator* animator = nullptr;
    int counter = 0;
    void update() override {
        if (++counter % 7 == 0) animator->set_trigger("Clear");
        animator->set_float("SongState", static_cast<float>(counter % 3));
    }
};

void BM_AnimatorsFrame(benchmark::State& state) {
    Rig rig;
    std::vector<float> values(static_cast<std::size_t>(state.range(0)));
    int events = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        Object& object = rig.engine->create_object("Animated");
        auto& animator = object.add_component<Animator>();
        float* value = &values[i];
        (void)animator.add_state(
            {.name = "Idle",
             .length = 0.5f,
             .loop = Looping::Yes,
             .tracks = {{[value](float v) { *value = v; }, {{0, 0}, {0.25f, 1}, {0.5f, 0}}}},
             .events = {{0.25f, [&events] { ++events; }}}});
        (void)animator.add_state({.name = "Clear", .length = 0.1f, .next_state = "Idle"});
        (void)animator.add_state({.name = "Ready", .length = 0.3f, .loop = Looping::Yes});
        (void)animator.add_transition({.to = "Clear", .conditions = {Condition::trigger("Clear")}});
        (void)animator.add_transition(
            {.to = "Ready", .conditions = {Condition::greater("SongState", 1.5f)}});
        object.add_component<Poker>().animator = &animator;
    }
    rig.measure(state);
    benchmark::DoNotOptimize(events);
}
BENCHMARK(BM_AnimatorsFrame)->Arg(100)->Arg(1000);

void BM_ParticlesFrame(benchmark::State& state) {
    Rig rig;
    for (int i = 0; i < state.range(0); ++i) {
        Object& object = rig.engine->create_object("Sparkle");
        object.add_component<ParticleEffect>(ParticleSettings{.duration = 1,
                                                              .looping = Looping::Yes,
                                                              .emission_rate = 100,
                                                              .burst_count = 10,
                                                              .lifetime = 0.8f,
                                                              .gravity = {0, -2, 0},
                                                              .max_particles = 100});
    }
    rig.measure(state);
}
BENCHMARK(BM_ParticlesFrame)->Arg(10)->Arg(100);

} // namespace
