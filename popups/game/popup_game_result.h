#pragma once
// The result of every game, cleared or not: grants and saves, then presents the rank, the
// score counting up and the tags; offers a doubled reward for a rewarded video, the
// favourite mark, and the ways out.

#include <array>

#include "platform/object.h"
#include "platform/sequence.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"
#include "player/game_rank.h"
#include "popups/popup.h"

class RankUI;
class SongData;
class TimingPanel;
struct SongUserData;

class PopupGameResult : public Popup {
public:
    static constexpr float kScoreCountDuration = 1.5f;

    platform::Handle<platform::Text> textSongTitle;
    platform::Handle<platform::Text> textScore;
    platform::Handle<platform::Text> textCombo;
    platform::Handle<platform::Text> textRewardJewel;
    platform::Handle<platform::Button> getBonusButton;
    platform::Handle<platform::Toggle> toggleFavorite;
    platform::Handle<platform::Object> bonusButtonEffect;
    platform::Handle<platform::Object> tagBest;
    platform::Handle<platform::Object> tagAllCombo;
    platform::Handle<RankUI> rankUI;
    platform::Handle<platform::Object> resultJewelStartObject;
    platform::Handle<platform::Object> bonusJewelStartObject;
    // How early or late the game's presses were, and the way to watch the game again.
    platform::Handle<TimingPanel> timingPanel;
    platform::Handle<platform::Button> watchButton;
    // What happened: the track's difficulty and whether it was cleared, and the count of each
    // judgement (indexed by JudgementType).
    platform::Handle<platform::Text> textOutcome;
    std::array<platform::Handle<platform::Text>, 4> textJudgementCount;
    // "#12 of 340" once the score server has re-played and ranked the game; hidden when the
    // game was not sent.
    platform::Handle<platform::Text> textOnlineRank;
    int resultJewel = 0;
    bool isRewardAdShowed = false;
    GameRank rank = GameRank::F;
    // Song records live for the whole run.
    SongData* songData = nullptr;
    // The player's record of that song; looked up again before each use, since the record
    // list may move when it grows.
    SongUserData* songUserData = nullptr;

    void SetCurrencyLayer() override;
    void OnPopupShow() override;

    // Called right after the popup is opened: grants, saves and starts the presentation.
    void SetData();
    void SetSongFavorite(bool isOn);
    void GetBonusRewardByAd();
    void GoToLobby();
    void Retry();
    // Plays the game just made again, from its replay.
    void WatchReplay();
    // Follows the game sent to the score server under `ticket` (0: not sent).
    void ShowOnlineRank(int ticket);

private:
    void GetBonusRewardByAdCallback();
    // Counts the results this popup has shown, so a late bonus finds the result it was for.
    int resultSerial = 0;
    SongUserData* RefreshSongUserData();
    platform::Sequence ResultAnimationCoroutine();
    platform::Sequence ScoreAnimationCoroutine();
    platform::Sequence OnlineRankCoroutine();
    int onlineTicket = 0;
    platform::SequenceHandle onlineRank;

    // A popup that does not overlap (a warning) hides this one and ends its presentation;
    // shown again, it plays the presentation anew.
    bool isPresenting = false;
    platform::SequenceHandle presentation;
};
