/*
 * Records a running game as one input record per frame, or feeds such a recording back in place of
 * live input, working as the engine's frame input hook. A recorded frame stays pending until the
 * next one arrives, because ad answers and the pause become known while it runs; Finish writes the
 * last frame and builds the result. Play takes a Playback through its stages: the old game scene
 * goes, the player's record is set aside for the replay's values, and FeedPlayback supplies
 * recorded frames until the game ends. Play refuses during a recording, and GameStarted records
 * nothing while a replay plays.
 */
#include "gameplay/replay/replay_module.h"

#include <algorithm>
#include <array>
#include <iostream>

#include "app/scene_control_manager.h"
#include "audio/sound_manager.h"
#include "gameplay/autoplayer.h"
#include "gameplay/game_manager.h"
#include "gameplay/replay/game_result.h"
#include "gameplay/replay/replay_store.h"
#include "platform/ui/event_system.h"
#include "player/player_data_manager.h"
#include "popups/popup_manager.h"
#include "songs/song_data.h"

using nlohmann::ordered_json;
using platform::ApplicationEvent;
using platform::Error;

namespace {

// A generous guess of a game's size, reserved at its start so that recording allocates nothing
// while it plays: the chart's length plus the result's wait, a dozen bytes a frame.
constexpr double kReserveSeconds = 30;
constexpr std::size_t kBytesPerFrame = 12;
constexpr std::size_t kTouchesReserved = 16;

bool HasQuit(const std::vector<ApplicationEvent>& events) {
    return std::find(events.begin(), events.end(), ApplicationEvent::Quit) != events.end();
}

// Gives a frame's vectors room up front so that assigning into them during play reuses the
// storage. A frame with more than 16 touches still works, but allocates.
void Reserve(ReplayFrameInput& frame) {
    frame.input.touches.reserve(kTouchesReserved);
    frame.events.reserve(4);
    frame.clicks.reserve(4);
    frame.adAnswers.reserve(4);
}

// Presses the difficulty button of the replay's track from the per-frame phase of frame 0, as
// the button itself does.
class ReplayStarter : public platform::Component {
public:
    int track = 0;

protected:
    void update() override {
        if (m_pressed) return;
        m_pressed = true;
        GameManager::Instance().GameStart(track);
    }

private:
    // update runs again in later frames, so this keeps GameStart to one call.
    bool m_pressed = false;
};

} // namespace

// The game is held by a handle and not owned: it can go away without GameEnded or GameLeft, so
// Finish and frame_input test the handle before they use it.
struct ReplayModule::Recording {
    platform::Handle<GameManager> game;
    ReplayHeader header;
    ReplayFrameWriter writer;
    ReplayFrameInput pending; // the input of frame pendingFrame, until the frame has run
    long long pendingFrame = -1;
};

// One replay being played. The stages run PendingHide (the old game scene is still up), Waiting
// (for the new game scene), Playing, Done; PendingHide is skipped when Play is not called from a
// game scene.
struct ReplayModule::Playback {
    enum class Stage { PendingHide, Waiting, Playing, Done };

    // The reader keeps a view into data.frames, so data must be declared before reader and the
    // object must not move once built; the module holds it by unique_ptr. Reading frame 0 here
    // lets NextTimeStep give its step before the game has started.
    Playback(ReplayData replayData, SongData& songData, Mode playMode)
        : data(std::move(replayData)), song(&songData), mode(playMode),
          reader(data.frames, data.header.endFrame, "replay of " + data.header.song, data.version) {
        Reserve(current);
        Reserve(next);
        (void)reader.read(0, next); // checked when the file was read
    }

    ReplayData data;
    SongData* song;
    Mode mode;
    ReplayFrameReader reader;
    Stage stage = Stage::Waiting;
    // True while the player's own record is set aside and the replay's values stand in its place.
    // It outlasts the Playing stage: the result screen still shows under the replay's values until
    // the scene is left.
    bool sandbox = false;
    // The game that was up when Play was called, so that GameReady does not take it for the new
    // one.
    platform::Handle<GameManager> oldGame;
    std::uint64_t startFrame = 0;
    // The frame being run and the one after it, read one ahead because the engine needs a frame's
    // time step before that frame's input is fed.
    ReplayFrameInput current, next;
    // Marks which of current.adAnswers answer_now has already given out; cleared for every frame
    // fed.
    std::array<bool, 16> answerTaken{};
    std::optional<ordered_json> result;
};

// The hook is set for the module's whole life, not just during a game: GameStarted needs the input
// of the frame it is called in, which m_current has kept by then.
ReplayModule::ReplayModule(platform::Engine& engine)
    : m_engine(engine), m_folder(engine.config().data_folder / "replays") {
    Reserve(m_current);
    m_clicks.reserve(4);
    m_nextAnswers.reserve(4);
    m_engine.set_frame_input_hook(this);
}

ReplayModule::~ReplayModule() {
    // A game still being recorded when the engine goes away was cut short: nothing is written.
    if (m_engine.frame_input_hook() == this) m_engine.set_frame_input_hook(nullptr);
}

// Counts from the game's start as its playLog does, and gives 0 when there is no game manager.
long long ReplayModule::FrameNow() const {
    if (!GameManager::HasInstance()) return 0;
    return GameManager::Instance().playLog.FrameOf(m_engine.time().frame_count());
}

// --- recording -----------------------------------------------------------------------------

void ReplayModule::GameStarted(GameManager& game, int track) {
    // The game that ReplayStarter begins is itself a replay and is not recorded again.
    if (m_playback && m_playback->stage == Playback::Stage::Playing) return;
    // A recording still open from an earlier game is dropped here without being saved.
    m_recording.reset();
    SongData* song = GameManager::GetSongData();
    // A song that did not come from a chart file has nothing to check a replay against.
    if (!m_recordGames || !song || song->chartSha256.empty()) return;

    auto recording = std::make_unique<Recording>();
    recording->game = &game;
    ReplayHeader& header = recording->header;
    header.song = song->name;
    header.screen = m_engine.device().screen_size();
    header.track = track;
    header.chartSha256 = song->chartSha256;
    header.autoplay = m_engine.find_component<Autoplayer>() != nullptr;
    PlayerDataManager& player = PlayerDataManager::Instance();
    header.record.soundDelay = player.GetSoundDelay();
    header.record.jewel = player.GetJewel();
    header.record.tutorialCompleteNoteList = player.userData.tutorialCompleteNoteList;
    header.record.totalPlayCount = player.GetTotalPlayCount();
    header.record.sessionPlayCount = player.GetSessionPlayCount();
    header.record.isShowedRateUsPopup = player.GetShowedRateUsPopup();
    const SongUserData& songRecord = player.GetSongUserData(song->id);
    header.record.clearCount = songRecord.clearCount;
    header.record.bestScore = songRecord.bestScore;

    // The room needed is estimated from the end of the last note. With a last note at 100 s and no
    // duration, 130 s at 50 frames a second is 6500 frames, so 78000 bytes are reserved.
    double seconds = kReserveSeconds;
    if (const tapline::SongNoteTrack* played = game.CurrentTrack();
        played && !played->notes.empty())
        seconds += played->notes.back().time + played->notes.back().duration;
    recording->writer.reserve(static_cast<std::size_t>(seconds * 50) * kBytesPerFrame);
    Reserve(recording->pending);
    // Frame 0 is this frame: its input has already been seen; the screen is the header's.
    recording->pending = m_current;
    recording->pending.screen.reset();
    recording->pendingFrame = 0;
    m_recording = std::move(recording);
}

// Covers an autoplayer switched on after the start. The flag is not taken back, so it stays set if
// the autoplayer played any part of the game.
void ReplayModule::AutoplayerOn() {
    if (m_recording) m_recording->header.autoplay = true;
}

void ReplayModule::GameEnded(int resultJewel) {
    if (m_recording) {
        Finish(ReplayEnd::Result, FrameNow(), resultJewel);
    } else if (m_playback && m_playback->stage == Playback::Stage::Playing) {
        FinishPlayback(FrameNow(), resultJewel);
    }
}

// Called as a game scene is left. It closes an open recording as Left, then moves the playback on:
// in every stage but PendingHide the replay is over and the player's record is put back.
void ReplayModule::GameLeft() {
    if (m_recording) Finish(ReplayEnd::Left, std::nullopt, nullptr);
    if (!m_playback) return;
    switch (m_playback->stage) {
    case Playback::Stage::PendingHide:
        // The game scene being left is the one whose result offered the watch: the replay's
        // values take over from here, before the new game scene reads any of them.
        BeginSandbox();
        m_playback->stage = Playback::Stage::Waiting;
        return;
    case Playback::Stage::Playing:
        FinishPlayback(std::nullopt, nullptr);
        break;
    case Playback::Stage::Waiting:
        m_playback->stage = Playback::Stage::Done;
        break;
    case Playback::Stage::Done:
        break;
    }
    EndSandbox();
}

// Writes the pending frame, completes the header and saves the replay. resultFrame is empty and
// resultJewel null when the game ended without a result.
void ReplayModule::Finish(ReplayEnd end, std::optional<long long> resultFrame,
                          const ordered_json& resultJewel) {
    // Moving the recording out first leaves m_recording empty, so later calls find no recording,
    // and a game that is already gone drops it on the return below.
    std::unique_ptr<Recording> recording = std::move(m_recording);
    if (!recording->game) return;
    if (recording->pendingFrame >= 0) {
        recording->pending.paused = m_engine.paused();
        recording->writer.add(recording->pendingFrame, recording->pending);
    }
    // FrameNow can be behind the pending frame: it is 0 without a game manager, and on a quit the
    // pending frame is one that has not run yet. The end must not lie before a written frame,
    // since the reader refuses frames after endFrame.
    long long endFrame = std::max(recording->pendingFrame, FrameNow());
    if (!m_clicks.empty()) {
        // The click that ended the game came between frames: a replay makes it before the next.
        ReplayFrameInput after;
        after.clicks = m_clicks;
        after.adAnswers = m_nextAnswers;
        after.timeStep = recording->pending.timeStep;
        // If the game ended in frame 500, the click is stored in frame 501 and the end moves to
        // 501 with it, so playback still reaches the click.
        recording->writer.add(++endFrame, after);
    }
    ReplayHeader& header = recording->header;
    header.endFrame = endFrame;
    header.end = end;
    header.result = GameResultJson(resultFrame, resultJewel);
    header.pressOffsetsMs = recording->game->playLog.PressOffsetsMs();
    ReplayData replay{std::move(header), recording->writer.bytes()};
    // A failed save is reported as a warning and nothing more; the replay kept in m_lastRecorded
    // below can still be watched.
    if (!m_folder.empty()) {
        auto saved = ReplayStore(m_folder).Save(replay);
        if (saved)
            m_lastSaved = *saved;
        else
            std::cerr << "warning: the replay of this game was not saved: " << saved.error().message
                      << '\n';
    }
    m_lastRecorded = std::move(replay);
}

namespace {

// An answer given at once (whether an ad is ready), as opposed to one the network reports later.
bool AnsweredAtOnce(AdAnswer answer) {
    // These four come back through answer_now. The other answers arrive through frame_answers,
    // which is why playback sorts them with this test.
    return answer == AdAnswer::RewardedNotLoaded || answer == AdAnswer::RewardedShown ||
           answer == AdAnswer::InterstitialNotReady || answer == AdAnswer::InterstitialReady;
}

// The "no" of the question that `answer` answers.
AdAnswer NotReady(AdAnswer answer) {
    // Also serves to tell whether two answers belong to the same question: RewardedShown and
    // RewardedNotLoaded both give RewardedNotLoaded. Anything not about a rewarded ad counts as
    // interstitial, so callers comparing answers test AnsweredAtOnce first.
    return answer == AdAnswer::RewardedShown || answer == AdAnswer::RewardedNotLoaded
               ? AdAnswer::RewardedNotLoaded
               : AdAnswer::InterstitialNotReady;
}

} // namespace

// Handles answers that arrive from outside. During playback the live ones are held back and the
// recorded late answers of the current frame take their place; otherwise ad answers are noted for
// the frame and passed on unchanged.
void ReplayModule::frame_answers(std::vector<platform::OutsideAnswer>& answers) {
    if (answers_played_back()) {
        m_heldAnswers.insert(m_heldAnswers.end(), answers.begin(), answers.end());
        answers.clear();
        for (AdAnswer answer : m_playback->current.adAnswers)
            if (!AnsweredAtOnce(answer)) answers.push_back(platform::AdAnswered(answer));
        return;
    }
    // Answers held back during a replay are delivered once it is over, ahead of the new ones, so
    // their order of arrival is kept.
    if (!m_heldAnswers.empty()) {
        answers.insert(answers.begin(), m_heldAnswers.begin(), m_heldAnswers.end());
        m_heldAnswers.clear();
    }
    ReplayFrameInput& seen = m_recording ? m_recording->pending : m_current;
    for (const platform::OutsideAnswer& answer : answers)
        if (answer.kind == platform::AnswerKind::Ad)
            seen.adAnswers.push_back(static_cast<AdAnswer>(answer.code));
}

// Handles questions answered on the spot. A recording notes the live answer and returns it. A
// replay returns the recorded one: if the live answer is RewardedNotLoaded but the recorded frame
// holds an unused RewardedShown, the game hears RewardedShown.
platform::OutsideAnswer ReplayModule::answer_now(const platform::OutsideAnswer& live) {
    if (live.kind != platform::AnswerKind::Ad) return live;
    const auto asked = static_cast<AdAnswer>(live.code);
    if (answers_played_back()) {
        // The replay's answer to the same question in this frame, each taken once.
        const auto& answers = m_playback->current.adAnswers;
        for (std::size_t i = 0; i < answers.size() && i < m_playback->answerTaken.size(); ++i)
            if (!m_playback->answerTaken[i] && AnsweredAtOnce(answers[i]) &&
                NotReady(answers[i]) == NotReady(asked)) {
                m_playback->answerTaken[i] = true;
                return platform::AdAnswered(answers[i]);
            }
        // The recorded game did not ask this in this frame, so the replay says no rather than let
        // the live network decide.
        return platform::AdAnswered(NotReady(asked));
    }
    // A waiting click means the question was asked between frames, by that click. Its answer
    // belongs to the coming frame, where the click will be stored, and not to the pending one that
    // has already run.
    if (m_recording)
        (m_clicks.empty() ? m_recording->pending.adAnswers : m_nextAnswers).push_back(asked);
    return live;
}

bool ReplayModule::answers_played_back() const {
    return m_playback && m_playback->stage == Playback::Stage::Playing;
}

// Keeps the path and not the element, because a replay has to find its own element of that name in
// a new scene. The next frame_input moves the clicks into that frame's record.
void ReplayModule::driver_click(const platform::Object& element) {
    if (m_recording) m_clicks.push_back(element.path());
}

void ReplayModule::frame_input(std::uint64_t frame, platform::FrameInput& input,
                               std::vector<ApplicationEvent>& events, double timeStep) {
    // In PendingHide and Done the live input passes through untouched, so the result screen being
    // left and the one after a replay still respond to the player.
    if (m_playback && (m_playback->stage == Playback::Stage::Waiting ||
                       m_playback->stage == Playback::Stage::Playing)) {
        FeedPlayback(frame, input, events);
        return;
    }
    if (m_recording && !m_recording->game) m_recording.reset(); // gone without an end
    if (m_recording && m_recording->pendingFrame >= 0) {
        // Whether the frame just run was paused is known once it has run.
        m_recording->pending.paused = m_engine.paused();
        m_recording->writer.add(m_recording->pendingFrame, m_recording->pending);
    }
    // The pending frame has just been written, so its storage is reused for the coming one.
    // Without a recording the input goes to m_current, from which GameStarted takes frame 0.
    ReplayFrameInput& seen = m_recording ? m_recording->pending : m_current;
    seen.input.touches.assign(input.touches.begin(), input.touches.end());
    seen.input.back_key_down = input.back_key_down;
    seen.input.pointer = input.pointer;
    seen.events.assign(events.begin(), events.end());
    seen.clicks.assign(m_clicks.begin(), m_clicks.end());
    m_clicks.clear();
    seen.timeStep = timeStep;
    // Answers given to clicks made between frames come first in this frame's list; those heard
    // while the frame runs are appended after them.
    seen.adAnswers.assign(m_nextAnswers.begin(), m_nextAnswers.end());
    m_nextAnswers.clear();
    const platform::ScreenSize screen = m_engine.device().screen_size();
    seen.screen.reset();
    // Compared with the frame before, so the size is stored in the frame where it changed.
    // m_screen is kept up to date outside recordings too, or the first recorded frame could show a
    // change that happened earlier.
    if (m_recording && !(screen == m_screen)) seen.screen = screen;
    m_screen = screen;
    if (!m_recording) return;
    m_recording->pendingFrame =
        m_recording->game->playLog.FrameOf(frame); // frame_count() of the coming frame
    if (m_recording->pendingFrame >= kMaxReplayFrames) {
        std::cerr << "warning: a game of more than a day is not recorded\n";
        m_recording.reset();
        return;
    }
    // Done after the pending frame is filled, so the quit event itself is part of the last record.
    if (HasQuit(events)) Finish(ReplayEnd::Quit, std::nullopt, nullptr);
}

// --- playback ------------------------------------------------------------------------------

const ReplayData* ReplayModule::WatchableReplay() const {
    // During a watched replay or on its result, that same replay is offered again; otherwise it is
    // the last game recorded.
    if (m_playback && m_playback->sandbox) return &m_playback->data;
    return m_lastRecorded ? &*m_lastRecorded : nullptr;
}

// The replay is taken by value, since a caller may pass what WatchableReplay points to, and that
// can live in the m_playback replaced below. Success means that a scene change has begun, not that
// the game has started.
platform::Status ReplayModule::Play(ReplayData replay, SongData& song, Mode mode) {
    if (m_recording) return Error{"a game is being played"};
    // Watching again from a watched result keeps the record that is already aside.
    const bool watchingAgain = m_playback && m_playback->sandbox;
    if (watchingAgain && m_playback->stage != Playback::Stage::Done)
        return Error{"a replay is already playing"};
    const int track = replay.header.track;
    if (!song.trackData || track >= static_cast<int>(song.trackData->tracks.size()))
        return Error{"song " + song.name + " has no track " + std::to_string(track)};
    if (auto stored = GameManager::SetSongData(&song); !stored) return stored.error();
    m_playback = std::make_unique<Playback>(std::move(replay), song, mode);
    m_playback->sandbox = watchingAgain;
    platform::Scene* scene = m_engine.active_scene();
    const bool inGame =
        scene && scene->name() == SceneTypeName(SceneType::Game) && GameManager::HasInstance();
    // From a game scene the record is swapped later, in GameLeft, so the old scene keeps the
    // player's own values until it goes. From elsewhere nothing else will trigger the swap, so it
    // happens at once.
    if (inGame) {
        m_playback->oldGame = &GameManager::Instance();
        m_playback->stage = Playback::Stage::PendingHide;
    } else {
        BeginSandbox();
    }
    SceneControlManager& scenes = SceneControlManager::Instance();
    if (mode == Mode::Check) {
        scenes.LoadScene(SceneType::Game);
    } else {
        SoundManager::Instance().RemoveMusic();
        scenes.LoadSceneAsync(SceneType::Game, LoadingType::Fade_Default, 1);
    }
    // Neither a running coroutine nor a pending change means the load was not accepted. The game
    // scene would not come, so the record is put back and the playback dropped.
    if (!scenes.loadSceneCoroutine.running() && !m_engine.scene_change_pending()) {
        EndSandbox();
        m_playback.reset();
        return Error{"another scene change is under way"};
    }
    return platform::Ok{};
}

// Makes the game read what the recorded game read at its start. The record must be put aside
// before the first assignment, or the replay's values would be kept as the player's own.
void ReplayModule::BeginSandbox() {
    Playback& playback = *m_playback;
    PlayerDataManager& player = PlayerDataManager::Instance();
    player.KeepRecordAside();
    playback.sandbox = true;
    const ReplayRecordValues& values = playback.data.header.record;
    player.userData.soundDelay = values.soundDelay;
    player.userData.jewel = values.jewel;
    player.userData.tutorialCompleteNoteList = values.tutorialCompleteNoteList;
    player.userData.totalPlayCount = values.totalPlayCount;
    player.userData.isShowedRateUsPopup = values.isShowedRateUsPopup;
    player.sessionPlayCount = values.sessionPlayCount;
    SongUserData& songRecord = player.GetSongUserData(playback.song->id);
    songRecord.clearCount = values.clearCount;
    songRecord.bestScore = values.bestScore;
}

void ReplayModule::EndSandbox() {
    // The flag makes a second call do nothing, so the record is put back once for a sandbox that
    // was begun.
    if (!m_playback || !m_playback->sandbox) return;
    m_playback->sandbox = false;
    PlayerDataManager::Instance().PutRecordBack();
}

// True when the new game scene can take GameStart: no scene change is under way, and the game
// manager is awake, idle and not the one that was up when Play was called.
bool ReplayModule::GameReady() const {
    const platform::Scene* scene = m_engine.active_scene();
    if (!scene || scene->name() != SceneTypeName(SceneType::Game)) return false;
    if (m_engine.scene_change_pending()) return false;
    if (SceneControlManager::HasInstance() &&
        SceneControlManager::Instance().loadSceneCoroutine.running())
        return false;
    if (!GameManager::HasInstance()) return false;
    GameManager& game = GameManager::Instance();
    return game.awoken() && !game.isPlayingGame && &game != m_playback->oldGame.get();
}

// Replaces the live input of one engine frame with the recorded one. While the scene is still
// loading the input stays empty; the first frame in which the game is ready becomes frame 0.
void ReplayModule::FeedPlayback(std::uint64_t frame, platform::FrameInput& input,
                                std::vector<ApplicationEvent>& events) {
    Playback& playback = *m_playback;
    // The player's own input does not reach a replayed game; quitting still quits.
    const bool playerBack = input.back_key_down;
    input.touches.clear();
    input.back_key_down = false;
    input.pointer = {};
    std::erase_if(events, [](ApplicationEvent e) { return e != ApplicationEvent::Quit; });
    m_clicks.clear();
    m_nextAnswers.clear();
    if (playback.mode == Mode::Watch && playerBack) {
        StopWatching();
        return;
    }
    if (playback.stage == Playback::Stage::Waiting) {
        if (!GameReady()) return;
        playback.stage = Playback::Stage::Playing;
        playback.startFrame = frame;
        // The start is left to a component so that GameStart runs in the update phase of frame 0,
        // after this frame's input is set, as it did in the recorded game.
        platform::Object& holder = m_engine.create_object("ReplayStarter");
        holder.add_component<ReplayStarter>().track = playback.data.header.track;
    }
    const long long at = static_cast<long long>(frame - playback.startFrame);
    if (at > playback.data.header.endFrame) {
        // The recorded game had ended by now; this one went another way.
        FinishPlayback(std::nullopt, nullptr);
        return;
    }
    // The reader must be asked for consecutive frames. At frame 0 the swap makes the frame read by
    // the constructor current, and frame 1 is then read into next; past endFrame nothing more is
    // read.
    std::swap(playback.current, playback.next);
    if (at + 1 <= playback.data.header.endFrame) (void)playback.reader.read(at + 1, playback.next);
    playback.answerTaken.fill(false);
    // The screen is changed before the clicks and touches are given, because the touch positions
    // are in its pixels.
    if (playback.current.screen && onScreenChange) onScreenChange(*playback.current.screen);
    for (const std::string& path : playback.current.clicks)
        if (platform::Object* element = m_engine.find_object(path))
            (void)platform::click(m_engine, *element); // one that fails shows in the result
    input.touches.assign(playback.current.input.touches.begin(),
                         playback.current.input.touches.end());
    input.back_key_down = playback.current.input.back_key_down;
    input.pointer = playback.current.input.pointer;
    events.insert(events.end(), playback.current.events.begin(), playback.current.events.end());
    // A full-screen ad paused the recorded game here. A replay shows none, so it pauses as that
    // game did, and the touches that went to the ad reach nothing under it.
    m_engine.set_paused(playback.current.paused);
    if (playback.current.paused) {
        input.touches.clear();
        input.pointer = {};
    }
    // The clicks above run game code that may already have ended the replay, so the stage is
    // looked at again before finishing it.
    if (HasQuit(events) && m_playback && m_playback->stage == Playback::Stage::Playing)
        FinishPlayback(std::nullopt, nullptr);
}

// Ends the replay but leaves the sandbox in place; GameLeft puts the record back when the scene
// goes. The result stays empty if the game had not started.
void ReplayModule::FinishPlayback(std::optional<long long> resultFrame,
                                  const ordered_json& resultJewel) {
    Playback& playback = *m_playback;
    playback.stage = Playback::Stage::Done;
    // The pause was set by FeedPlayback, which is not called after this stage, so it has to be
    // lifted here or the engine would stay paused.
    if (playback.current.paused) m_engine.set_paused(false);
    if (GameManager::HasInstance() && GameManager::Instance().playLog.Started())
        playback.result = GameResultJson(resultFrame, resultJewel);
}

void ReplayModule::StopWatching() {
    FinishPlayback(std::nullopt, nullptr);
    // The watched game holds through the fade, and its popups (a pause menu, a game over) close
    // with it: none may open or act in the lobby, on the player's own record.
    if (GameManager::HasInstance()) GameManager::Instance().PauseGame();
    PopupManager::Instance().CloseAllPopup();
    SoundManager::Instance().RemoveMusic();
    // Leaving the scene puts the player's record back.
    SceneControlManager::Instance().LoadSceneAsync(SceneType::Lobby, LoadingType::Fade_Default, 1);
}

// True while live input is being replaced. PendingHide does not count, as the old scene is still
// in use.
bool ReplayModule::Playing() const {
    return m_playback && (m_playback->stage == Playback::Stage::Waiting ||
                          m_playback->stage == Playback::Stage::Playing);
}

// Follows the sandbox and not the mode, so it is true for a Check as well, and on the result until
// the scene is left.
bool ReplayModule::Watching() const {
    return m_playback && m_playback->sandbox;
}

bool ReplayModule::PlaybackDone() const {
    return m_playback && m_playback->stage == Playback::Stage::Done;
}

const std::optional<ordered_json>& ReplayModule::PlaybackResult() const {
    static const std::optional<ordered_json> kNone;
    return m_playback ? m_playback->result : kNone;
}

// The step for the coming frame, taken from the frame read ahead. While waiting this is frame 0's
// step, so the frame in which the game turns out to be ready already runs with the right one.
double ReplayModule::NextTimeStep() const {
    return Playing() ? m_playback->next.timeStep : kReplayTimeStep;
}
