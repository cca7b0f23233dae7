#include "cli/replay_command.h"

#include <cstdio>
#include <iostream>
#include <memory>

#include "gameplay/game_manager.h"
#include "gameplay/replay/game_result.h"
#include "gameplay/replay/replay_module.h"
#include "platform/headless/headless_device.h"
#include "platform/local/local_services.h"
#include "platform/resources.h"
#include "scenes/application.h"
#include "songs/song_data.h"

using platform::Error;
using platform::Result;

namespace {

// Frames the application may take from its boot to the title, and from there to the game.
constexpr int kMaxSetUpFrames = 400;

} // namespace

Result<ReplayOutcome> RunReplayData(const ReplayData& replay,
                                    const std::optional<ReplayChart>& chart,
                                    const CommonOptions& common, const std::string& where) {
    TemporaryFolder temporary("replay");
    std::filesystem::path dataFolder = common.dataDir ? *common.dataDir : temporary.path();
    auto device =
        std::make_unique<platform::HeadlessDevice>(replay.header.screen, ChooseLanguage(common));
    device->set_keep_trace(false);
    platform::HeadlessDevice& deviceRef = *device;
    platform::EngineConfig config = MakeEngineConfig(common, dataFolder);
    config.time_step = kReplayTimeStep;
    platform::Engine engine(std::move(device), config);
    platform::install_local_services(engine);
    if (auto started = StartApplication(engine); !started) return started.error();
    ReplayModule& replays = ReplayModule::Of(engine);
    replays.SetRecording(false);
    replays.onScreenChange = [&deviceRef](platform::ScreenSize screen) {
        deviceRef.set_screen_size(screen);
    };

    platform::FrameInput input;
    auto run = [&](double step) {
        engine.settle_background_work();
        engine.run_frame(input, step);
    };
    for (int i = 0; i < kMaxSetUpFrames && engine.active_scene()->name() != "Title"; ++i)
        run(kReplayTimeStep);
    if (engine.active_scene()->name() != "Title") return Error{"the application did not boot"};

    std::unique_ptr<SongData> standIn;
    auto song = FindReplaySong(replay.header, chart, standIn, where);
    if (!song) return song.error();
    if (auto playing = replays.Play(replay, **song, ReplayModule::Mode::Check); !playing)
        return Error{where + ": " + playing.error().message};
    const long long limit = replay.header.endFrame + 2 * kMaxSetUpFrames;
    for (long long i = 0; i < limit && !replays.PlaybackDone() && !engine.quit_done(); ++i)
        run(replays.NextTimeStep());

    ReplayOutcome outcome;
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

int RunReplay(std::vector<std::string> args, const CommonOptions& common) {
    auto bad = [](const std::string& message) {
        std::fprintf(stderr, "tapline replay: %s\n", message.c_str());
        return 2;
    };
    std::optional<std::string> file, chartFile;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--chart") {
            if (i + 1 >= args.size()) return bad("--chart needs a file");
            chartFile = args[++i];
        } else if (args[i].rfind("--", 0) == 0 || file) {
            return bad("unknown argument " + args[i] +
                       "\nusage: tapline replay FILE [--chart CHART.json]");
        } else {
            file = args[i];
        }
    }
    if (!file) return bad("usage: tapline replay FILE [--chart CHART.json]");
    auto bytes = platform::read_named_file(*file);
    if (!bytes) return bad(bytes.error().message);
    auto replay = DecodeReplay(*bytes, *file);
    if (!replay) return bad(replay.error().message);
    std::optional<ReplayChart> chart;
    if (chartFile) {
        auto text = platform::read_named_file(*chartFile);
        if (!text) return bad(text.error().message);
        chart = ReplayChart{std::move(*text), *chartFile};
    }
    auto outcome = RunReplayData(*replay, chart, common, *file);
    if (!outcome) return bad(outcome.error().message);
    std::cout << outcome->result.dump() << '\n';
    std::cout.flush();
    if (outcome->difference.empty()) return 0;
    std::fprintf(stderr, "tapline replay: %s: the re-play differs from the recording: %s\n",
                 file->c_str(), outcome->difference.c_str());
    return 1;
}
