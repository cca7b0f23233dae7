/*
 * Runs a recorded game again without a window and compares the new result with the recorded one.
 * RunReplay reads the files and turns the answer into an exit code, RunReplayData builds the host
 * and passes Play to RunGame as a callback, and Play drives the frames. The outcome comes back
 * through a local variable captured by that callback, not through RunGame's return value. A
 * failure to get the game going is an error, while a different result is a normal outcome with a
 * text in `difference`.
 */
#include "cli/replay_command.h"

#include <cstdio>
#include <iostream>
#include <memory>

#include "gameplay/game_manager.h"
#include "gameplay/replay/game_result.h"
#include "gameplay/replay/replay_module.h"
#include "platform/host/headless_host.h"
#include "platform/resources.h"
#include "scenes/run_game.h"
#include "songs/song_data.h"

using platform::Error;
using platform::Result;

namespace {

// Frames the application may take from its boot to the title, and from there to the game.
constexpr int kMaxSetUpFrames = 400;

} // namespace

namespace {

// Works in a fixed order: boot to the title, find the song, start the playback, then run frames
// until the playback is done, the engine has quit or the limit is reached.
Result<ReplayOutcome> Play(const ReplayData& replay, const std::optional<ReplayChart>& chart,
                           platform::HeadlessHost& host, platform::Engine& engine,
                           const std::string& where) {
    platform::HeadlessDevice& deviceRef = host.device();
    ReplayModule& replays = ReplayModule::Of(engine);
    // Switched off before the first frame, so that this run isn't recorded in its turn.
    replays.SetRecording(false);
    replays.onScreenChange = [&deviceRef](platform::ScreenSize screen) {
        deviceRef.set_screen_size(screen);
    };

    platform::FrameInput input;
    auto run = [&](double step) { host.frame(input, step); };
    // Boots with the fixed step, because the recorded steps apply only once the playback has
    // begun.
    for (int i = 0; i < kMaxSetUpFrames && engine.active_scene()->name() != "Title"; ++i)
        run(kReplayTimeStep);
    if (engine.active_scene()->name() != "Title") return Error{"the application did not boot"};

    // Declared at this level so that a song held by it stays alive through all the frames below.
    std::unique_ptr<SongData> standIn;
    auto song = FindReplaySong(replay.header, chart, standIn, where);
    if (!song) return song.error();
    if (auto playing = replays.Play(replay, **song, ReplayModule::Mode::Check); !playing)
        return Error{where + ": " + playing.error().message};
    // Stops a playback that doesn't finish. With endFrame 1000 at most 1000 + 2 * 400 = 1800
    // frames are run, which leaves room for the frames before the game starts.
    const long long limit = replay.header.endFrame + 2 * kMaxSetUpFrames;
    for (long long i = 0; i < limit && !replays.PlaybackDone() && !engine.quit_done(); ++i)
        run(replays.NextTimeStep());

    ReplayOutcome outcome;
    // Without a result the outcome is still returned, with a null result and a text in
    // `difference`, so the command answers 1 and not 2.
    if (replays.PlaybackResult()) {
        outcome.result = *replays.PlaybackResult();
        outcome.difference = FirstDifference(replay.header.result, outcome.result);
    } else {
        outcome.result = nullptr;
        outcome.difference = "the re-played game never started";
    }
    (void)GameManager::SetSongData(nullptr);
    return outcome;
}

} // namespace

Result<ReplayOutcome> RunReplayData(const ReplayData& replay,
                                    const std::optional<ReplayChart>& chart,
                                    const GameOptions& options, const std::string& where) {
    platform::HeadlessHost::Options hostOptions;
    hostOptions.screen = replay.header.screen;
    hostOptions.language = ChooseLanguage(options);
    hostOptions.fps = 50;
    platform::HeadlessHost host(hostOptions); // kReplayTimeStep; a replay gives its own steps
    // This error is what the caller gets if RunGame returns without having called the callback.
    Result<ReplayOutcome> outcome = Error{"the application did not start"};
    (void)RunGame(host, options, [&](platform::Engine& engine) {
        outcome = Play(replay, chart, host, engine, where);
        return 0;
    });
    return outcome;
}

int RunReplay(const GameOptions& options) {
    auto bad = [](const std::string& message) {
        std::fprintf(stderr, "tapline replay: %s\n", message.c_str());
        return 2;
    };
    // Only one file is accepted; the second one is named in the message.
    if (options.files.size() > 1)
        return bad("unknown argument " + options.files[1] +
                   "\nusage: tapline replay FILE [--chart CHART.json]");
    std::optional<std::string> file, chartFile = options.chart;
    if (!options.files.empty()) file = options.files.front();
    if (!file) return bad("usage: tapline replay FILE [--chart CHART.json]");
    auto bytes = platform::read_named_file(*file);
    if (!bytes) return bad(bytes.error().message);
    auto replay = DecodeReplay(*bytes, *file);
    if (!replay) return bad(replay.error().message);
    std::optional<ReplayChart> chart;
    if (chartFile) {
        auto text = platform::read_named_file(*chartFile);
        if (!text) return bad(text.error().message);
        // The chart's file name travels with its text.
        chart = ReplayChart{std::move(*text), *chartFile};
    }
    auto outcome = RunReplayData(*replay, chart, options, *file);
    if (!outcome) return bad(outcome.error().message);
    // The result is printed even when it differs from the recording. The JSON goes to stdout and
    // is flushed before the explanation goes to stderr.
    std::cout << outcome->result.dump() << '\n';
    std::cout.flush();
    if (outcome->difference.empty()) return 0;
    std::fprintf(stderr, "tapline replay: %s: the re-play differs from the recording: %s\n",
                 file->c_str(), outcome->difference.c_str());
    return 1;
}
