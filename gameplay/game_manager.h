#pragma once
// The controller of one play of one song: offers the chart's difficulties, lines the board up
// with the music, turns every judgement into score, combo and life, ends the game by game over
// or by clearing the chart, handles pause, resume and revive, and works out what the result
// shows and stores (rank, all combo, jewel reward, the song's best values).

#include <array>
#include <nlohmann/json.hpp>

#include "app/mono_singleton.h"
#include "gameplay/judgement_type.h"
#include "gameplay/practice.h"
#include "gameplay/replay/play_log.h"
#include "platform/camera.h"
#include "platform/motion/animator.h"
#include "platform/motion/particle_effect.h"
#include "platform/scene.h"
#include "platform/sequence.h"
#include "platform/ui/graphics.h"
#include "player/game_rank.h"
#include "player/user_data.h"
#include "songs/chart.h"
#include "songs/song_data.h"

class ComboPanel;
class HitErrorBar;
class DifficultyButton;
class JudgementText;
class LifeBar;
class ScorePanel;

class GameManager : public MonoSingleton<GameManager> {
public:
    int trackNum = 0;
    float currentLife = 50;
    int maxCombo = 0;
    int currentCombo = 0;
    int missCombo = 0;
    int currentScore = 0;
    int gameOverCount = 0;
    std::array<int, kJudgementTypeCount> judgementCount{};
    bool isClearGame = false;
    bool isPlayingGame = false;
    bool isPauseGame = false;
    // Lead-in: how far, in seconds of board movement, the chart starts ahead of the line.
    float gameDelay = 4;

    // Scene data.
    platform::Handle<platform::Object> gameMenuButton;
    platform::Handle<JudgementText> judgementText;
    platform::Handle<platform::Object> difficultyButtonParent;
    // The difficulty button's template; its root carries a DifficultyButton.
    platform::TemplateRef difficultyButtonPrefab = nullptr;
    platform::Handle<platform::Animator> judgementBoxAnimation;
    platform::Handle<ComboPanel> comboPanel;
    platform::Handle<ScorePanel> scorepanel;
    platform::Handle<LifeBar> lifeBar;
    platform::Handle<HitErrorBar> hitErrorBar;
    platform::Handle<platform::Text> practiceLabel;
    platform::Handle<platform::Animator> dangerusAnimation;
    platform::Handle<platform::Camera> gameCamera;
    platform::Handle<platform::Camera> gameUICamera;
    platform::Handle<platform::Camera> gameBackgroundCamera;
    platform::Handle<platform::ParticleEffect> comboParticle;

    // The song to play; kept across scene loads. Catalogue records live for the whole run, so
    // the pointer stays good. Loads the chart; a chart that cannot be played is refused here
    // (the song is still stored) and the caller tells the player.
    static platform::Status SetSongData(SongData* data);
    static SongData* GetSongData() { return songData; }
    // The next games are practice games with this setup, until another song is set or it is set
    // to none; kept across scene loads like the song.
    static void SetPractice(std::optional<PracticeSetup> setup) { practice = setup; }
    static const std::optional<PracticeSetup>& GetPractice() { return practice; }
    bool IsPractice() const { return practice.has_value(); }
    // Passes of the practice section played through, and those without a miss.
    int practicePasses = 0;

    void GameStart(int trackIndex);
    // `pressOffset`: for a press the player timed, seconds after the note reached the line.
    void ApplyJugment(JudgementType type, std::optional<float> pressOffset = std::nullopt);
    void GameOver();
    void PauseGame();
    void ResumeStart();
    void ResumeGame();
    void ReviveGame();
    void ClearGame();
    void ShowGameResult();
    void GameCameraOnOff(bool isOn);

    tapline::Difficulty GetCurrentSongDifficulty() const;
    GameRank GetRank() const;
    bool IsAllCombo() const;
    int GetResultJewelCount(GameRank rank, tapline::Difficulty difficulty,
                            bool isClearedSong) const;
    void SaveUserSongData(SongUserData& userData, GameRank currentRank);

    // The track in play (none before a chart is stored).
    const tapline::SongNoteTrack* CurrentTrack() const;
    // This game's judgements with their frames and timing.
    PlayLog playLog;

    // A game over has been counted and neither revive nor result has followed yet.
    bool IsGameOverInProgress() const { return isGameOverInProgress; }

protected:
    void awake() override;
    void start() override;
    void update() override;
    void on_application_background() override;

private:
    void AddScore(JudgementType type);
    void SetLife(JudgementType type);
    void SetCombo(JudgementType type);
    // Share of Perfect and Great among all judgements, in 32-bit floating point.
    float HitRatio() const;
    void OfferDifficulties();
    platform::Sequence GameStartCoroutine(int trackIndex);
    platform::Sequence ClearCoroutine();

    static inline SongData* songData = nullptr;
    static inline std::optional<PracticeSetup> practice;
    // The loop starts the section again, at the ramp's next rate after a pass without a miss.
    platform::Sequence PracticeLoopCoroutine();
    void PrepareSectionMusic();
    void ShowPracticeLabel();
    void PlaySectionMusic();
    std::shared_ptr<const platform::AudioClip> sectionMusic;
    int missesAtPassStart = 0;
    bool isGameOverInProgress = false;
    // The trace's fields of each judgement, made once: a judgement then costs the trace a copy.
    std::array<nlohmann::ordered_json, kJudgementTypeCount> judgementTraces;
};
