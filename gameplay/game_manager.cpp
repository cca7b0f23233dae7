/*
 * Runs a play from the difficulty buttons to the result popup. SetSongData must have stored a
 * chart before start() runs, since the buttons are made from its tracks. GameStart launches a
 * coroutine that sets the board moving and later starts the music, and both waits stand still
 * during a pause. Notes then report through ApplyJugment, which updates score, life and combo in
 * that order. Life at zero leads to GameOver and a pause, from which ReviveGame starts the way
 * back; ClearGame leads to the result after a short wait. Rank, reward and saving work from the
 * counters left behind.
 */
#include "gameplay/game_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/object_generator.h"
#include "audio/sound_manager.h"
#include "gameplay/game_board_manager.h"
#include "gameplay/replay/replay_module.h"
#include "gameplay/screen/combo_panel.h"
#include "gameplay/screen/difficulty_button.h"
#include "gameplay/screen/judgement_text.h"
#include "gameplay/screen/life_bar.h"
#include "gameplay/screen/score_panel.h"
#include "platform/math.h"
#include "player/player_data_manager.h"
#include "popups/game/popup_game_over.h"
#include "popups/game/popup_game_result.h"
#include "popups/game/popup_resume_count.h"
#include "popups/popup_manager.h"
#include "services/app_event_manager.h"

using platform::NextFrame;
using platform::Seconds;
using platform::Sequence;
using platform::TouchPhase;
using tapline::Difficulty;

namespace {

// Also the life a revive gives back. start() only draws this value on the bar, so it has to agree
// with the initial currentLife in the header.
constexpr float kStartLife = 50;
constexpr float kMaxLife = 100;
constexpr float kBoardLeadIn = 0.5f; // seconds between the button and the board's first move
constexpr float kButtonSpacing = 2.6f;
constexpr float kResultWait = 3;

// Plays the animator's first state again from its start.
void Restart(platform::Animator& animator) {
    (void)animator.play_default();
}

} // namespace

platform::Status GameManager::SetSongData(SongData* data) {
    // Stored before the check, so a null clears the previous song and CurrentTrack() then returns
    // null.
    songData = data;
    if (!data) return platform::Error{"no song to play"};
    return data->SetSongInfo();
}

// Points into the stored song's track list, so the result is good only while that list is
// unchanged. Null means no song, no chart or a trackNum outside the list. trackNum is 0 until
// GameStartCoroutine sets it, so before that this gives the first track.
const tapline::SongNoteTrack* GameManager::CurrentTrack() const {
    if (!songData || !songData->trackData) return nullptr;
    const auto& tracks = songData->trackData->tracks;
    if (trackNum < 0 || trackNum >= static_cast<int>(tracks.size())) return nullptr;
    return &tracks[static_cast<std::size_t>(trackNum)];
}

void GameManager::awake() {
    MonoSingleton<GameManager>::awake();
    // On the frame-input hook from now on, so the frame in which the game starts is seen.
    (void)ReplayModule::Of(engine());
    for (int type = 0; type < kJudgementTypeCount; ++type)
        judgementTraces[static_cast<std::size_t>(type)] = {
            {"type", JudgementTypeName(static_cast<JudgementType>(type))}};
}

void GameManager::start() {
    if (LifeBar* bar = lifeBar.get()) bar->SetLife(kStartLife);
    OfferDifficulties();
    if (PlayerDataManager::Instance().GetTotalPlayCount() == 0)
        if (platform::Object* button = gameMenuButton.get()) button->set_active(false);
}

void GameManager::OfferDifficulties() {
    platform::Object* parent = difficultyButtonParent.get();
    if (!parent || !songData || !songData->trackData) return;
    const auto& tracks = songData->trackData->tracks;
    int count = static_cast<int>(tracks.size());
    // A player with no plays yet is offered the first track only; start() hides the menu button on
    // the same condition.
    if (PlayerDataManager::Instance().GetTotalPlayCount() == 0) count = std::min(count, 1);
    ObjectGenerator& pool = ObjectGenerator::Instance();
    for (int i = 0; i < count; ++i) {
        auto* button = pool.GenerateObject<DifficultyButton>(difficultyButtonPrefab, parent);
        if (!button) continue;
        // Centres the row on the parent: 1.3 is half of kButtonSpacing, so the two must change
        // together. Three buttons stand at -2.6, 0 and 2.6; a single one stands at 0.
        float x = kButtonSpacing * static_cast<float>(i) - 1.3f * static_cast<float>(count - 1);
        button->object().set_local_position({x, 0, 0});
        button->object().set_local_rotation(0);
        auto difficulty = tracks[static_cast<std::size_t>(i)].GetDifficulty();
        button->SetButton(i, difficulty ? *difficulty : Difficulty::Easy);
    }
}

void GameManager::update() {
    platform::Animator* box = judgementBoxAnimation.get();
    if (!box) return;
    // The box answers each touch that begins, whether or not a note takes it.
    for (const platform::Touch& touch : engine().input().touches())
        if (touch.phase == TouchPhase::Began) Restart(*box);
}

void GameManager::GameStart(int trackIndex) {
    std::size_t noteCount = 0;
    // An index outside the chart leaves the note count at 0, and the log still begins.
    if (songData && songData->trackData && trackIndex >= 0 &&
        trackIndex < static_cast<int>(songData->trackData->tracks.size()))
        noteCount = songData->trackData->tracks[static_cast<std::size_t>(trackIndex)].notes.size();
    playLog.Begin(engine().time().frame_count(), noteCount);
    // Before the counters move: a replay starts from the values the game found.
    ReplayModule::Of(engine()).GameStarted(*this, trackIndex);
    PlayerDataManager& player = PlayerDataManager::Instance();
    player.AddSessionPlayCount();
    player.AddTotalPlayCount();
    start_sequence(GameStartCoroutine(trackIndex));
    if (platform::Object* parent = difficultyButtonParent.get()) {
        ObjectGenerator& pool = ObjectGenerator::Instance();
        // Child 0 is taken each time because the list shrinks as buttons leave. The loop ends only
        // when the parent is empty, so it relies on UnActiveObject moving the button out from
        // under it.
        while (parent->child_count() > 0)
            pool.UnActiveObject(parent->child(0));
    }
    if (platform::Animator* box = judgementBoxAnimation.get()) box->object().set_active(true);
    AppEventManager::Instance().SendAppEventInitialLaunchFunnel(
        AppEventManager::InitialLaunchFunnelSteps::_06GameStart);
}

Sequence GameManager::GameStartCoroutine(int trackIndex) {
    trackNum = trackIndex;
    isPlayingGame = true;
    SoundManager::Instance().PlaySFX("sfx_start");
    GameBoardManager& board = GameBoardManager::Instance();
    if (const tapline::SongNoteTrack* track = CurrentTrack()) board.SetBoard(*track);
    // Game time only runs while the game is not paused, so a pause holds the lead-in.
    float waited = 0;
    // Tests after waiting, so at least one frame passes between setting the board and moving it.
    do {
        if (!isPauseGame) waited += engine().time().delta_time();
        co_await NextFrame();
    } while (waited < kBoardLeadIn);
    if (!board.track.notes.empty()) start_sequence(board.MoveBoard());
    waited = 0;
    // The music's wait is counted from the board's first move, with the player's sound delay taken
    // off: a gameDelay of 4 and a delay of 0.1 give 3.9 seconds. A total of zero or less starts
    // the music without this wait.
    float total = gameDelay - PlayerDataManager::Instance().GetSoundDelay();
    while (waited < total) {
        if (!isPauseGame) waited += engine().time().delta_time();
        co_await NextFrame();
    }
    // A pause can begin during the last frame of the wait above. Without this check the music
    // would start while the board stands still.
    while (isPauseGame)
        co_await NextFrame();
    if (songData && songData->songClip)
        SoundManager::Instance().PlayMusic(songData->songClip, false);
}

// Score and life must come before SetCombo, because both read the combo and miss run as they stood
// before this judgement. The combo panel comes after it, to show the new value. The type indexes
// judgementTraces and judgementCount directly, so it must be one of the four enum values.
void GameManager::ApplyJugment(JudgementType type, std::optional<float> pressOffset) {
    engine().trace("judgement", judgementTraces[static_cast<std::size_t>(type)]);
    engine().input_answered();
    playLog.Add(engine().time().frame_count(), type, pressOffset);
    AddScore(type);
    SetLife(type);
    SetCombo(type);
    int& count = judgementCount[static_cast<std::size_t>(type)];
    count = platform::saturating_add(count, 1);
    if (ComboPanel* panel = comboPanel.get()) panel->SetCombo(currentCombo);
    if (JudgementText* text = judgementText.get()) text->CreateJudgementText(type);
    if (type == JudgementType::Miss)
        if (platform::Animator* danger = dangerusAnimation.get()) {
            danger->object().set_active(true);
            Restart(*danger);
        }
}

// The combo bonus excludes the current note: a Perfect after 10 combo notes adds 300 + 20 = 320, a
// Great 200 + 10 = 210. The bonus is worked out in 64 bits, so doubling a huge combo cannot
// overflow before the saturating add.
void GameManager::AddScore(JudgementType type) {
    switch (type) {
    case JudgementType::Perfect:
        currentScore = platform::saturating_add(currentScore, 300 + 2 * std::int64_t{currentCombo});
        break;
    case JudgementType::Great:
        currentScore = platform::saturating_add(currentScore, 200 + std::int64_t{currentCombo});
        break;
    case JudgementType::Good:
        currentScore = platform::saturating_add(currentScore, 100);
        break;
    case JudgementType::Miss:
        break;
    }
    if (ScorePanel* panel = scorepanel.get()) panel->SetScore(currentScore);
}

void GameManager::SetLife(JudgementType type) {
    float combo = static_cast<float>(currentCombo);
    float change = 0;
    switch (type) {
    case JudgementType::Perfect:
        // The gain grows with the combo and reaches its cap at 50: 1 + 0.02 * 50 = 2. Great
        // reaches its own cap of 1.5 at the same combo.
        change = std::min(2.0f, 1.0f + 0.02f * combo);
        break;
    case JudgementType::Great:
        change = std::min(1.5f, 0.5f + 0.02f * combo);
        break;
    case JudgementType::Good:
        change = 0;
        break;
    case JudgementType::Miss:
        // Misses in a row cost less each time, down to 10. From 50 life, four in a row leave 30,
        // 15, 5 and then 0, which ends the game.
        change = missCombo == 0 ? -20.0f : missCombo == 1 ? -15.0f : -10.0f;
        break;
    }
    currentLife = std::max(0.0f, std::min(kMaxLife, currentLife + change));
    if (LifeBar* bar = lifeBar.get()) bar->SetLife(currentLife);
    // The board finishes its step after the life runs out, so more judgements can land in the
    // same frame; they count, but one game over is enough.
    if (currentLife <= 0 && !isGameOverInProgress) GameOver();
}

void GameManager::SetCombo(JudgementType type) {
    switch (type) {
    case JudgementType::Perfect:
    case JudgementType::Great:
        currentCombo = platform::saturating_add(currentCombo, 1);
        missCombo = 0;
        break;
    // Good breaks the combo but also ends a run of misses, so the next Miss costs the full 20
    // again.
    case JudgementType::Good:
        currentCombo = 0;
        missCombo = 0;
        break;
    case JudgementType::Miss:
        currentCombo = 0;
        missCombo = platform::saturating_add(missCombo, 1);
        break;
    }
    maxCombo = std::max(maxCombo, currentCombo);
    // The effect plays at 20, 50, 100, 150 and so on. The test for zero is needed because 0 % 50
    // is 0 too, and each broken combo would set it off.
    if (currentCombo != 0 && (currentCombo == 20 || currentCombo % 50 == 0))
        if (platform::ParticleEffect* particle = comboParticle.get()) particle->play();
}

void GameManager::GameOver() {
    isGameOverInProgress = true;
    PauseGame();
    gameOverCount = platform::saturating_add(gameOverCount, 1);
    SoundManager::Instance().PlaySFX("sfx_gameover");
    if (auto* popup = dynamic_cast<PopupGameOver*>(
            PopupManager::Instance().Open(PopupType::PopupGameOver, nullptr)))
        popup->StartReviveCount();
}

// The flag holds the start coroutine's waits, while the music and the board are stopped
// separately. ResumeGame must undo all three together, or notes and music drift apart.
void GameManager::PauseGame() {
    isPauseGame = true;
    SoundManager::Instance().PauseMusic();
    GameBoardManager::Instance().isBoardPause = true;
}

void GameManager::ResumeGame() {
    isPauseGame = false;
    SoundManager::Instance().ResumeMusic();
    GameBoardManager::Instance().isBoardPause = false;
}

// During play this only opens the countdown and the game stays paused. Outside play there is
// nothing to get ready for, so it resumes at once.
void GameManager::ResumeStart() {
    if (!isPlayingGame) {
        ResumeGame();
        return;
    }
    if (auto* popup = dynamic_cast<PopupResumeCount*>(
            PopupManager::Instance().Open(PopupType::PopupResumeCount, nullptr)))
        popup->StartResumeCount();
}

void GameManager::ReviveGame() {
    // Cleared so that SetLife can call GameOver again when the new life runs out.
    isGameOverInProgress = false;
    currentLife = kStartLife;
    GameBoardManager::Instance().RemoveJudmentAbleNote();
    if (LifeBar* bar = lifeBar.get()) bar->SetLife(kStartLife);
    ResumeStart();
}

void GameManager::on_application_background() {
    // A game already paused is left alone, so its pause is not followed by a countdown nobody
    // asked for.
    if (!isPauseGame && isPlayingGame) {
        PauseGame();
        ResumeStart();
    }
}

void GameManager::ClearGame() {
    // A play whose life has run out cannot count as cleared, even if the chart reaches its end.
    if (currentLife <= 0) return;
    isClearGame = true;
    // From here on, going to the background no longer pauses the game or opens a countdown.
    isPlayingGame = false;
    start_sequence(ClearCoroutine());
}

Sequence GameManager::ClearCoroutine() {
    co_await Seconds(kResultWait);
    ShowGameResult();
}

void GameManager::ShowGameResult() {
    isGameOverInProgress = false;
    AppEventManager::Instance().SendAppEventInitialLaunchFunnel(
        AppEventManager::InitialLaunchFunnelSteps::_08GameComplete);
    if (auto* popup = dynamic_cast<PopupGameResult*>(
            PopupManager::Instance().Open(PopupType::PopupGameResult, nullptr))) {
        // The popup is filled before its resultJewel is handed to the replay module.
        popup->SetData();
        ReplayModule::Of(engine()).GameEnded(popup->resultJewel);
    }
}

void GameManager::GameCameraOnOff(bool isOn) {
    for (platform::Camera* camera :
         {gameCamera.get(), gameUICamera.get(), gameBackgroundCamera.get()})
        if (camera) camera->set_enabled(isOn);
}

Difficulty GameManager::GetCurrentSongDifficulty() const {
    const tapline::SongNoteTrack* track = CurrentTrack();
    if (!track) return Difficulty::Easy;
    auto difficulty = track->GetDifficulty();
    return difficulty ? *difficulty : Difficulty::Easy;
}

float GameManager::HitRatio() const {
    // Indices follow JudgementType: Perfect, Great, Good, Miss. The sums are 64-bit because each
    // count can saturate at the int limit. A long note adds two judgements, one for the press and
    // one for the release, so this is not a share of notes.
    const std::int64_t hits = std::int64_t{judgementCount[0]} + judgementCount[1];
    const std::int64_t all = hits + judgementCount[2] + judgementCount[3];
    return static_cast<float>(hits) / static_cast<float>(all);
}

// Of 100 judgements, 98 Perfect or Great give S, 97 give A, 93 give B and 88 give C. With no
// judgements the ratio is 0/0, a NaN that fails each comparison, so a cleared game ranks C.
GameRank GameManager::GetRank() const {
    if (!isClearGame) return GameRank::F;
    float r = HitRatio();
    if (r >= 0.98f) return GameRank::S;
    if (r >= 0.94f) return GameRank::A;
    if (r >= 0.89f) return GameRank::B;
    return GameRank::C;
}

bool GameManager::IsAllCombo() const {
    if (!isClearGame) return false;
    // A ratio of 1 means no Good and no Miss, the two judgements that reset the combo.
    return HitRatio() >= 1.0f;
}

// Multiplies a rank factor by a difficulty factor, which counts only if this play was cleared. S
// on Crazy gives 5 * 6 = 30, or 15 when isClearedSong halves it. S on Easy halves to 2.5 and
// becomes 2; B on Easy halves to 1.5 and also becomes 2.
int GameManager::GetResultJewelCount(GameRank rank, Difficulty difficulty,
                                     bool isClearedSong) const {
    int a = 2;
    if (rank == GameRank::B) a = 3;
    if (rank == GameRank::A) a = 4;
    if (rank == GameRank::S) a = 5;
    int b = 1;
    if (isClearGame) {
        if (difficulty == Difficulty::Normal) b = 2;
        if (difficulty == Difficulty::Hard) b = 3;
        if (difficulty == Difficulty::Crazy) b = 6;
    }
    float v = static_cast<float>(a * b);
    if (isClearedSong) v *= 0.5f;
    // Halves go to the even neighbour (the default rounding mode).
    return static_cast<int>(std::nearbyint(v));
}

void GameManager::SaveUserSongData(SongUserData& userData, GameRank currentRank) {
    std::size_t trackCount =
        songData && songData->trackData ? songData->trackData->tracks.size() : 0;
    // A list whose length does not match the chart is replaced whole, so its stored ranks start
    // again from F.
    if (userData.bestRankList.size() != trackCount)
        userData.bestRankList.assign(trackCount, GameRank::F);
    if (trackNum >= 0 && static_cast<std::size_t>(trackNum) < trackCount) {
        GameRank& best = userData.bestRankList[static_cast<std::size_t>(trackNum)];
        // Compares by enum value, so GameRank's values have to rise from the worst rank to the
        // best.
        best = std::max(best, currentRank);
    }
    // The best score and rank are kept for failed plays too; only clearCount needs a clear.
    userData.bestScore = std::max(userData.bestScore, currentScore);
    if (isClearGame) userData.clearCount = platform::saturating_add(userData.clearCount, 1);
    PlayerDataManager::Instance().SaveUserData();
}
