#pragma once
#include <optional>
// The real game scene on a headless application, with a song of the test's own chart: boots to
// the title, stores the song, opens the game scene and steps it frame by frame, with scripted
// touches and time steps of the test's choosing.

#include <memory>
#include <string>
#include <vector>

#include "app/scene_control_manager.h"
#include "gameplay/game_board_manager.h"
#include "gameplay/game_manager.h"
#include "gameplay/note.h"
#include "player/player_data_manager.h"
#include "popups/popup_manager.h"
#include "songs/song_data.h"
#include "tests/support/game_app.h"

namespace tapline::testing {

struct ChartNote {
    std::string name;
    float time = 0;
    float duration = 0;
};

inline SongNoteData MakeChart(const std::vector<std::vector<ChartNote>>& tracks,
                              const std::vector<std::string>& modes = {}) {
    SongNoteData chart;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        SongNoteTrack track;
        track.mode = i < modes.size() ? modes[i] : "Easy";
        for (const ChartNote& note : tracks[i])
            track.notes.push_back({note.name, note.time, note.duration});
        chart.tracks.push_back(track);
    }
    return chart;
}

struct PlayerSetup {
    int totalPlayCount = 1;
    bool allTaught = true;
    int jewel = 0;
    // Both scroll speeds; none keeps the record's own (slower on Easy).
    std::optional<float> scrollSpeed = 1.0f;
};

class GameScene {
public:
    // A 25 ms step moves the board by exactly half a unit, so positions stay exact.
    static constexpr double kExactStep = 0.025;

    explicit GameScene(SongNoteData chart, PlayerSetup player = {}) {
        EXPECT_TRUE(app.RunUntilScene("Title", 200));
        SongSheetData row;
        row.id = 0;
        row.name = "test";
        song = std::make_unique<SongData>(row);
        song->trackData = std::move(chart);
        EXPECT_TRUE(GameManager::SetSongData(song.get()));
        PlayerDataManager& data = PlayerDataManager::Instance();
        data.userData.totalPlayCount = player.totalPlayCount;
        data.userData.jewel = player.jewel;
        data.userData.options = PlayerOptions{};
        if (player.scrollSpeed)
            data.userData.options.scrollSpeed = data.userData.options.easyScrollSpeed =
                *player.scrollSpeed;
        if (player.allTaught)
            data.userData.tutorialCompleteNoteList = {
                NoteType::Note_Touch, NoteType::Note_Touch_Long, NoteType::Note_Slide_Left,
                NoteType::Note_Slide_Right, NoteType::Note_Slide_Both};
        else
            data.userData.tutorialCompleteNoteList.clear();
        SceneControlManager::Instance().LoadScene(SceneType::Game);
        for (int i = 0; i < 10 && !(Engine().active_scene()->name() == "Game" && game().awoken());
             ++i)
            app.step();
        app.step(); // the controller's first frame: the difficulty buttons
    }
    ~GameScene() { (void)GameManager::SetSongData(nullptr); }

    platform::Engine& Engine() { return app.engine(); }
    GameManager& game() { return GameManager::Instance(); }
    GameBoardManager& board() { return GameBoardManager::Instance(); }
    Note* Front() { return board().FrontNote(); }
    float FrontPos() { return board().GetNotePos(*Front()); }

    // Starts the game on `track` and steps until the board has made its first move.
    void Start(int track = 0, double step = kExactStep) {
        game().GameStart(track);
        float start = 0;
        for (int i = 0; i < 200; ++i) {
            Step(1, step);
            float now = board().noteParent->local_position().y;
            if (i == 0) start = now;
            if (now != start) break;
        }
    }

    void Step(int frames = 1, double step = kExactStep) {
        for (int i = 0; i < frames; ++i) {
            Engine().settle_background_work();
            Engine().run_frame(app.test().next_input(), step);
        }
    }
    // Steps until the front note will stand at `pos` after the next frame's move.
    bool StepUntilNextPos(float pos, double step = kExactStep) {
        for (int i = 0; i < 2000; ++i) {
            Note* front = Front();
            float move = board().boardSpeed * static_cast<float>(step);
            if (front && FrontPos() - move == pos) return true;
            Step(1, step);
        }
        return false;
    }
    void Touch(int id, platform::TouchPhase phase, platform::Vec2 at = {360, 400},
               platform::Vec2 delta = {}) {
        app.test().next_input().touches.push_back({id, phase, at, delta});
    }
    std::vector<std::string> Judgements() {
        std::vector<std::string> names;
        for (const auto& event : app.Events("judgement"))
            names.push_back(event["type"]);
        return names;
    }
    int Opened(const std::string& popup) {
        int count = 0;
        for (const auto& event : app.Events("popup_open"))
            count += event["type"] == popup;
        return count;
    }
    PopupType Top() { return PopupManager::Instance().GetCurrentPopupType(); }

    GameApp app;
    std::unique_ptr<SongData> song;
};

} // namespace tapline::testing
