/*
 * Plays many games in a row in one headless process with seeded random script lines, gathering
 * figures and broken rules in one SoakReport. RunSoak starts the game and hands control to Soak,
 * whose loop gives SoakPlayer one turn at a time; a turn looks at what is on screen and runs
 * script lines to answer it. Results and saves come back through the device's trace callback,
 * which counts games and checks the stored record. After a turn the loop takes a sample for each
 * game newly counted, and RunSoakCommand turns the finished report into output and an exit code.
 */
#include "cli/soak.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <random>
#include <set>

#include "app/scene_control_manager.h"
#include "gameplay/game_manager.h"
#include "platform/headless/headless_runner.h"
#include "platform/host/headless_host.h"
#include "platform/local/ad_panel.h"
#include "platform/resources.h"
#include "platform/ui/controls.h"
#include "platform/ui/pointer.h"
#include "player/player_data_manager.h"
#include "popups/popup_manager.h"
#include "scenes/run_game.h"
#include "songs/game_data_manager.h"

namespace {

using platform::Engine;
using platform::HeadlessRunner;
using platform::Object;

// Ends the run and the checking of saves once this many problems are listed. The list can end up
// longer, since one save may add several.
constexpr int kMaxProblems = 20;
// A game that has not reached its result after this many frames is finished by the autoplayer.
constexpr long long kFramesBeforeHelp = 8000;
// Counted from the last result, like the limit above, and must stay the larger: the 32000 frames
// between them give Help, at 200 frames or more a call, about 160 tries at most.
constexpr long long kFramesBeforeStuck = 40000;

// Small blocks in the arenas and large ones mapped on their own (decoded music, for one).
std::size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The rules a stored record keeps, whatever was played.
void CheckRecordRules(UserData record, int previousPlays, std::vector<std::string>& out) {
    auto problem = [&](const std::string& what) { out.push_back("record: " + what); };
    if (record.jewel < 0) problem("jewel balance " + std::to_string(record.jewel));
    if (record.totalPlayCount < previousPlays)
        problem("totalPlayCount fell from " + std::to_string(previousPlays) + " to " +
                std::to_string(record.totalPlayCount));
    // insert gives false in second when the kind is already in the set, so a kind listed three
    // times is reported twice.
    std::set<NoteType> taught;
    for (NoteType kind : record.tutorialCompleteNoteList)
        if (!taught.insert(kind).second) problem("a taught note kind twice");
    const auto& songs = record.SongUserData(0);
    for (std::size_t id = 0; id < songs.size(); ++id) {
        const SongUserData& song = songs[id];
        const std::string where = "song " + std::to_string(id) + ": ";
        if (song.bestScore < 0 || song.clearCount < 0 || song.unlockPoint < 0)
            problem(where + "a negative score, clear count or unlock point");
        if (song.bestRankList.size() > 4) problem(where + "ranks for more than four tracks");
        for (GameRank rank : song.bestRankList)
            if (rank < GameRank::F || rank > GameRank::S) problem(where + "a rank out of range");
    }
}

// Chooses script lines from what the screen shows. Every random choice comes from the one seeded
// generator, so an added, removed or moved draw changes everything a given seed plays after it.
class SoakPlayer {
public:
    SoakPlayer(HeadlessRunner& runner, std::uint32_t seed, SoakReport& report)
        : m_runner(runner), m_engine(runner.engine()), m_random(seed), m_report(report) {}

    // The order is ad, popup, scene, and the first that applies takes the whole turn, so a scene's
    // buttons are not tried while a popup is open.
    void Turn() {
        if (AdShown()) {
            Run(Chance(0.4) ? std::string("click ") + platform::AdPanel::kName + "/ButtonClose"
                            : Frames(5, 30));
            return;
        }
        Rarely();
        if (Popup* popup = PopupManager::Instance().GetCurrentPopup()) {
            // A note's lesson ends only by its gesture.
            if (popup->type == PopupType::PopupNoteTutorial) {
                Chance(0.8) ? Gesture() : Run(Frames(1, 20));
                return;
            }
            // One roll serves the three branches, so their shares are the gaps between the limits:
            // 65% a click inside the popup, 10% the back key, 25% waiting.
            const double roll = Uniform();
            if (roll < 0.65) {
                ClickUnder(&popup->object());
            } else if (roll < 0.75) {
                Run("back");
                Run("frames 1");
            } else {
                Run(Frames(1, 40));
            }
            return;
        }
        const std::string scene = m_engine.active_scene()->name();
        // While a scene is loading or about to change, a turn only passes frames, so that no click
        // is aimed at objects about to go.
        if (SceneControlManager::Instance().loadSceneCoroutine.running() ||
            m_engine.scene_change_pending()) {
            Run(Frames(5, 20));
        } else if (scene == "Lobby") {
            InLobby();
        } else if (scene == "Game") {
            InGame();
        } else if (scene == "SyncRhythm") {
            Chance(0.5) ? ClickUnder(nullptr) : Run(Frames(10, 60));
        } else {
            Run(Frames(10, 30));
        }
    }

    // Lets the autoplayer finish the game, as a player who finally gets it would.
    void Help() {
        // Repeated on every call, because Play below draws its own setting and turns the
        // autoplayer off about seven times in ten; the next call switches it on again.
        Run("autoplay on");
        if (AdShown()) Run(std::string("click ") + platform::AdPanel::kName + "/ButtonClose");
        if (Popup* popup = PopupManager::Instance().GetCurrentPopup();
            popup && popup->type != PopupType::PopupNoteTutorial)
            ClickUnder(&popup->object());
        if (m_engine.active_scene()->name() == "Lobby") Play();
        // The scene is read anew, since Play may have left the Lobby within this call.
        if (m_engine.active_scene()->name() == "Game" && !GameManager::Instance().isPlayingGame)
            Run("click DifficultyButtons/DifficultyButton");
        Run("frames 200");
    }

private:
    void InLobby() {
        const double roll = Uniform();
        if (roll < 0.7) {
            Play();
        } else if (roll < 0.85) {
            ClickUnder(nullptr);
        } else if (roll < 0.9) {
            const auto& songs = GameDataManager::Instance().songDataList;
            Run("scroll-song " + std::to_string(Between(0, static_cast<int>(songs.size()) - 1)));
        } else {
            Run(Frames(1, 30));
        }
    }

    void Play() {
        const auto& songs = GameDataManager::Instance().songDataList;
        if (songs.empty()) return;
        const int id = Between(0, static_cast<int>(songs.size()) - 1);
        SongData& song = *songs[static_cast<std::size_t>(id)];
        // The track count below needs trackData, so SetSongInfo is called where it is missing; if
        // that fails, the song is passed over and no line is run.
        if (!song.trackData && !song.SetSongInfo()) return;
        const int tracks = static_cast<int>(song.trackData->tracks.size());
        Run("autoplay " + std::string(Chance(0.3) ? "on" : "off"));
        Run("play " + std::to_string(id) + " " + std::to_string(Between(0, tracks - 1)));
    }

    void InGame() {
        if (!GameManager::Instance().isPlayingGame) {
            Chance(0.7) ? ClickUnder(nullptr) : Run(Frames(1, 20));
            return;
        }
        // Shares of the roll: 55% a gesture, 20% waiting, 5% the back key, 5% a click, 10%
        // switching the autoplayer, 5% a hitch.
        const double roll = Uniform();
        if (roll < 0.55) {
            Gesture();
        } else if (roll < 0.75) {
            Run(Frames(1, 40));
        } else if (roll < 0.8) {
            Run("back");
            Run("frames 1");
        } else if (roll < 0.85) {
            ClickUnder(nullptr);
        } else if (roll < 0.95) {
            Run(std::string("autoplay ") + (Chance(0.5) ? "on" : "off"));
            Run(Frames(20, 200));
        } else {
            // A hitch: a few long frames.
            Run("set-time-step " + std::to_string(Between(3, 30) / 100.0));
            Run(Frames(1, 5));
            Run("set-time-step 0.02");
        }
    }

    // A finger on the board: a tap, a hold, a slide, or two fingers spreading.
    void Gesture() {
        // These ranges lie within the 720 by 1280 screen RunSoak sets up. If that size changes,
        // they and the 720 limits in the spread must follow.
        const int x = Between(0, 720), y = Between(100, 900);
        const std::string at = std::to_string(x) + " " + std::to_string(y);
        switch (Between(0, 3)) {
        case 0:
            Run("tap " + at);
            break;
        case 1:
            Run("touch 0 began " + at);
            Run("frames 1");
            // One line and one frame at a time, so the finger is reported in every frame of the
            // hold: a draw of 30 adds 30 stationary frames before the end.
            for (int i = Between(1, 60); i > 0; --i) {
                Run("touch 0 stationary " + at);
                Run("frames 1");
            }
            Run("touch 0 ended " + at);
            Run("frames 1");
            break;
        case 2: {
            const int dx = Between(-80, 80);
            Run("touch 0 began " + at);
            Run("frames 1");
            // A moved line carries the new position, then the travel: x 300 with dx -40 gives 260
            // and -40.
            Run("touch 0 moved " + std::to_string(x + dx) + " " + std::to_string(y) + " " +
                std::to_string(dx) + " 0");
            Run("frames 1");
            Run("touch 0 ended " + std::to_string(x + dx) + " " + std::to_string(y));
            Run("frames 1");
            break;
        }
        default: {
            const std::string left = std::to_string(std::max(0, x - 60)) + " " + std::to_string(y);
            const std::string right =
                std::to_string(std::min(720, x + 60)) + " " + std::to_string(y);
            // Both fingers go down before a frame passes, so they begin in the same one. With x
            // 360 they start at 300 and 420 and move to 240 and 480, 60 each way.
            Run("touch 0 began " + left);
            Run("touch 1 began " + right);
            Run("frames 1");
            Run("touch 0 moved " + std::to_string(std::max(0, x - 120)) + " " + std::to_string(y) +
                " -60 0");
            Run("touch 1 moved " + std::to_string(std::min(720, x + 120)) + " " +
                std::to_string(y) + " 60 0");
            Run("frames 1");
            Run("touch 0 ended " + left);
            Run("touch 1 ended " + right);
            Run("frames 1");
            break;
        }
        }
    }

    // Now and then, whatever the screen: the ad network's answers, a push gift, a trip to the
    // background.
    void Rarely() {
        // About three turns in a hundred get past this; Turn then still goes on to its usual
        // action.
        if (!Chance(0.03)) return;
        switch (Between(0, 4)) {
        case 0:
            // The second draw is made only when the first fails: 60% reward, then half of the
            // remaining 40% each for close and fail, 20% apiece.
            Run(std::string("ad rewarded ") + (Chance(0.6)   ? "reward"
                                               : Chance(0.5) ? "close"
                                                             : "fail"));
            break;
        case 1:
            Run(std::string("ad interstitial ") + (Chance(0.7) ? "loaded" : "fail"));
            break;
        case 2:
            Run("push {\"GainJewel\": " + std::to_string(Between(1, 100)) + "}");
            break;
        // Takes draws 3 and 4, so this trip is twice as likely as each case above. Foreground must
        // follow, or later turns would play to an application left in the background.
        default:
            Run("background");
            Run(Frames(1, 10));
            Run("foreground");
            break;
        }
    }

    // Clicks one of the buttons and toggles below `root` (everywhere when null), as a pointer.
    void ClickUnder(Object* root) {
        m_paths.clear();
        if (root) {
            Collect(*root);
        } else {
            m_engine.for_each_loaded_scene([&](const platform::Scene& scene) {
                for (const auto& top : scene.roots())
                    Collect(*top);
            });
        }
        // With nothing to press, the click becomes a short wait, so that time still moves on.
        if (m_paths.empty()) {
            Run(Frames(1, 10));
            return;
        }
        Run("click " +
            m_paths[static_cast<std::size_t>(Between(0, static_cast<int>(m_paths.size()) - 1))]);
    }
    // Whatever takes a press: buttons, toggles, the game's world buttons, the back block.
    void Collect(Object& object) {
        if (!object.active_in_hierarchy()) return;
        for (const auto& component : object.components()) {
            platform::Component* c = component.get();
            if (!c->is_active_and_enabled()) continue;
            // A control that is switched off is skipped, but the loop goes on: another component
            // of the same object may still take the press.
            if (auto* control = dynamic_cast<platform::Selectable*>(c);
                control && !control->is_interactable())
                continue;
            if (!dynamic_cast<platform::PointerClickHandler*>(c) &&
                !dynamic_cast<platform::PointerDownHandler*>(c))
                continue;
            std::string path = object.path();
            // Quitting would end the run.
            if (path.find("ButtonQuit") == std::string::npos) m_paths.push_back(path);
            // One entry for an object, however many of its components take presses, so none is
            // favoured in the draw. Its children are still walked below.
            break;
        }
        for (std::size_t i = 0; i < object.child_count(); ++i)
            Collect(object.child(i));
    }

    bool AdShown() const {
        Object* panel = m_engine.find_object(platform::AdPanel::kName);
        return panel && panel->active_self();
    }

    void Run(const std::string& line) {
        ++m_report.commands;
        if (!m_runner.run_line(line)) ++m_report.refused;
    }
    std::string Frames(int low, int high) { return "frames " + std::to_string(Between(low, high)); }
    // Both ends are included, and low must not exceed high, as the distribution requires.
    int Between(int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(m_random);
    }
    double Uniform() { return std::uniform_real_distribution<double>(0, 1)(m_random); }
    bool Chance(double p) { return Uniform() < p; }

    HeadlessRunner& m_runner;
    Engine& m_engine;
    std::mt19937 m_random;
    SoakReport& m_report;
    std::vector<std::string> m_paths;
};

// Takes a game number counted from 1: game 10 reads samples[9], and a number past the end gives
// the last sample. Zero would wrap around in the subtraction, so the caller keeps it out.
nlohmann::ordered_json SampleAt(const std::vector<SoakSample>& samples, std::size_t game) {
    if (samples.empty()) return nullptr;
    const SoakSample& s = samples[std::min(game, samples.size()) - 1];
    return {{"game", s.game}, {"liveObjects", s.liveObjects}, {"heapBytes", s.heapBytes}};
}

} // namespace

nlohmann::ordered_json SoakReport::Summary() const {
    nlohmann::ordered_json after = nlohmann::ordered_json::array();
    // Points beyond the run are left out: 37 samples give games 1, 10 and 37. A run of exactly 1,
    // 10 or 100 lists its last game twice.
    for (std::size_t game : {std::size_t{1}, std::size_t{10}, std::size_t{100}, samples.size()})
        if (game >= 1 && game <= samples.size()) after.push_back(SampleAt(samples, game));
    // The most of each in every quarter of the run: flat when the later quarters do not rise.
    nlohmann::ordered_json quarters = nlohmann::ordered_json::array();
    // Whole-number bounds leave no gap or overlap when the length does not divide by four: 10
    // samples split at 0, 2, 5, 7 and 10. With fewer than four a quarter would be empty, so none
    // is listed.
    for (std::size_t q = 0; q < 4 && samples.size() >= 4; ++q) {
        std::size_t live = 0, heap = 0;
        for (std::size_t i = q * samples.size() / 4; i < (q + 1) * samples.size() / 4; ++i) {
            live = std::max(live, samples[i].liveObjects);
            heap = std::max(heap, samples[i].heapBytes);
        }
        quarters.push_back({{"mostLiveObjects", live}, {"mostHeapBytes", heap}});
    }
    return {{"games", games},
            {"frames", frames},
            {"commands", commands},
            {"refused", refused},
            {"savesChecked", savesChecked},
            {"after", after},
            {"quarters", quarters},
            {"problems", problems}};
}

namespace {

void Soak(const SoakOptions& options, platform::HeadlessHost& host, SoakReport& report) {
    Engine& engine = host.engine();
    platform::HeadlessDevice& deviceRef = host.device();
    // totalPlayCount at the last save that could be read, which the next save must not fall below.
    int plays = 0;
    const std::filesystem::path store = engine.preferences().file();
    deviceRef.on_trace = [&](const platform::HeadlessDevice::TraceLine& line) {
        if (line.event == "popup_open" && line.fields["type"] == "PopupGameResult") ++report.games;
        if (line.event != "save" || report.problems.size() >= kMaxProblems) return;
        // What was just written must read back as the record in memory.
        ++report.savesChecked;
        // While a replay is watched the game runs on its copy; the player's own is what is saved.
        const UserData& record = PlayerDataManager::Instance().PlayersRecord();
        const std::string where = "frame " + std::to_string(line.frame) + ": ";
        auto text = platform::read_file(store);
        auto json = text ? platform::parse_json(*text, store.string())
                         : platform::Result<nlohmann::ordered_json>(text.error());
        // The record is text inside the JSON, so it is parsed a second time below. An unreadable
        // file and broken JSON both end here too.
        if (!json || !json->contains("UserData") || !(*json)["UserData"].is_string()) {
            report.problems.push_back(where + "the store does not hold the record");
            return;
        }
        auto stored = user_data_from_text((*json)["UserData"].get<std::string>(), store.string());
        if (!stored) {
            report.problems.push_back(where + stored.error().message);
            return;
        }
        // Read back, a record is no longer the first run's: that flag aside, nothing may differ.
        UserData expected = record;
        expected.isFirstPlay = stored->isFirstPlay;
        if (!(*stored == expected))
            report.problems.push_back(where + "the stored record differs from the one in memory");
        std::vector<std::string> broken;
        // Must run before plays takes the new count, or that count would be compared with itself
        // and a fall would pass.
        CheckRecordRules(*stored, plays, broken);
        for (const std::string& problem : broken)
            report.problems.push_back(where + problem);
        plays = stored->totalPlayCount;
    };

    HeadlessRunner runner(engine, deviceRef, {});
    AddGameScriptCommands(runner);
    SoakPlayer player(runner, options.seed, report);
    (void)runner.run_line("until scene Lobby");

    // Reserved, so that the samples themselves do not show as growth of the heap.
    report.samples.reserve(static_cast<std::size_t>(options.games) + 1);
    int sampled = 0;
    long long lastResultFrame = 0;
    while (report.games < options.games && report.problems.size() < kMaxProblems) {
        if (engine.quit_done()) {
            report.problems.push_back("the application quit");
            break;
        }
        const auto frame = static_cast<long long>(engine.time().frame_count());
        if (frame - lastResultFrame > kFramesBeforeStuck) {
            const Popup* popup = PopupManager::Instance().GetCurrentPopup();
            report.problems.push_back(
                "no result for " + std::to_string(kFramesBeforeStuck) + " frames after game " +
                std::to_string(report.games) + " (scene " + engine.active_scene()->name() +
                ", popup " + (popup ? PopupTypeName(popup->type) : std::string("none")) + ")");
            break;
        }
        if (frame - lastResultFrame > kFramesBeforeHelp) {
            player.Help();
        } else {
            player.Turn();
        }
        // One turn can bring more than one result: going from 4 to 6 adds samples 5 and 6 with the
        // same frame. Taking that frame after the turn restarts both limits from here.
        while (sampled < report.games) {
            ++sampled;
            lastResultFrame = static_cast<long long>(engine.time().frame_count());
            report.samples.push_back(
                {sampled, lastResultFrame, engine.live_object_count(), HeapInUse()});
        }
    }
    report.frames = static_cast<long long>(engine.time().frame_count());
    // The callback refers to locals of this function, while the device lives on in the host; left
    // in place, a later trace line would use them after they are gone.
    deviceRef.on_trace = nullptr;
}

} // namespace

SoakReport RunSoak(const SoakOptions& options, const GameOptions& game) {
    SoakReport report;
    platform::HeadlessHost::Options hostOptions;
    hostOptions.screen = {720, 1280};
    hostOptions.language = ChooseLanguage(game);
    platform::HeadlessHost host(hostOptions);
    // Findings travel in report and the lambda answers 0, so a nonzero code comes from RunGame
    // itself.
    const int code = RunGame(host, game, [&](Engine&) {
        Soak(options, host, report);
        return 0;
    });
    if (code != 0) report.problems.push_back("the application did not start");
    return report;
}

int RunSoakCommand(const GameOptions& game) {
    SoakOptions options;
    options.seed = game.seed;
    options.games = game.games;
    const auto began = std::chrono::steady_clock::now();
    SoakReport report = RunSoak(options, game);
    nlohmann::ordered_json summary = report.Summary();
    // Covers starting and closing the host as well as play. Added here, outside Summary, because
    // the report does not hold the time.
    summary["wallSeconds"] =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::cout << summary.dump() << '\n';
    return report.problems.empty() ? 0 : 1;
}
