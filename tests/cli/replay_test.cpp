// Replays: games played through the headless driver write replays that `tapline replay` plays
// back to the same result; a touched-up replay is caught at its frame; bad files are refused.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/replay_command.h"
#include "cli/simulate.h"
#include "gameplay/game_board_manager.h"
#include "gameplay/replay/replay_file.h"
#include "gameplay/replay/replay_module.h"
#include "gameplay/replay/replay_store.h"
#include "gameplay/replay/replay_watch.h"
#include "platform/headless/headless_runner.h"
#include "platform/host/headless_host.h"
#include "platform/resources.h"
#include "platform/ui/controls.h"
#include "platform/ui/rect_transform.h"
#include "player/player_data_manager.h"
#include "popups/popup_manager.h"
#include "scenes/game_commands.h"
#include "scenes/play_commands.h"
#include "scenes/run_game.h"
#include "scenes/service_commands.h"
#include "songs/song_data.h"
#include "tests/support/game_app.h"

using nlohmann::ordered_json;
using tapline::testing::GameApp;
namespace fs = std::filesystem;

namespace {

const std::string kPopups = "Managers/PopupManager/PopupCanvas/PopupParent/";

// A returning player's first song, to its result by the autoplayer, then back to the lobby.
const std::string kWarmUp = "until scene Lobby\n"
                            "autoplay on\n"
                            "play 0 0\n"
                            "until popup PopupGameResult 20000\n"
                            "autoplay off\n"
                            "frames 200\n"
                            "click " +
                            kPopups +
                            "PopupGameResult/ButtonLobby\n"
                            "until scene Lobby 3000\n";

struct Game {
    const char* name;
    std::string script;
    int replays; // files the script leaves
};

const Game kGames[] = {
    // A fresh player: the first game stops for the note tutorials.
    {"tutorial", "until scene Lobby\nautoplay on\nplay 0 0\nuntil popup PopupGameResult 20000\n",
     1},
    {"autoplay", kWarmUp + "autoplay on\nplay 3 1\nuntil popup PopupGameResult 20000\n", 2},
    // Taps at random moments, a pause by the back key, the application sent away and back,
    // game over, a revive by video, game over again and the result.
    {"misses, pause, background and a revive",
     kWarmUp +
         "play 1 0\n"
         "seconds 6\ntap\nframes 7\ntap\nframes 13\ntap 100 300\n"
         "back\nframes 40\n"
         "click " +
         kPopups +
         "PopupGameMenu/ButtonResume\n"
         "seconds 5\nbackground\nframes 30\nforeground\nseconds 5\n"
         "until popup PopupGameOver 3000\n"
         "frames 20\n"
         "ad rewarded reward\n"
         "click " +
         kPopups +
         "PopupGameOver/ButtonReviveAd\n"
         "until popup PopupResumeCount 1000\n"
         "tap\n"
         "until popup PopupGameOver 3000\n"
         "frames 20\n"
         "click " +
         kPopups +
         "PopupGameOver/ButtonResult\n"
         "until popup PopupGameResult 100\n",
     2},
    // Left for the lobby from the pause menu, and a game cut by quitting.
    {"left and quit",
     kWarmUp + "play 2 0\nseconds 9\ntap\nback\nframes 30\nclick " + kPopups +
         "PopupGameMenu/ButtonLobby\nuntil scene Lobby 3000\n"
         "play 2 0\nseconds 7\ntap\nframes 3\nquit\n",
     3},
    // A revive video started with a second left on the countdown, the screen tapped while it
    // plays: the ad pauses the game, and a replay holds as long without pressing what is under it.
    {"a revive video in the countdown's last second",
     kWarmUp +
         "play 1 0\n"
         "until popup PopupGameOver 3000\n"
         "frames 230\n"
         "ad rewarded reward\n"
         "click " +
         kPopups +
         "PopupGameOver/ButtonReviveAd\n"
         "frames 5\ntap 360 640\nframes 5\ntap 360 900\nframes 5\ntap 360 1100\n"
         "until popup PopupResumeCount 1000\n"
         "until popup PopupGameOver 3000\n"
         "frames 20\n"
         "click " +
         kPopups +
         "PopupGameOver/ButtonResult\n"
         "until popup PopupGameResult 100\n",
     2},
};

// The application with the script driver's game commands; only one at a time, since the
// managers belong to the process.
struct ScriptedApp {
    explicit ScriptedApp(const fs::path& data, platform::ScreenSize screen = {})
        : app(screen, "en", data), runner(app.engine(), app.device(), {}) {
        AddGameCommands(runner);
        AddPlayCommands(runner);
        AddServiceCommands(runner);
    }
    // The script's exit code; its errors are added to `errors`. The trace holds this run's.
    int Run(const std::string& script, std::string* errors = nullptr) {
        app.device().clear_trace();
        std::istringstream in(script);
        int code = runner.run_script(in);
        for (const auto& event : app.Events("error"))
            if (errors) *errors += event.dump() + "\n";
        return code;
    }
    GameApp app;
    platform::HeadlessRunner runner;
};

int RunScriptIn(const fs::path& data, const std::string& script, std::string* errors) {
    return ScriptedApp(data).Run(script, errors);
}

// Runs `tapline replay`; answers its exit code, with what it printed.
int ReplayCommand(std::vector<std::string> args, std::string* out = nullptr,
                  std::string* err = nullptr) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    auto options = ParseGameOptions("replay", args);
    int code = options ? RunReplay(*options) : 2;
    std::string printed = ::testing::internal::GetCapturedStdout();
    std::string complained = ::testing::internal::GetCapturedStderr();
    if (out) *out = printed;
    if (err) *err = complained;
    return code;
}

ReplayData Read(const fs::path& file) {
    auto bytes = platform::read_file(file);
    EXPECT_TRUE(bytes);
    auto replay = DecodeReplay(bytes ? *bytes : "", file.string());
    EXPECT_TRUE(replay) << (replay ? "" : replay.error().message);
    return replay ? *replay : ReplayData{};
}

void Write(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// Decodes every frame, lets `change` alter them, and encodes them again.
template <class Change>
ReplayData Rewrite(const ReplayData& replay, Change change) {
    ReplayFrameReader reader(replay.frames, replay.header.endFrame, "test");
    ReplayFrameWriter writer;
    ReplayFrameInput frame;
    for (long long k = 0; k <= replay.header.endFrame; ++k) {
        EXPECT_TRUE(reader.read(k, frame));
        change(k, frame);
        writer.add(k, frame);
    }
    ReplayData out = replay;
    out.frames = writer.bytes();
    return out;
}

class Replays : public ::testing::Test {
protected:
    fs::path data = tapline::testing::make_temp_folder("replays");
    void TearDown() override { fs::remove_all(data); }
    std::vector<fs::path> Files() const {
        auto files = ReplayStore(data / "replays").Newest();
        std::reverse(files.begin(), files.end());
        return files;
    }
    // One scripted game of a returning player, with taps to miss and hit: its replay.
    fs::path ScriptedGame() {
        std::string errors;
        EXPECT_EQ(RunScriptIn(data, kGames[2].script, &errors), 0) << errors;
        auto files = Files();
        return files.empty() ? fs::path() : files.back();
    }
};

} // namespace

TEST_F(Replays, EveryGamePlayedReplaysToItsOwnResult) {
    for (const Game& game : kGames) {
        SCOPED_TRACE(game.name);
        fs::remove_all(data);
        std::string errors;
        ASSERT_EQ(RunScriptIn(data, game.script, &errors), 0) << errors;
        std::vector<fs::path> files = Files();
        ASSERT_EQ(files.size(), static_cast<std::size_t>(game.replays));
        for (const fs::path& file : files) {
            ReplayData replay = Read(file);
            std::string out, err;
            EXPECT_EQ(ReplayCommand({file.string()}, &out, &err), 0) << file << ": " << err;
            EXPECT_EQ(ordered_json::parse(out), replay.header.result) << file;
        }
    }
}

TEST_F(Replays, TheyRecordWhatTheGameReadAndHowItEnded) {
    std::string errors;
    ASSERT_EQ(RunScriptIn(data, kGames[3].script, &errors), 0) << errors;
    std::vector<fs::path> files = Files();
    ASSERT_EQ(files.size(), 3u);
    ReplayHeader first = Read(files[0]).header, left = Read(files[1]).header,
                 quit = Read(files[2]).header;
    EXPECT_TRUE(first.autoplay);
    EXPECT_EQ(first.end, ReplayEnd::Result);
    EXPECT_EQ(first.record.totalPlayCount, 0);
    EXPECT_EQ(first.record.jewel, 20);
    EXPECT_TRUE(first.record.tutorialCompleteNoteList.empty());
    EXPECT_EQ(first.song, "PebbleParade");
    EXPECT_FALSE(left.autoplay);
    EXPECT_EQ(left.end, ReplayEnd::Left);
    EXPECT_EQ(left.record.totalPlayCount, 1);
    EXPECT_EQ(left.record.jewel, 20 + first.result["resultJewel"].get<int>());
    EXPECT_EQ(left.result["resultFrame"], nullptr);
    EXPECT_EQ(quit.end, ReplayEnd::Quit);
    EXPECT_EQ(quit.record.totalPlayCount, 2);
    EXPECT_EQ(quit.track, 0);
}

TEST_F(Replays, AMovedTouchIsCaughtAtTheFrameItChanged) {
    std::string errors;
    ASSERT_EQ(RunScriptIn(data, kGames[1].script, &errors), 0) << errors;
    ReplayData replay = Read(Files().back());
    // Some tap of the autoplayer (down in one frame, up in the next, nothing in the four after)
    // comes four frames late: its Perfect becomes a Great.
    std::vector<ReplayFrameInput> frames(static_cast<std::size_t>(replay.header.endFrame) + 1);
    ReplayFrameReader reader(replay.frames, replay.header.endFrame, "test");
    for (long long k = 0; k <= replay.header.endFrame; ++k)
        ASSERT_TRUE(reader.read(k, frames[static_cast<std::size_t>(k)]));
    auto quiet = [&](long long k) {
        return frames[static_cast<std::size_t>(k)].input.touches.empty();
    };
    long long tap = -1;
    for (long long k = 1000; k + 6 < replay.header.endFrame && tap < 0; ++k) {
        const auto& down = frames[static_cast<std::size_t>(k)].input.touches;
        if (down.size() == 1 && down[0].phase == platform::TouchPhase::Began && quiet(k - 1) &&
            quiet(k + 2) && quiet(k + 3) && quiet(k + 4) && quiet(k + 5) && quiet(k + 6))
            tap = k;
    }
    ASSERT_GT(tap, 0);
    ReplayData moved = Rewrite(replay, [&](long long k, ReplayFrameInput& frame) {
        if (k >= tap && k < tap + 6)
            frame.input.touches = k < tap + 4
                                      ? std::vector<platform::Touch>{}
                                      : frames[static_cast<std::size_t>(k - 4)].input.touches;
    });
    Write(data / "moved.tlr", EncodeReplay(moved));
    std::string err;
    EXPECT_EQ(ReplayCommand({(data / "moved.tlr").string()}, nullptr, &err), 1);
    EXPECT_NE(err.find("moved.tlr"), std::string::npos) << err;
    EXPECT_NE(err.find("recorded Perfect in frame " + std::to_string(tap) +
                       ", re-played Great in frame " + std::to_string(tap + 4)),
              std::string::npos)
        << err;
}

TEST_F(Replays, BadFilesAndChangedChartsAreRefusedWithExitTwo) {
    fs::path file = ScriptedGame();
    auto bytes = platform::read_file(file);
    ASSERT_TRUE(bytes);
    std::string chartFile = (fs::path(TAPLINE_SOURCE_DIR) / "assets/Data/Note/KettleSteam.json");
    auto chart = platform::read_file(chartFile);
    ASSERT_TRUE(chart);
    Write(data / "changed.json", *chart + " ");
    Write(data / "KettleSteam.json", *chart);
    ReplayData replay = Read(file);
    ReplayData renamed = replay;
    renamed.header.song = "../../etc/passwd";
    Write(data / "renamed.tlr", EncodeReplay(renamed));

    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> extra;
        const char* message;
    };
    std::string otherVersion = *bytes;
    otherVersion[8] = 3;
    // The magic and version as written, then a header nested 100000 deep and no frames.
    auto varint = [](std::size_t n) {
        std::string out;
        for (; n >= 0x80; n >>= 7)
            out += static_cast<char>((n & 0x7F) | 0x80);
        return out + static_cast<char>(n);
    };
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const std::string deepHeader = bytes->substr(0, 9) + varint(deep.size()) + deep + varint(0);
    const Case cases[] = {
        {"cut short", bytes->substr(0, bytes->size() - 9), {}, "cut short"},
        {"cut in its header", bytes->substr(0, 40), {}, "cut short"},
        {"another version", otherVersion, {}, "version 3"},
        {"a header nested deep", deepHeader, {}, "the header is not valid JSON"},
        {"not a replay", "{\"frames\": []}", {}, "is not a replay file"},
        {"a changed chart", *bytes, {"--chart", (data / "changed.json").string()}, "SHA-256"},
        {"a song the catalogue lacks", EncodeReplay(renamed), {}, "not in the song catalogue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(data / "bad.tlr", c.bytes);
        std::vector<std::string> args{(data / "bad.tlr").string()};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        std::string out, err;
        EXPECT_EQ(ReplayCommand(args, &out, &err), 2);
        EXPECT_TRUE(out.empty());
        EXPECT_NE(err.find("bad.tlr"), std::string::npos) << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
    EXPECT_EQ(ReplayCommand({(data / "missing.tlr").string()}), 2);
    // A file to watch is refused before the host opens.
    Write(data / "bad.tlr", bytes->substr(0, 100));
    auto watch = ParseGameOptions("window", {"--watch", (data / "bad.tlr").string()});
    ASSERT_TRUE(watch);
    platform::HeadlessHost host({});
    EXPECT_EQ(RunGame(host, *watch), 2);
    // The right chart, given by hand, plays.
    EXPECT_EQ(ReplayCommand({file.string(), "--chart", (data / "KettleSteam.json").string()}), 0);
}

// Games recorded by a build that wrote version 1 (a revive by video in each: ad answers, pauses,
// the back key, the background): they re-play to the result they hold. They depend on the
// shipped chart of song 1; a changed chart shows as a SHA-256 refusal here.
TEST_F(Replays, FilesOfTheFirstVersionStillReplayExactly) {
    const fs::path folder = fs::path(TAPLINE_SOURCE_DIR) / "tests/cli/replays_v1";
    for (const char* name :
         {"misses_pause_background_revive.tlr", "revive_in_the_last_second.tlr"}) {
        SCOPED_TRACE(name);
        ReplayData replay = Read(folder / name);
        EXPECT_EQ(replay.version, 1);
        EXPECT_EQ(replay.header.result["gameOverCount"], 2);
        std::string out, err;
        EXPECT_EQ(ReplayCommand({(folder / name).string()}, &out, &err), 0) << err;
    }
}

TEST_F(Replays, SimulateTakesTheInputOfAReplayFile) {
    fs::path file = ScriptedGame();
    const std::string chart = (fs::path(TAPLINE_SOURCE_DIR) / "assets/Data/Note/KettleSteam.json");
    ::testing::internal::CaptureStdout();
    auto options =
        ParseGameOptions("simulate", {"--chart", chart, "--track", "0", "--replay", file.string()});
    ASSERT_TRUE(options);
    int code = RunSimulate(*options);
    std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(code, 0);
    // Its own set-up (no jewels) but the same taps: the first judgements agree.
    ordered_json simulated = ordered_json::parse(out);
    ordered_json recorded = Read(file).header.result;
    ASSERT_GE(simulated["judgements"].size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(simulated["judgements"][i], recorded["judgements"][i]);
}

// The result offers to watch the game just played: it plays again from the values it started
// with, to the same result, and afterwards the player's own record is as the game left it.
TEST_F(Replays, TheResultOffersToWatchThePlayJustMade) {
    ScriptedApp scripted(data);
    GameApp& app = scripted.app;
    std::string errors;
    auto run = [&](const std::string& script) { return scripted.Run(script, &errors); };
    auto videosShown = [&] {
        int shown = 0;
        for (const auto& event : app.Events("ad"))
            shown += event.value("format", "") == "rewarded" && event.value("op", "") == "show";
        return shown;
    };
    ASSERT_EQ(run(kGames[2].script + "frames 150\n"), 0) << errors;
    ASSERT_EQ(videosShown(), 1) << "the game played revives by video";
    const auto& played = ReplayModule::Of(app.engine()).LastRecorded();
    ASSERT_TRUE(played);
    const ordered_json before = PlayerDataManager::Instance().StoredRecordJson();
    const std::string watch = "click " + kPopups +
                              "PopupGameResult/ButtonWatch\n"
                              "until scene Game 3000\n"
                              "until popup PopupGameResult 20000\n";
    ReplayModule& replays = ReplayModule::Of(app.engine());
    // Watched once, and once more from the watched result.
    for (int time = 0; time < 2; ++time) {
        ASSERT_EQ(run((time ? "frames 150\n" : "") + watch), 0) << errors;
        ASSERT_EQ(app.Events("judgement").size(), played->header.result["judgements"].size());
        // The revive of the watched game takes the recorded answers; no video is shown.
        EXPECT_EQ(videosShown(), 0);
        ASSERT_TRUE(replays.PlaybackResult());
        EXPECT_EQ(*replays.PlaybackResult(), played->header.result);
        EXPECT_TRUE(replays.Watching());
    }
    EXPECT_EQ(PlayerDataManager::Instance().GetTotalPlayCount(),
              played->header.record.totalPlayCount + 1);
    // The watched result earns nothing that would be lost.
    EXPECT_FALSE(app.engine()
                     .find_object(kPopups + "PopupGameResult/ButtonBonus")
                     ->get_component<platform::Button>()
                     ->interactable());
    ASSERT_EQ(run("frames 150\nclick " + kPopups +
                  "PopupGameResult/ButtonLobby\nuntil scene Lobby 3000\n"),
              0)
        << errors;
    EXPECT_FALSE(replays.Watching());
    EXPECT_EQ(PlayerDataManager::Instance().StoredRecordJson(), before);
    EXPECT_EQ(ReplayStore(data / "replays").Newest().size(), 2u) << "watching writes no replay";
}

// The player's back key in the middle of a watch leaves it for the lobby, with the player's own
// record back.
// Left at its game over, the watched game holds through the fade and takes its popup with it:
// nothing of it opens or acts in the lobby, on the player's own record.
TEST_F(Replays, TheBackKeyEndsAWatch) {
    ScriptedApp scripted(data);
    std::string errors;
    ASSERT_EQ(scripted.Run(kGames[2].script + "frames 150\n", &errors), 0) << errors;
    const ordered_json own = PlayerDataManager::Instance().StoredRecordJson();
    ASSERT_EQ(scripted.Run("click " + kPopups +
                               "PopupGameResult/ButtonWatch\nuntil scene Game 3000\n"
                               "until popup PopupGameOver 3000\n",
                           &errors),
              0)
        << errors;
    ReplayModule& replays = ReplayModule::Of(scripted.app.engine());
    ASSERT_TRUE(replays.Playing());
    EXPECT_EQ(PlayerDataManager::Instance().GetJewel(),
              replays.LastRecorded()->header.record.jewel);
    ASSERT_EQ(scripted.Run("back\nframes 1\n", &errors), 0) << errors;
    EXPECT_TRUE(GameBoardManager::Instance().isBoardPause);
    EXPECT_EQ(PopupManager::Instance().GetCurrentPopup(), nullptr);
    ASSERT_EQ(scripted.Run("until scene Lobby 3000\n", &errors), 0) << errors;
    EXPECT_FALSE(replays.Watching());
    EXPECT_EQ(PopupManager::Instance().GetCurrentPopup(), nullptr);
    EXPECT_EQ(PlayerDataManager::Instance().StoredRecordJson(), own);
}

TEST_F(Replays, AReplayFileIsWatchedOnceTheApplicationIsUp) {
    std::string errors;
    ASSERT_EQ(RunScriptIn(data, kGames[0].script, &errors), 0) << errors;
    ReplayData replay = Read(Files().back());
    GameApp app;
    platform::HeadlessRunner runner(app.engine(), app.device(), {});
    AddGameCommands(runner);
    std::unique_ptr<SongData> standIn;
    ASSERT_TRUE(app.RunUntilScene("Title", 100));
    auto song = FindReplaySong(replay.header, std::nullopt, standIn, "watched.tlr");
    ASSERT_TRUE(song) << song.error().message;
    app.engine()
        .create_persistent_object("ReplayWatch")
        .add_component<ReplayWatchStarter>()
        .Watch(replay, **song);
    std::istringstream script("until scene Lobby\nuntil scene Game 3000\n"
                              "until popup PopupGameResult 20000\n");
    ASSERT_EQ(runner.run_script(script), 0);
    ReplayModule& replays = ReplayModule::Of(app.engine());
    ASSERT_TRUE(replays.PlaybackResult());
    EXPECT_EQ(*replays.PlaybackResult(), replay.header.result);
    EXPECT_TRUE(replays.Watching());
    EXPECT_TRUE(ReplayStore(app.test().data_folder() / "replays").Newest().empty());
}

// Touches land on buttons by where they are on the screen the game was played on: a finger on
// the pause menu's resume button of a wide screen, where no button is on a tall one, replays on
// that screen.
TEST_F(Replays, AFingerOnAButtonReplaysOnTheScreenItWasPlayedOn) {
    {
        ScriptedApp scripted(data, {1600, 1280});
        GameApp& app = scripted.app;
        auto run = [&](const std::string& script) { return scripted.Run(script); };
        ASSERT_EQ(
            run(kWarmUp + "play 1 0\nseconds 7\nback\nuntil popup PopupGameMenu 50\nframes 40\n"),
            0);
        auto* resume = app.engine().find_object(kPopups + "PopupGameMenu/ButtonResume");
        ASSERT_TRUE(resume);
        platform::Vec2 at = platform::rect_transform(*resume).screen_center();
        ASSERT_EQ(run("tap " + std::to_string(at.x) + " " + std::to_string(at.y) +
                      "\nuntil popup PopupResumeCount 5\nseconds 6\nquit\n"),
                  0);
    } // one application at a time: the managers are the process's
    std::vector<fs::path> files = Files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(Read(files[1]).header.screen, (platform::ScreenSize{1600, 1280}));
    std::string err;
    EXPECT_EQ(ReplayCommand({files[1].string()}, nullptr, &err), 0) << err;
}
