#pragma once
// Replays of games. Every game is recorded from its start (frame 0, the frame of GameStart) as it
// is played, whatever the backend and whoever plays (fingers, keys, the autoplayer), and written
// to the replays folder when it ends: at the result, on leaving the game scene, on quitting. A
// replay is played back by giving the game the replay's input in place of the player's, from the
// record values the game read at the start, either to check it (`tapline replay`) or to watch it.
//
// The module sits on the engine's frame-input hook, so it sees each frame's input, application
// events, between-frame clicks and the outside world's answers (platform/journal.h: what the
// advertising network answers) before the game does, and can put the replay's in their place;
// so a revive by video replays without a network, and the game never asks whether it is being
// replayed. Music plays no part in the game's state.
//
// While a replay plays, the game runs on a copy of the player record that holds the replay's
// values; the player's own record is kept aside (the save points write that one) and comes back
// when the replayed game's scene is left.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "gameplay/replay/replay_file.h"
#include "platform/engine.h"
#include "platform/handle.h"

class GameManager;
class SongData;

class ReplayModule : public platform::EngineModule, public platform::FrameInputHook {
public:
    enum class Mode { Check, Watch };

    explicit ReplayModule(platform::Engine& engine);
    ~ReplayModule() override;
    static ReplayModule& Of(platform::Engine& engine) { return engine.module<ReplayModule>(); }

    // Recording is on unless turned off (the tools that play replays turn it off).
    void SetRecording(bool on) { m_recordGames = on; }
    // Where replays are written; the data folder's "replays" by default.
    void SetFolder(std::filesystem::path folder) { m_folder = std::move(folder); }
    const std::filesystem::path& Folder() const { return m_folder; }
    // The last game recorded in this run, and the file it went to (none if it was not written).
    const std::optional<ReplayData>& LastRecorded() const { return m_lastRecorded; }
    bool RecordingGame() const { return m_recording != nullptr; }
    // What the result's watch button plays: the replay being watched, else the last recorded.
    const ReplayData* WatchableReplay() const;
    const std::optional<std::filesystem::path>& LastSaved() const { return m_lastSaved; }

    // Told by the game.
    void GameStarted(GameManager& game, int track);
    void GameEnded(int resultJewel); // the result popup has opened
    void GameLeft();                 // the game scene is being left
    void AutoplayerOn();

    // Plays `replay` on `song`, whose chart the caller has checked against the replay. In Check
    // mode the game scene loads at once; in Watch mode it fades in, and the player's back key
    // ends the watch (back to the lobby).
    platform::Status Play(ReplayData replay, SongData& song, Mode mode);
    bool Playing() const;
    // The game in play, or the result shown, is a replay's: the record is a copy.
    bool Watching() const;
    bool PlaybackDone() const;
    // The result the re-play gave, once done (none before, or when it never started).
    const std::optional<nlohmann::ordered_json>& PlaybackResult() const;
    // The time step of the next frame the replay gives (for drivers that choose the step).
    double NextTimeStep() const;
    // Drivers that own their screen (the headless one) follow the replay's screen changes.
    std::function<void(platform::ScreenSize)> onScreenChange;

    void frame_input(std::uint64_t frame, platform::FrameInput& input,
                     std::vector<platform::ApplicationEvent>& events, double timeStep) override;
    void driver_click(const platform::Object& element) override;
    // While a replay plays, the answers are the replay's (the network's own wait until it is
    // over); while a game is recorded, they are written down with the frame that heard them.
    void frame_answers(std::vector<platform::OutsideAnswer>& answers) override;
    platform::OutsideAnswer answer_now(const platform::OutsideAnswer& live) override;
    bool answers_played_back() const override;

private:
    struct Recording;
    struct Playback;

    void Finish(ReplayEnd end, std::optional<long long> resultFrame,
                const nlohmann::ordered_json& resultJewel);
    void FinishPlayback(std::optional<long long> resultFrame,
                        const nlohmann::ordered_json& resultJewel);
    void FeedPlayback(std::uint64_t frame, platform::FrameInput& input,
                      std::vector<platform::ApplicationEvent>& events);
    void BeginSandbox();
    void EndSandbox();
    bool GameReady() const;
    void StopWatching();
    long long FrameNow() const;

    platform::Engine& m_engine;
    bool m_recordGames = true;
    std::filesystem::path m_folder;
    // This frame's input, kept for the frame in which a game starts.
    ReplayFrameInput m_current;
    // What happened between frames (a driver's click, and the ad answers it drew) belongs to
    // the next frame: a replay makes those clicks before that frame's input.
    std::vector<std::string> m_clicks;
    std::vector<AdAnswer> m_nextAnswers;
    std::vector<platform::OutsideAnswer> m_heldAnswers; // the network's, during a replay
    platform::ScreenSize m_screen{};                    // the logical screen the last frame saw
    std::unique_ptr<Recording> m_recording;
    std::unique_ptr<Playback> m_playback;
    std::optional<ReplayData> m_lastRecorded;
    std::optional<std::filesystem::path> m_lastSaved;
};
