// Replays: what recording costs a game frame (heap allocations and time, recording on against
// off on the same dense chart), the size of a three-minute game's replay file, and how fast
// `tapline replay` plays it back against real time, boot of the application included.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "cli/replay_command.h"
#include "game_session.h"
#include "gameplay/replay/replay_module.h"
#include "platform/sha256.h"

using namespace platform;

namespace {

using tapline::bench::ChartOf;
using tapline::bench::DenseChart;
using tapline::bench::GameSession;
using tapline::bench::kStep;

// The chart as the file a song ships with.
std::string ChartText(const tapline::SongNoteData& chart) {
    nlohmann::ordered_json tracks = nlohmann::ordered_json::array();
    for (const auto& track : chart.tracks) {
        nlohmann::ordered_json notes = nlohmann::ordered_json::array();
        for (const auto& note : track.notes)
            notes.push_back(
                {{"name", note.name}, {"time", note.time}, {"duration", note.duration}});
        tracks.push_back({{"mode", track.mode}, {"notes", std::move(notes)}});
    }
    return nlohmann::ordered_json{{"tracks", std::move(tracks)}}.dump();
}

// Arg 0: recording off, 1: on. Only the frames in between are counted: the recording is
// reserved at the game's start and written at its end.
void BM_RecordingGameFrame(benchmark::State& state) {
    const bool record = state.range(0) == 1;
    GameSession session(DenseChart(2000));
    if (record) session.song->chartSha256 = sha256_hex("dense");
    session.NewGame();
    for (int i = 0; i < 1000; ++i)
        session.Frame();
    constexpr int kFrames = 4000;
    std::vector<double> micros;
    micros.reserve(kFrames);
    std::uint64_t allocations = 0, quietAllocations = 0;
    int quietFrames = 0;
    for (auto _ : state) {
        for (int i = 0; i < kFrames; ++i) {
            long long judgedBefore = GameSession::Judgements();
            std::uint64_t before = tapline::bench::allocation_count();
            auto start = std::chrono::steady_clock::now();
            session.Frame();
            auto end = std::chrono::steady_clock::now();
            std::uint64_t made = tapline::bench::allocation_count() - before;
            allocations += made;
            if (GameSession::Judgements() == judgedBefore) {
                quietAllocations += made;
                ++quietFrames;
            }
            micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        }
    }
    std::sort(micros.begin(), micros.end());
    state.counters["recording"] = ReplayModule::Of(*session.engine).RecordingGame();
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / kFrames;
    state.counters["allocs_per_frame_without_judgement"] =
        quietFrames ? static_cast<double>(quietAllocations) / quietFrames : 0;
}
BENCHMARK(BM_RecordingGameFrame)
    ->ArgName("record")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A three-minute chart of one note every 0.4 s played by the autoplayer to its result and
// recorded; Arg 1 adds a restless second finger that moves every frame of the game (about the
// most a player's input can cost; the two-finger slides then give way to taps, which a third
// finger would spoil). Then the replay is played back as `tapline replay` does.
void BM_ThreeMinuteReplay(benchmark::State& state) {
    const bool restless = state.range(0) == 1;
    tapline::SongNoteTrack track{"Normal", {}};
    const char* pattern[] = {"F0", "C0", "F0", "D0", "G0", "F0", restless ? "F0" : "E0"};
    for (int i = 0; i < 450; ++i)
        track.notes.push_back(
            {pattern[i % 7], 1 + 0.4f * static_cast<float>(i), i % 7 == 4 ? 0.2f : 0});
    const tapline::SongNoteData chart = ChartOf(track);
    const std::string text = ChartText(chart);
    for (auto _ : state) {
        state.PauseTiming();
        ReplayData replay;
        {
            GameSession session(chart);
            session.song->name = "bench";
            session.song->chartSha256 = sha256_hex(text);
            session.NewGame();
            for (int frame = 0; !GameSession::ResultShown() && frame < 20000; ++frame) {
                if (restless)
                    session.input.touches.push_back(
                        {9,
                         frame == 0 ? TouchPhase::Began : TouchPhase::Moved,
                         {600.0f + static_cast<float>(frame % 40), 200},
                         {frame == 0 ? 0.0f : (frame % 40 == 0 ? -39.0f : 1.0f), 0}});
                session.Frame();
            }
            replay = *ReplayModule::Of(*session.engine).LastRecorded();
        }
        // Kept to time the command itself: tapline replay DIR/restlessN.tlr --chart
        // DIR/restlessN.json
        if (const char* keep = std::getenv("TAPLINE_BENCH_KEEP_REPLAY")) {
            const std::filesystem::path file =
                std::filesystem::path(keep) / ("restless" + std::to_string(state.range(0)));
            std::ofstream(file.string() + ".json") << text;
            std::ofstream(file.string() + ".tlr", std::ios::binary) << EncodeReplay(replay);
        }
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        auto outcome =
            RunReplayData(replay, ReplayChart{text, "bench.json"}, CommonOptions{}, "bench");
        double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!outcome || !outcome->difference.empty()) {
            state.SkipWithError("the replay did not play back to its result");
            return;
        }
        const double gameSeconds = static_cast<double>(replay.header.endFrame) * kStep;
        state.counters["game_s"] = gameSeconds;
        state.counters["file_bytes"] = static_cast<double>(EncodeReplay(replay).size());
        state.counters["frame_bytes"] = static_cast<double>(replay.frames.size());
        state.counters["times_real_time"] = gameSeconds / wall;
    }
}
BENCHMARK(BM_ThreeMinuteReplay)
    ->ArgName("restless")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace
