// Replays: the size of a three-minute game's replay file, and how fast `tapline replay` plays it
// back against real time, boot of the application included. (What recording costs a frame is
// BM_GameFrameDenseChart's record argument.)

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "cli/replay_command.h"
#include "game_session.h"
#include "gameplay/replay/replay_module.h"
#include "platform/sha256.h"

using namespace platform;

namespace {

using tapline::bench::ChartOf;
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
            RunReplayData(replay, ReplayChart{text, "bench.json"}, GameOptions{}, "bench");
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
