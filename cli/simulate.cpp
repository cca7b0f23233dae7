/*
 * Plays one game of a given chart in the real game scene, without a window, and reports it as a
 * JSON object. ReadSimulationSetup checks the options and loads the files, Simulate builds the
 * host and passes Play to RunGame as a callback, and RunSimulate prints the result and picks the
 * exit code. Play boots to the title, stores the song and the player's record, opens the game
 * scene and then feeds input frame by frame. Input comes from the autoplayer, a JSON touch list or
 * a recorded replay file, and all three go through one shared FrameInput. The run ends when the
 * result popup opens, the engine quits or the time after the chart runs out.
 */
#include "cli/simulate.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>

#include "app/scene_control_manager.h"
#include "gameplay/autoplayer.h"
#include "gameplay/game_board_manager.h"
#include "gameplay/game_manager.h"
#include "gameplay/replay/game_result.h"
#include "gameplay/replay/replay_module.h"
#include "platform/engine.h"
#include "platform/host/headless_host.h"
#include "platform/resources.h"
#include "platform/ui/event_system.h"
#include "player/player_data_manager.h"
#include "popups/game/popup_game_result.h"
#include "popups/popup_manager.h"
#include "scenes/run_game.h"
#include "songs/song_data.h"

using nlohmann::ordered_json;
using platform::Error;
using platform::Result;

namespace {

constexpr int kFps = 50;
// 1 / 50 gives 0.02 seconds per frame. The host is created with the same rate, so the two must
// change together.
constexpr double kTimeStep = 1.0 / kFps;
// Frames the application may take from its boot to the game scene's first frame.
constexpr int kMaxSetUpFrames = 200;
// Seconds the game may go on after the chart's end before the run is given up.
constexpr double kRunAfterChartEnd = 20;

// The whole text must be a number, so "2a" is refused. "-1" does parse, which is why the sign is
// tested separately. The upper bound is checked by the caller, who knows the chart.
Result<int> ParseTrack(const std::string& text) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0)
        return Error{"--track takes a track index of 0 or more, not \"" + text + "\""};
    return value;
}

// Presses the difficulty button of the track from the per-frame phase, as the button does.
class GameStarter : public platform::Component {
public:
    int track = 0;
    // Engine frame in which the game was started; frames in the report are counted from it.
    std::uint64_t startFrame = 0;
    // update() runs every frame, so this flag keeps GameStart to a single call.
    bool started = false;

protected:
    void update() override {
        if (started) return;
        started = true;
        startFrame = engine().time().frame_count();
        GameManager::Instance().GameStart(track);
    }
};

// The record a simulated game starts from: a returning player who has seen every note kind
// and has no jewels.
void PreparePlayer(bool clearedBefore) {
    PlayerDataManager& player = PlayerDataManager::Instance();
    player.userData.totalPlayCount = 1;
    player.userData.jewel = 0;
    player.userData.tutorialCompleteNoteList = {
        NoteType::Note_Touch, NoteType::Note_Touch_Long, NoteType::Note_Slide_Left,
        NoteType::Note_Slide_Right, NoteType::Note_Slide_Both};
    // Song 0 is the id that Play gives the simulated song, so this count belongs to it.
    player.GetSongUserData(0).clearCount = clearedBefore ? 1 : 0;
}

} // namespace

// Missing options are reported before any file is opened. The track can be checked against the
// chart only after the chart has been read.
Result<SimulationSetup> ReadSimulationSetup(const GameOptions& options) {
    const std::optional<std::string>& chartFile = options.chart;
    const std::optional<std::string>& replayFile = options.replay;
    const std::optional<std::string>& trackText = options.track;
    SimulationSetup setup;
    setup.autoplay = options.autoplay;
    setup.clearedBefore = options.clearedBefore;
    if (!chartFile) return Error{"--chart CHART.json is required"};
    if (!trackText) return Error{"--track N is required"};
    if (!setup.autoplay && !replayFile)
        return Error{"--replay REPLAY.json or --autoplay is required"};

    auto chartText = platform::read_named_file(*chartFile);
    if (!chartText) return Error{*chartFile + ": cannot be read"};
    auto chart = tapline::read_chart(*chartText, *chartFile);
    if (!chart) return chart.error();
    setup.chart = std::move(chart->chart);
    auto track = ParseTrack(*trackText);
    if (!track) return track.error();
    // Play indexes the track list without a check and relies on this one: a chart with 2 tracks
    // accepts 0 and 1.
    if (*track >= static_cast<int>(setup.chart.tracks.size()))
        return Error{"--track " + *trackText + ": " + *chartFile + " has " +
                     std::to_string(setup.chart.tracks.size()) + " track(s)"};
    setup.track = *track;
    // With the autoplayer the replay is not read at all.
    if (!setup.autoplay) {
        auto replayText = platform::read_named_file(*replayFile);
        if (!replayText) return Error{*replayFile + ": cannot be read"};
        // The format is told from the content, not from the file name. A recorded replay fills
        // replayFile and returns early, leaving the touch map empty; other text must be a JSON
        // touch list.
        if (LooksLikeReplayFile(*replayText)) {
            auto recorded = DecodeReplay(*replayText, *replayFile);
            if (!recorded) return recorded.error();
            setup.replayFile = std::move(*recorded);
            return setup;
        }
        auto replay = ParseReplay(*replayText, *replayFile);
        if (!replay) return replay.error();
        setup.replay = std::move(*replay);
    }
    return setup;
}

namespace {

// Expects an engine that is being run by `host`. The order matters: title, song and player record,
// game scene, starter, then the counted frames.
Result<ordered_json> Play(const SimulationSetup& setup, platform::HeadlessHost& host,
                          platform::Engine& engine) {
    platform::HeadlessDevice& deviceRef = host.device();
    ReplayModule::Of(engine).SetRecording(false);

    platform::FrameInput input;
    // Holds `input` by reference, so whatever is put there between two calls goes into the next
    // frame.
    auto run = [&] { host.frame(input, kTimeStep); };
    // The boot scene opens the title at once; the game scene replaces it from there.
    for (int i = 0; i < kMaxSetUpFrames && engine.active_scene()->name() != "Title"; ++i)
        run();
    if (engine.active_scene()->name() != "Title") return Error{"the application did not boot"};

    SongSheetData row;
    row.id = 0;
    row.name = "sim";
    // The game manager receives this object's address below, so the game's frames have to run
    // while it is in scope.
    SongData song(row);
    song.trackData = setup.chart;
    // The song and the player's record are in place before the scene is requested, so the game
    // scene can find them from its first frame.
    if (auto stored = GameManager::SetSongData(&song); !stored) return stored.error();
    PreparePlayer(setup.clearedBefore);
    SceneControlManager::Instance().LoadScene(SceneType::Game);
    // The scene can be active before its manager is ready, so both are waited for. The name is
    // tested first, which means the manager is only asked once the game scene is active.
    for (int i = 0; i < kMaxSetUpFrames &&
                    !(engine.active_scene()->name() == "Game" && GameManager::Instance().awoken());
         ++i)
        run();
    if (engine.active_scene()->name() != "Game") return Error{"the game scene did not open"};

    // Created once the game scene is active and given its track before the next frame, since its
    // first update() already starts the game.
    auto& starter = engine.create_object("GameStarter").add_component<GameStarter>();
    starter.track = setup.track;
    if (setup.autoplay) {
        platform::Object& holder = engine.create_persistent_object("Autoplayer");
        auto& autoplayer = holder.add_component<Autoplayer>();
        // The autoplayer's touches go into the same input that run() hands to the host, so they
        // take the path that replayed touches take.
        autoplayer.addTouch = [&input](const platform::Touch& touch) {
            input.touches.push_back(touch);
        };
    }

    std::optional<long long> resultFrame;
    // Both counts are made signed before subtracting, so a frame before the start would come out
    // negative instead of wrapping. With a start at 130, frame 1880 is reported as 1750.
    auto frameOf = [&](std::uint64_t frame) {
        return static_cast<long long>(frame) - static_cast<long long>(starter.startFrame);
    };
    // Called while a frame runs. Only the first opening of the result popup sets resultFrame, and
    // that also ends the frame loop.
    deviceRef.on_trace = [&](const platform::HeadlessDevice::TraceLine& line) {
        if (line.event == "popup_open" && line.fields["type"] == "PopupGameResult" && !resultFrame)
            resultFrame = frameOf(line.frame);
    };
    // A replay file gives every kind of input it holds, its clicks made before the frame; its
    // record values and ad answers are not used here (`tapline replay` uses them).
    std::optional<ReplayFrameReader> recorded;
    ReplayFrameInput recordedFrame;
    if (setup.replayFile)
        recorded.emplace(setup.replayFile->frames, setup.replayFile->header.endFrame, "replay");

    const tapline::SongNote& last =
        setup.chart.tracks[static_cast<std::size_t>(setup.track)].notes.back();
    GameManager& game = GameManager::Instance();
    // Adds up the start delay, the last note's time and its length. With a gameDelay of 2, a last
    // note at 60 and a length of 1.5, this is 0.5 + 2 + 60 + 1.5 = 64, and lastFrame becomes (64 +
    // 20) * 50 = 4200.
    const double chartEnd = 0.5 + static_cast<double>(game.gameDelay) + last.time + last.duration;
    const long long lastFrame =
        static_cast<long long>(std::ceil((chartEnd + kRunAfterChartEnd) * kFps));
    // Frame 0 is the next one run: the starter presses the button in it.
    for (long long frame = 0; frame <= lastFrame && !resultFrame; ++frame) {
        // After endFrame the reader isn't asked any more. The other branch then changes nothing,
        // because the touch map is empty when a replay file was given.
        if (recorded && frame <= setup.replayFile->header.endFrame &&
            recorded->read(frame, recordedFrame)) {
            // Clicks are stored as object paths and looked up now; a path that matches no object
            // in this run is passed over.
            for (const std::string& path : recordedFrame.clicks)
                if (platform::Object* element = engine.find_object(path))
                    (void)platform::click(engine, *element);
            input.touches = recordedFrame.input.touches;
            input.back_key_down = recordedFrame.input.back_key_down;
            input.pointer = recordedFrame.input.pointer;
            // Queued before run(), so that the events are waiting when their frame is processed.
            for (platform::ApplicationEvent event : recordedFrame.events)
                engine.queue_application_event(event);
        } else if (!setup.autoplay) {
            // Matches the exact frame number; a frame that isn't listed assigns nothing here.
            if (auto listed = setup.replay.find(frame); listed != setup.replay.end())
                input.touches = listed->second;
        }
        run();
        if (engine.quit_done()) break;
    }
    // The callback refers to locals of this function while the device lives on in the host, so it
    // has to be removed before returning.
    deviceRef.on_trace = nullptr;

    // Stays null when the result popup didn't open, or when another popup is the current one by
    // the time the loop ends.
    ordered_json resultJewel = nullptr;
    if (resultFrame)
        if (auto* popup =
                dynamic_cast<PopupGameResult*>(PopupManager::Instance().GetCurrentPopup()))
            resultJewel = popup->resultJewel;

    ordered_json out = GameResultJson(resultFrame, resultJewel);
    (void)GameManager::SetSongData(nullptr);
    return out;
}

} // namespace

Result<ordered_json> Simulate(const SimulationSetup& setup, const GameOptions& options) {
    platform::HeadlessHost::Options hostOptions;
    // Fixed size, whatever the input: a touch at [360, 640] is the middle of the screen. A replay
    // file's own screen size isn't used.
    hostOptions.screen = {720, 1280};
    hostOptions.language = ChooseLanguage(options);
    hostOptions.fps = kFps;
    platform::HeadlessHost host(hostOptions);
    // Replaced by Play's answer once the callback runs; otherwise this error is returned.
    Result<ordered_json> out = Error{"the application did not start"};
    (void)RunGame(host, options, [&](platform::Engine& engine) {
        out = Play(setup, host, engine);
        return 0;
    });
    return out;
}

// Answers 2 when the options or files are bad and 1 when the game could not be run. A game that
// ended without a result popup still counts as a success and answers 0.
int RunSimulate(const GameOptions& options) {
    auto setup = ReadSimulationSetup(options);
    if (!setup) {
        std::fprintf(stderr, "tapline simulate: %s\n", setup.error().message.c_str());
        return 2;
    }
    auto result = Simulate(*setup, options);
    if (!result) {
        std::fprintf(stderr, "tapline simulate: %s\n", result.error().message.c_str());
        return 1;
    }
    // Only the JSON object is printed here on stdout, on one line; error messages go to stderr.
    std::cout << result->dump() << '\n';
    std::cout.flush();
    return 0;
}
