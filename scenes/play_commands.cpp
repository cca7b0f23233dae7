/*
 * Lets a script play a song without a person at the screen. The play command loads the chart, asks
 * for the music, waits for the game scene and then presses the button of the chosen track with a
 * made-up touch. The autoplay command adds or removes a persistent Autoplayer whose touches go
 * into the same input queue. Each command stops at its first failed step and returns that error,
 * and frames advance only while play waits or presses.
 */
#include "scenes/play_commands.h"

#include "app/scene_control_manager.h"
#include "audio/sound_manager.h"
#include "gameplay/autoplayer.h"
#include "gameplay/game_manager.h"
#include "gameplay/screen/difficulty_button.h"
#include "popups/popup_manager.h"
#include "songs/game_data_manager.h"

using platform::Error;
using platform::ScriptRunner;
using platform::Status;

namespace {

constexpr float kGameSceneWait = 1.0f;
// Enough for a download of the song's music and the scene change behind the fade.
constexpr long long kMaxPlayFrames = 6000;

// The scene's name alone is not enough: the fade may still be running or the GameManager not yet
// awake, and a press would then come too early. Each HasInstance test stands before the Instance
// call it guards.
bool GameSceneShown(platform::Engine& engine) {
    return engine.active_scene() && engine.active_scene()->name() == "Game" &&
           !engine.scene_change_pending() && SceneControlManager::HasInstance() &&
           !SceneControlManager::Instance().loadSceneCoroutine.running() &&
           GameManager::HasInstance() && GameManager::Instance().awoken();
}

// Call only once the game scene is shown, since it uses the GameManager unchecked. Hidden buttons
// are skipped even when their track matches, because a press on one could not start the game. Null
// means that no visible button has this track.
DifficultyButton* FindButton(int track) {
    platform::Object* row = GameManager::Instance().difficultyButtonParent.get();
    if (!row) return nullptr;
    for (std::size_t i = 0; i < row->child_count(); ++i)
        if (auto* button = row->child(i).get_component<DifficultyButton>();
            button && button->object().active_in_hierarchy() && button->trackIndex == track)
            return button;
    return nullptr;
}

Status Autoplay(const ScriptRunner::Arguments& args, ScriptRunner& runner) {
    if (args.size() != 1 || (args[0] != "on" && args[0] != "off"))
        return Error{"usage: autoplay on|off"};
    platform::Engine& engine = runner.engine();
    // Nothing is remembered between commands; the Autoplayer is looked up among the persistent
    // roots, where it is created and where it outlives scene changes.
    Autoplayer* playing = nullptr;
    for (const auto& root : engine.persistent_scene().roots())
        if (auto* found = root->get_component<Autoplayer>()) playing = found;
    if (args[0] == "off") {
        if (playing) playing->object().destroy();
        return platform::Ok{};
    }
    // A second "on" changes nothing; another Autoplayer would add its own touches to those of the
    // first.
    if (playing) return platform::Ok{};
    platform::Object& holder = engine.create_persistent_object("Autoplayer");
    holder.set_hidden(true);
    // The touches it plans at the end of a frame go into the next frame's list.
    holder.add_component<Autoplayer>().addTouch = [&runner](const platform::Touch& touch) {
        // The runner is captured by reference, so it has to outlive the Autoplayer.
        runner.input_ahead(0).touches.push_back(touch);
    };
    return platform::Ok{};
}

Status Play(const ScriptRunner::Arguments& args, ScriptRunner& runner) {
    if (args.size() != 2) return Error{"usage: play SONG_ID TRACK"};
    auto id = ScriptRunner::parse_count(args[0], "SONG_ID");
    if (!id) return id.error();
    auto track = ScriptRunner::parse_count(args[1], "TRACK");
    if (!track) return track.error();
    SongData* song = GameDataManager::Instance().GetSong(static_cast<int>(*id));
    if (!song) return Error{"no song has the id " + args[0]};
    // The chart is loaded first, because the track count checked next comes from it.
    if (auto chart = song->SetSongInfo(); !chart)
        return Error{"song " + args[0] + ": " + chart.error().message};
    // Tracks count from 0: a song with 3 tracks accepts 0, 1 and 2, and refuses 3.
    if (*track >= static_cast<long long>(song->trackData->tracks.size()))
        return Error{"song " + args[0] + " has " + std::to_string(song->trackData->tracks.size()) +
                     " track(s); there is no track " + args[1]};

    // As the lobby's play button does once the song is open: the music first, then the game.
    song->SetAudioClip([song](AudioClipRef) {
        // If the song is refused here, no scene change starts, and the wait below ends with a
        // warning or at the frame limit.
        if (!GameManager::SetSongData(song)) return;
        SoundManager& sound = SoundManager::Instance();
        sound.RemoveMusic();
        sound.PlaySFX("sfx_play_button");
        SceneControlManager::Instance().LoadSceneAsync(SceneType::Game, LoadingType::Fade_Default,
                                                       kGameSceneWait);
    });
    platform::Engine& engine = runner.engine();
    // A failed download tells the player with a warning and goes no further.
    auto warned = [] {
        return PopupManager::HasInstance() &&
               PopupManager::Instance().GetCurrentPopupType() == PopupType::PopupWarning;
    };
    if (auto shown = runner.run_until([&] { return GameSceneShown(engine) || warned(); },
                                      kMaxPlayFrames, "the game scene of song " + args[0]);
        !shown)
        return shown;
    // The wait ends for either reason, so the scene is tested again to tell them apart. A shown
    // game scene counts as success even if a warning is up too.
    if (!GameSceneShown(engine))
        return Error{"song " + args[0] + " cannot be played: a warning is shown"};

    DifficultyButton* button = FindButton(static_cast<int>(*track));
    platform::Camera* camera = GameManager::Instance().gameCamera.get();
    if (!button || !camera) return Error{"the game scene offers no button for track " + args[1]};
    // A finger presses the button and lifts in the next frame, where the release starts the game.
    platform::Vec2 at = camera->world_to_screen(button->object().position()).xy();
    // Both touches use finger 0 at the same point, one for each of the next two frames. Both
    // frames must run before isPlayingGame is tested, as the game starts on the release.
    runner.input_ahead(0).touches.push_back({0, platform::TouchPhase::Began, at, {}});
    runner.input_ahead(1).touches.push_back({0, platform::TouchPhase::Ended, at, {}});
    if (auto ran = runner.run_frames(2); !ran) return ran;
    if (!GameManager::Instance().isPlayingGame)
        return Error{"pressing the button of track " + args[1] + " did not start the game"};
    return platform::Ok{};
}

} // namespace

void AddPlayCommands(ScriptRunner& runner) {
    runner.add_command("autoplay", Autoplay);
    runner.add_command("play", Play);
}
