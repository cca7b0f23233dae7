// Drawing with the OpenGL ES renderer on Mesa's llvmpipe (an offscreen context): the CPU time
// to build and submit the busiest game frame (a dense chart, about 70 notes on the board, combo
// and judgement texts, particles) at 720 x 1280, against the game frame itself as the baseline;
// the lobby's frame; and the start-up (fonts, every sprite painted, the first glyphs).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "game_session.h"
#include "gameplay/game_board_manager.h"
#include "platform/render/offscreen_context.h"
#include "platform/render/renderer.h"

using namespace platform;

namespace {

using Clock = std::chrono::steady_clock;

double Micros(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::micro>(to - from).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Percentile99(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() * 99 / 100];
}

struct Drawing {
    std::unique_ptr<OffscreenContext> context;
    std::unique_ptr<Renderer> renderer;
    bool make(benchmark::State& state) {
        auto made = OffscreenContext::create(720, 1280);
        if (!made) {
            state.SkipWithError(made.error().message.c_str());
            return false;
        }
        context = std::move(*made);
        auto created = Renderer::create({find_default_fonts()});
        if (!created) {
            state.SkipWithError(created.error().message.c_str());
            return false;
        }
        renderer = std::move(*created);
        return true;
    }
};

void BM_RenderBusiestGameFrame(benchmark::State& state) {
    Drawing drawing;
    if (!drawing.make(state)) return;
    tapline::bench::GameSession session(tapline::bench::DenseChart(2000));
    session.NewGame();
    for (int i = 0; i < 1000; ++i)
        session.Frame(); // the board full
    RenderTarget target = drawing.context->target();
    drawing.renderer->draw(*session.engine, target); // sprites painted, glyphs baked
    drawing.context->finish();
    // Each frame also waits for llvmpipe to rasterise it (about 15 ms): a few hundred will do.
    constexpr int kFrames = 500;
    std::vector<double> draw_us, frame_us;
    draw_us.reserve(kFrames);
    frame_us.reserve(kFrames);
    int most_calls = 0;
    double vertices = 0, notes = 0;
    for (auto _ : state) {
        for (int i = 0; i < kFrames; ++i) {
            auto a = Clock::now();
            session.Frame();
            auto b = Clock::now();
            drawing.renderer->draw(*session.engine, target);
            auto c = Clock::now();
            // The GPU's own work is not the CPU's: wait for it outside the measurement.
            drawing.context->finish();
            frame_us.push_back(Micros(a, b));
            draw_us.push_back(Micros(b, c));
            most_calls = std::max(most_calls, drawing.renderer->stats().draw_calls);
            vertices += drawing.renderer->stats().vertices;
            notes += static_cast<double>(GameBoardManager::Instance().noteList.size());
        }
    }
    state.counters["draw_median_us"] = Median(draw_us);
    state.counters["draw_p99_us"] = Percentile99(draw_us);
    state.counters["game_frame_median_us"] = Median(frame_us);
    state.counters["draw_per_game_frame"] = Median(draw_us) / Median(frame_us);
    state.counters["draw_calls_max"] = most_calls;
    state.counters["vertices"] = vertices / kFrames;
    state.counters["notes_on_board"] = notes / kFrames;
}
BENCHMARK(BM_RenderBusiestGameFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

// The lobby's song list and currency layer, as it stands after the first run.
void BM_RenderLobbyFrame(benchmark::State& state) {
    Drawing drawing;
    if (!drawing.make(state)) return;
    tapline::bench::GameSession session(tapline::bench::DenseChart(10));
    SceneControlManager::Instance().LoadSceneAsync(SceneType::Lobby, LoadingType::Fade_Default, 1);
    for (int i = 0; i < 300; ++i)
        session.Frame();
    RenderTarget target = drawing.context->target();
    drawing.renderer->draw(*session.engine, target);
    drawing.context->finish();
    std::vector<double> draw_us;
    for (auto _ : state) {
        auto a = Clock::now();
        drawing.renderer->draw(*session.engine, target);
        auto b = Clock::now();
        drawing.context->finish();
        draw_us.push_back(Micros(a, b));
    }
    state.counters["draw_median_us"] = Median(draw_us);
    state.counters["draw_calls"] = drawing.renderer->stats().draw_calls;
    state.counters["vertices"] = drawing.renderer->stats().vertices;
}
BENCHMARK(BM_RenderLobbyFrame)->Iterations(500)->Unit(benchmark::kMicrosecond);

// From nothing to the lobby's first frame: the renderer made (fonts read), every sprite of the
// game painted into the atlas, the lobby's glyphs baked, the frame drawn and finished.
void BM_RendererStartUp(benchmark::State& state) {
    auto made = OffscreenContext::create(720, 1280);
    if (!made) {
        state.SkipWithError(made.error().message.c_str());
        return;
    }
    tapline::bench::GameSession session(tapline::bench::DenseChart(10));
    SceneControlManager::Instance().LoadSceneAsync(SceneType::Lobby, LoadingType::Fade_Default, 1);
    for (int i = 0; i < 300; ++i)
        session.Frame();
    std::vector<double> create_us, first_us;
    for (auto _ : state) {
        auto a = Clock::now();
        auto renderer = Renderer::create({find_default_fonts()});
        auto b = Clock::now();
        (*renderer)->draw(*session.engine, (*made)->target());
        (*made)->finish();
        auto c = Clock::now();
        create_us.push_back(Micros(a, b));
        first_us.push_back(Micros(b, c));
    }
    state.counters["create_median_ms"] = Median(create_us) / 1000;
    state.counters["first_frame_median_ms"] = Median(first_us) / 1000;
}
BENCHMARK(BM_RendererStartUp)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
