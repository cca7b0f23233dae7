// What sending a game to the score server costs the frame of its result: the replay encoded and
// written whole into the outbox (temporary file, flush, rename), as OnlineModule::Submit does
// before anything goes on the network. Arg: the replay's frame records in KB (a short game, a
// three-minute one, the largest a day's game may have).

#include <benchmark/benchmark.h>

#include <filesystem>

#include "gameplay/replay/replay_file.h"
#include "online/score_outbox.h"

namespace {

void BM_OutboxAddOnTheResultFrame(benchmark::State& state) {
    const auto folder = std::filesystem::temp_directory_path() / "tapline-bench-outbox";
    std::filesystem::remove_all(folder);
    ReplayData replay;
    replay.header.song = "KettleSteam";
    replay.header.chartSha256 = std::string(64, 'c');
    replay.header.result = nlohmann::ordered_json{{"score", 17450}, {"rank", "S"}};
    replay.header.pressOffsetsMs.assign(400, 3.5f);
    replay.frames.assign(static_cast<std::size_t>(state.range(0)) * 1024, '\x01');
    const ScoreOutbox outbox(folder);
    for (auto _ : state) {
        auto file = outbox.Add(EncodeReplay(replay));
        if (!file) state.SkipWithError(file.error().message.c_str());
        state.PauseTiming();
        if (file) outbox.Remove(*file);
        state.ResumeTiming();
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_OutboxAddOnTheResultFrame)->Arg(4)->Arg(40)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace
