// The game scene in play: one frame of a dense chart played by the autoplayer (time and heap
// allocations per frame), a whole 3-minute game against the clock, and 100 games in a row
// against the number of live objects.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "allocation_counter.h"
#include "game_session.h"
#include "gameplay/game_board_manager.h"
#include "gameplay/game_manager.h"

using namespace platform;

namespace {

using tapline::bench::ChartOf;
using tapline::bench::DenseChart;
using tapline::bench::GameSession;
using tapline::bench::kStep;

void BM_GameFrameDenseChart(benchmark::State& state) {
    GameSession session(DenseChart(2000));
    session.NewGame();
    for (int i = 0; i < 1000; ++i)
        session.Frame(); // the board full and the pool warm
    constexpr int kFrames = 4000;
    std::vector<double> micros;
    micros.reserve(kFrames);
    std::uint64_t allocations = 0, quietAllocations = 0;
    int quietFrames = 0;
    std::size_t onBoard = 0;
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
            onBoard += GameBoardManager::Instance().noteList.size();
        }
    }
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
    state.counters["notes_on_board"] = static_cast<double>(onBoard) / kFrames;
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / kFrames;
    state.counters["allocs_per_frame_without_judgement"] =
        quietFrames ? static_cast<double>(quietAllocations) / quietFrames : 0;
    state.counters["judgements"] = static_cast<double>(GameSession::Judgements());
}
BENCHMARK(BM_GameFrameDenseChart)->Iterations(1)->Unit(benchmark::kMillisecond);

// A 3-minute chart of one note every 0.4 s, played to its result.
void BM_WholeThreeMinuteGame(benchmark::State& state) {
    tapline::SongNoteTrack track{"Normal", {}};
    const char* pattern[] = {"F0", "C0", "F0", "D0", "G0", "F0", "E0"};
    for (int i = 0; i < 450; ++i)
        track.notes.push_back(
            {pattern[i % 7], 1 + 0.4f * static_cast<float>(i), i % 7 == 4 ? 0.2f : 0});
    double gameSeconds = 0;
    for (auto _ : state) {
        GameSession session(ChartOf(track));
        session.NewGame();
        int frames = 0;
        auto start = std::chrono::steady_clock::now();
        while (!GameSession::ResultShown() && frames < 20000) {
            session.Frame();
            ++frames;
        }
        double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        gameSeconds = frames * kStep;
        state.counters["game_s"] = gameSeconds;
        state.counters["times_real_time"] = gameSeconds / wall;
        state.counters["perfect_share"] =
            static_cast<double>(GameManager::Instance().judgementCount[0]) /
            GameSession::Judgements();
    }
}
BENCHMARK(BM_WholeThreeMinuteGame)->Iterations(3)->Unit(benchmark::kMillisecond);

// 100 short games in a row, each in a freshly loaded game scene: the objects alive afterwards
// stay where the first game left them (the pool has grown to what one game needs).
void BM_HundredGamesLiveObjects(benchmark::State& state) {
    tapline::SongNoteTrack track{"Easy", {}};
    for (int i = 0; i < 20; ++i)
        track.notes.push_back({i % 3 ? "F0" : "C0", 1 + 0.25f * static_cast<float>(i), 0});
    for (auto _ : state) {
        GameSession session(ChartOf(track));
        std::vector<std::size_t> live;
        int results = 0;
        for (int game = 0; game < 100; ++game) {
            session.NewGame();
            for (int i = 0; i < 2000 && !GameSession::ResultShown(); ++i)
                session.Frame();
            results += GameSession::ResultShown();
            live.push_back(session.engine->live_object_count());
        }
        state.counters["live_after_game_1"] = static_cast<double>(live[0]);
        state.counters["live_after_game_10"] = static_cast<double>(live[9]);
        state.counters["live_after_game_100"] = static_cast<double>(live[99]);
        state.counters["results"] = results;
    }
}
BENCHMARK(BM_HundredGamesLiveObjects)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
