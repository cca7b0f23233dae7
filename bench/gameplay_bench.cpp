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
#include "app/scene_control_manager.h"
#include "gameplay/autoplayer.h"
#include "gameplay/game_board_manager.h"
#include "gameplay/game_manager.h"
#include "platform/engine.h"
#include "platform/headless/headless_device.h"
#include "platform/local/local_services.h"
#include "player/player_data_manager.h"
#include "popups/popup_manager.h"
#include "scenes/application.h"
#include "songs/song_data.h"

using namespace platform;

namespace {

constexpr double kStep = 0.02;

// The whole application on the headless backend, brought to the game scene of a song of our
// own chart, with the autoplayer's touches fed into the next frame.
class GameSession {
public:
    explicit GameSession(tapline::SongNoteData chart) {
        auto folder = std::filesystem::temp_directory_path() / "tapline-bench-gameplay";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        EngineConfig config;
        config.assets_folder = std::filesystem::path(TAPLINE_SOURCE_DIR) / "assets";
        config.extra_asset_folders = {std::filesystem::path(TAPLINE_BINARY_DIR) / "generated"};
        config.data_folder = folder;
        auto device = std::make_unique<HeadlessDevice>();
        device->set_keep_trace(false);
        engine = std::make_unique<Engine>(std::move(device), config);
        install_local_services(*engine);
        (void)StartApplication(*engine);
        while (engine->active_scene()->name() != "Title")
            Frame();
        SongSheetData row;
        row.name = "bench";
        song = std::make_unique<SongData>(row);
        song->trackData = std::move(chart);
        (void)GameManager::SetSongData(song.get());
        PlayerDataManager& player = PlayerDataManager::Instance();
        player.userData.totalPlayCount = 1;
        player.userData.tutorialCompleteNoteList = {
            NoteType::Note_Touch, NoteType::Note_Touch_Long, NoteType::Note_Slide_Left,
            NoteType::Note_Slide_Right, NoteType::Note_Slide_Both};
        Object& holder = engine->create_persistent_object("Autoplayer");
        holder.add_component<Autoplayer>().addTouch = [this](const Touch& t) {
            input.touches.push_back(t);
        };
        input.touches.reserve(16);
    }
    ~GameSession() { (void)GameManager::SetSongData(nullptr); }

    // Changes to a fresh game scene behind the fade, as the result's retry does (which also
    // closes the popups), and starts the game on track 0.
    void NewGame() {
        SceneControlManager& scenes = SceneControlManager::Instance();
        scenes.LoadSceneAsync(SceneType::Game, LoadingType::Fade_Default, 1);
        Frame();
        while (scenes.loadSceneCoroutine.running() || engine->scene_change_pending())
            Frame();
        GameManager::Instance().GameStart(0);
    }
    void Frame() {
        engine->settle_background_work();
        engine->run_frame(input, kStep);
    }

    // Read from the game, so that counting costs the frame nothing.
    static long long Judgements() {
        const auto& counts = GameManager::Instance().judgementCount;
        return counts[0] + counts[1] + counts[2] + counts[3];
    }
    static bool ResultShown() {
        return PopupManager::Instance().GetCurrentPopupType() == PopupType::PopupGameResult;
    }

    std::unique_ptr<Engine> engine;
    std::unique_ptr<SongData> song;
    FrameInput input;
};

// Twenty notes a second of every kind (a hold now and then, with room behind it).
// A chart of one track. Built field by field: GCC 12 warns falsely about the temporaries of a
// nested braced initialiser here.
tapline::SongNoteData ChartOf(const tapline::SongNoteTrack& track) {
    tapline::SongNoteData chart;
    chart.tracks.push_back(track);
    return chart;
}

tapline::SongNoteData DenseChart(int count) {
    tapline::SongNoteTrack track{"Hard", {}};
    const char* pattern[] = {"F0", "F0", "C0", "F0", "D0", "F0", "E0", "F0"};
    float t = 1;
    for (int i = 0; i < count; ++i) {
        if (i % 40 == 39) {
            track.notes.push_back({"G0", t, 0.3f});
            t += 0.35f;
        } else {
            track.notes.push_back({pattern[i % 8], t, 0});
            t += 0.05f;
        }
    }
    return {{}, {track}};
}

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
