#pragma once
// The whole application on the headless backend brought to the game scene of a chart of our
// own, for the benchmarks of the game frame and of its drawing.

#include <filesystem>
#include <memory>

#include "app/scene_control_manager.h"
#include "gameplay/autoplayer.h"
#include "gameplay/game_manager.h"
#include "platform/engine.h"
#include "platform/headless/headless_device.h"
#include "platform/local/local_services.h"
#include "player/player_data_manager.h"
#include "popups/popup_manager.h"
#include "scenes/application.h"
#include "songs/song_data.h"

namespace tapline::bench {

using namespace platform;

inline constexpr double kStep = 0.02;

// A game of a song of our own chart, the autoplayer's touches fed into the next frame.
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
inline tapline::SongNoteData ChartOf(const tapline::SongNoteTrack& track) {
    tapline::SongNoteData chart;
    chart.tracks.push_back(track);
    return chart;
}

inline tapline::SongNoteData DenseChart(int count) {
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

} // namespace tapline::bench
