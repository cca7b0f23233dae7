// Reading a chart for play against parsing the same text with nlohmann::json alone: the gap is
// the cost of the checks and of building the records.
//
//   tapline_bench --benchmark_filter=Chart --benchmark_repetitions=5
//                 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "platform/json_record.h"
#include "songs/chart.h"

namespace {

using namespace tapline;

// A long chart as the asset tools write it: one track of every kind of note, a hold now and
// then, times with millisecond digits.
std::string make_chart_text(int note_count) {
    const char* labels[] = {"F0", "F0", "C0", "F0", "D0", "F0", "E0", "G0"};
    SongNoteTrack track{"Crazy", {}};
    float time = 1.0f;
    for (int i = 0; i < note_count; ++i) {
        const char* label = labels[i % 8];
        bool hold = label == std::string_view(note_label::TouchLong);
        track.notes.push_back({label, time, hold ? 0.125f : 0.0f});
        time += hold ? 0.375f : 0.137f;
    }
    SongNoteData chart;
    chart.header = {140, "Benchmark"};
    chart.tracks.push_back(std::move(track));
    return platform::to_record_json(chart).dump(2);
}

const std::string& chart_text() {
    static const std::string text = make_chart_text(10000);
    return text;
}

void BM_ChartRead10000Notes(benchmark::State& state) {
    const std::string& text = chart_text();
    for (auto _ : state) {
        auto chart = read_chart(text, "Data/Note/Benchmark");
        if (!chart) state.SkipWithError(chart.error().message.c_str());
        benchmark::DoNotOptimize(chart);
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(text.size()));
}
BENCHMARK(BM_ChartRead10000Notes)->Unit(benchmark::kMillisecond);

void BM_ChartJsonParseOnly10000Notes(benchmark::State& state) {
    const std::string& text = chart_text();
    for (auto _ : state) {
        auto json = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(json);
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(text.size()));
}
BENCHMARK(BM_ChartJsonParseOnly10000Notes)->Unit(benchmark::kMillisecond);

} // namespace
