// The renderer's benchmark of the busiest game frame, in the browser: the same dense chart as
// bench/render_bench.cpp (about 70 notes on the board, combo and judgement texts, particles),
// the autoplayer playing it, each frame's game step and its drawing into the page's WebGL 2
// canvas timed apart. The figures go to the console and to `window.taplineBench`; the desktop's
// come from `tapline_bench --benchmark_filter=BM_RenderBusiestGameFrame`.

#include <emscripten.h>
#include <emscripten/html5.h>
#include <emscripten/html5_webgl.h>

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/game_session.h"
#include "gameplay/game_board_manager.h"
#include "platform/render/renderer.h"

namespace {

double Mean(const std::vector<double>& values) {
    double sum = 0;
    for (double v : values)
        sum += v;
    return sum / static_cast<double>(values.size());
}

double Percentile(std::vector<double> values, int percent) {
    std::sort(values.begin(), values.end());
    return values[values.size() * static_cast<std::size_t>(percent) / 100];
}

// clang-format off
EM_JS(void, tapline_bench_report, (const char* json), {
    var text = UTF8ToString(json);
    window.taplineBench = JSON.parse(text);
    console.log("tapline-bench " + text);
});
// performance.now() is precise to microseconds only in a cross-origin isolated page.
EM_JS(int, tapline_bench_isolated, (), { return self.crossOriginIsolated ? 1 : 0; });
// clang-format on

} // namespace

int main() {
    emscripten_set_canvas_element_size("#canvas", 720, 1280);
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_FALSE;
    attributes.antialias = EM_FALSE;
    const auto context = emscripten_webgl_create_context("#canvas", &attributes);
    if (context <= 0 ||
        emscripten_webgl_make_context_current(context) != EMSCRIPTEN_RESULT_SUCCESS) {
        tapline_bench_report(R"({"error": "no WebGL 2"})");
        return 1;
    }
    auto renderer = platform::Renderer::create(
        {{{"/fonts/korean.otf", "", nullptr}, {"/fonts/latin.ttf", "", nullptr}}});
    if (!renderer) {
        std::fprintf(stderr, "bench: %s\n", renderer.error().message.c_str());
        return 1;
    }
    tapline::bench::GameSession session(tapline::bench::DenseChart(2000));
    session.NewGame();
    for (int i = 0; i < 1000; ++i)
        session.Frame(); // the board full
    const platform::RenderTarget target = platform::letterbox({720, 1280}, 720, 1280);
    (*renderer)->draw(*session.engine, target); // sprites painted, glyphs baked
    glFinish();

    constexpr int kFrames = 2000;
    std::vector<double> game_ms, draw_ms, total_ms;
    double notes = 0;
    int most_calls = 0;
    for (int i = 0; i < kFrames; ++i) {
        const double a = emscripten_get_now();
        session.Frame();
        const double b = emscripten_get_now();
        (*renderer)->draw(*session.engine, target);
        const double c = emscripten_get_now();
        glFinish(); // the GPU's own work is not the frame's CPU time
        game_ms.push_back(b - a);
        draw_ms.push_back(c - b);
        total_ms.push_back(c - a);
        notes += static_cast<double>(GameBoardManager::Instance().noteList.size());
        most_calls = std::max(most_calls, (*renderer)->stats().draw_calls);
    }
    nlohmann::json report = {
        {"frames", kFrames},
        {"crossOriginIsolated", tapline_bench_isolated() != 0},
        {"game_median_ms", Percentile(game_ms, 50)},
        {"game_mean_ms", Mean(game_ms)},
        {"draw_mean_ms", Mean(draw_ms)},
        {"draw_median_ms", Percentile(draw_ms, 50)},
        {"draw_p99_ms", Percentile(draw_ms, 99)},
        {"frame_median_ms", Percentile(total_ms, 50)},
        {"frame_p99_ms", Percentile(total_ms, 99)},
        {"draw_calls_max", most_calls},
        {"notes_on_board", notes / kFrames},
        {"renderer", (*renderer)->description()},
    };
    tapline_bench_report(report.dump().c_str());
    return 0;
}
