/*
 * Settles a finished game and then presents it. SetData does the one-time work: it works out and
 * grants the jewels, fills the labels, saves the song record and starts the presentation sequence.
 * That sequence stamps the rank, counts the score up and shows the tags, and can be replayed from
 * OnPopupShow without granting or saving again. The bonus arrives later through an advertisement
 * callback, which uses a serial number to tell whether this result is still the one on show.
 */
#include "popups/game/popup_game_result.h"

#include <algorithm>
#include <iostream>
#include <string>

#include "app/scene_control_manager.h"
#include "audio/sound_manager.h"
#include "gameplay/game_manager.h"
#include "gameplay/judgement_type.h"
#include "gameplay/replay/replay_module.h"
#include "gameplay/replay/timing_feedback.h"
#include "localisation/localizing_string_manager.h"
#include "player/player_data_manager.h"
#include "popups/game/popup_game_over.h"
#include "popups/game/rank_ui.h"
#include "popups/game/timing_panel.h"
#include "popups/popup_manager.h"
#include "services/admob_manager.h"
#include "services/app_event_manager.h"
#include "songs/song_data.h"
#include "ui/ui_manager.h"

namespace {

constexpr float kRewardEffectDelay = 2.0f;

// Gives the spot's viewport position as the start point for GainJewel; an unset or vanished spot
// falls back to the middle, 0.5 by 0.5.
platform::Vec2 ViewportOf(const platform::Handle<platform::Object>& spot) {
    if (const platform::Object* object = spot.get())
        return PopupManager::Instance().GetViewPortPos(*object);
    return {0.5f, 0.5f};
}

void SetActive(const platform::Handle<platform::Object>& object, bool active) {
    if (platform::Object* o = object.get()) o->set_active(active);
}

void SetText(const platform::Handle<platform::Text>& label, std::string text) {
    if (platform::Text* t = label.get()) t->set_text(std::move(text));
}

void SetTextParam(const platform::Handle<platform::Text>& label, const std::string& key,
                  const std::string& param) {
    if (platform::Text* t = label.get())
        LocalizingStringManager::Instance().SetLangValueParam(*t, key, param, false);
}

// Indexed like judgementCount and textJudgementCount, so the order must follow JudgementType. The
// loop in SetData runs over this array, while the popup has four labels: a new judgement needs a
// key here and a label there.
constexpr std::array<const char*, kJudgementTypeCount> kJudgementKeys = {
    "Popup_Result_Perfect", "Popup_Result_Great", "Popup_Result_Good", "Popup_Result_Miss"};

} // namespace

void PopupGameResult::SetCurrencyLayer() {
    UIManager::Instance().SetCurrencyLayer(true);
}

// On first opening isPresenting is still false, so nothing starts here and SetData starts the
// presentation. When the popup is shown again after being hidden midway, the flag is still true
// and the sequence restarts from its beginning.
void PopupGameResult::OnPopupShow() {
    SetCurrencyLayer();
    PopupGameOver::ShowGameScore(false);
    GameManager::Instance().GameCameraOnOff(false);
    if (isPresenting && !presentation.running())
        presentation = start_sequence(ResultAnimationCoroutine());
}

// Updates the member and also returns it, so a caller can test and use the fresh pointer in one
// step. Null when there is no song.
SongUserData* PopupGameResult::RefreshSongUserData() {
    songUserData =
        songData ? &PlayerDataManager::Instance().GetSongUserData(songData->id) : nullptr;
    return songUserData;
}

void PopupGameResult::SetData() {
    GameManager& game = GameManager::Instance();
    PlayerDataManager& player = PlayerDataManager::Instance();
    SoundManager::Instance().RemoveMusic();
    songData = GameManager::GetSongData();
    RefreshSongUserData();
    // Any bonus still pending from an earlier result now carries an older number and no longer
    // matches this one.
    ++resultSerial;
    rank = game.GetRank();
    // Read before this game is saved, so a first clear counts as not cleared before.
    bool clearedBefore = songUserData && songUserData->clearCount != 0;
    // The amount is kept in the member because the bonus and the final total are both multiples of
    // it.
    resultJewel = game.GetResultJewelCount(rank, game.GetCurrentSongDifficulty(), clearedBefore);
    player.GainJewel(resultJewel, ViewportOf(resultJewelStartObject), kRewardEffectDelay);

    // From here the widgets are put back to their starting state, since an earlier result may have
    // locked the bonus button or left tags showing.
    isRewardAdShowed = false;
    if (platform::Button* bonus = getBonusButton.get()) bonus->set_interactable(true);
    SetActive(bonusButtonEffect, true);
    if (RankUI* stamp = rankUI.get()) stamp->OffAllUI();
    SetActive(tagBest, false);
    SetActive(tagAllCombo, false);
    SetText(textScore, "0");
    SetText(textCombo, "Combo x" + std::to_string(game.maxCombo));
    SetText(textSongTitle, songData ? songData->GetSongShowData() : std::string());
    SetText(textRewardJewel, std::to_string(resultJewel));
    LocalizingStringManager& texts = LocalizingStringManager::Instance();
    SetTextParam(textOutcome, game.isClearGame ? "Popup_Result_Cleared" : "Popup_Result_Failed",
                 texts.GetLangValue("Difficulty_" + std::string(tapline::difficulty_name(
                                                        game.GetCurrentSongDifficulty()))));
    for (std::size_t i = 0; i < kJudgementKeys.size(); ++i)
        SetTextParam(textJudgementCount[i], kJudgementKeys[i],
                     std::to_string(game.judgementCount[i]));
    // Set without notifying, so that filling in the stored mark is not taken for a tap by the
    // player.
    if (platform::Toggle* favorite = toggleFavorite.get())
        favorite->set_is_on(songUserData && songUserData->isFavorite, platform::Notify::No);
    if (TimingPanel* timing = timingPanel.get())
        timing->Show(SummariseTiming(game.playLog.PressOffsetsMs()));
    ReplayModule& replays = ReplayModule::Of(engine());
    // This game's replay is finished just after this (it records this frame too).
    if (platform::Button* watch = watchButton.get()) {
        const ReplayData* replay = replays.WatchableReplay();
        // While the game is still being recorded its replay cannot be checked yet, so the button
        // is shown on trust; otherwise the replay must be of this very song.
        watch->object().set_active(replays.RecordingGame() ||
                                   (songData && replay && replay->header.song == songData->name));
    }
    // A game on a copy of the record (a watched one): nothing earned or marked here would stay.
    if (PlayerDataManager::Instance().IsRecordKeptAside()) {
        if (platform::Button* bonus = getBonusButton.get()) bonus->set_interactable(false);
        SetActive(bonusButtonEffect, false);
        if (platform::Toggle* favorite = toggleFavorite.get()) favorite->set_interactable(false);
    } else if (platform::Toggle* favorite = toggleFavorite.get()) {
        // Undoes the lock a watched game may have left on the toggle; the bonus button was already
        // unlocked above.
        favorite->set_interactable(true);
    }

    // Saved before the presentation begins, so leaving during the animation cannot skip it. It
    // must stay after the jewel calculation, which needs the clear count from before this game.
    if (RefreshSongUserData()) game.SaveUserSongData(*songUserData, rank);
    // Ends a presentation still running from an earlier result, so that two sequences never write
    // the same labels.
    stop_all_sequences();
    isPresenting = true;
    presentation = start_sequence(ResultAnimationCoroutine());
}

platform::Sequence PopupGameResult::ResultAnimationCoroutine() {
    co_await platform::Seconds(0.5f);
    if (RankUI* stamp = rankUI.get()) stamp->ShowRankAnimation(rank);
    co_await ScoreAnimationCoroutine();
    // Cleared before the rating popup can open: if that popup hides this one, showing it again
    // must not replay the whole presentation.
    isPresenting = false;
    PlayerDataManager& player = PlayerDataManager::Instance();
    // The rating request needs an S rank, a total play count other than 1, no earlier request, and
    // a record that is not a temporary copy.
    if (rank == GameRank::S && player.GetTotalPlayCount() != 1 && !player.GetShowedRateUsPopup() &&
        !player.IsRecordKeptAside()) {
        // The flag first: opening may hide this popup, which ends this sequence.
        player.SetShowedRateUsPopup();
        PopupManager::Instance().Open(PopupType::PopupRateUs, nullptr);
    }
}

platform::Sequence PopupGameResult::ScoreAnimationCoroutine() {
    const int final = GameManager::Instance().currentScore;
    co_await platform::Seconds(0.1f);
    SoundManager::Instance().PlaySFX("sfx_result_score");
    int shown = 0;
    float elapsed = 0;
    // Each frame covers the share of the remaining distance that dt has of the remaining time.
    // With a final score of 1000 and frames of 0.1 s, the first step is 0.1 * 1000 / 1.4, shown as
    // 71, and the second adds 0.1 * 929 / 1.3, giving 142.
    while (shown != final && elapsed < kScoreCountDuration) {
        float dt = engine().time().delta_time();
        elapsed += dt;
        // Checked again because elapsed has just grown: the division below needs a remaining time
        // above zero.
        if (elapsed >= kScoreCountDuration) break;
        float next = static_cast<float>(shown) +
                     dt * static_cast<float>(final - shown) / (kScoreCountDuration - elapsed);
        // A long frame near the end would overshoot. At 500 of 1000 with dt 0.4 and 0.1 s left,
        // the step gives 2500, which is held to 1000.
        next = final >= shown ? std::min(next, static_cast<float>(final))
                              : std::max(next, static_cast<float>(final));
        shown = static_cast<int>(next); // toward zero
        SetText(textScore, std::to_string(shown));
        co_await platform::NextFrame();
    }
    // Truncation and the early break can leave the count short, so the exact score is written
    // last.
    SetText(textScore, std::to_string(final));
    // The save has already raised the best score to at least this one: the tag marks a new
    // best or a tie with the old one.
    // A score of 0 ties any untouched best, but a "Best" on it reads as a fault: not shown.
    SongUserData* record = RefreshSongUserData();
    SetActive(tagBest, record && final >= record->bestScore && final > 0);
    SetActive(tagAllCombo, GameManager::Instance().IsAllCombo());
}

void PopupGameResult::SetSongFavorite(bool isOn) {
    SongUserData* record = RefreshSongUserData();
    if (!record) return;
    // Written straight into the player's record; the toggle is then set from it without notifying,
    // which keeps this method from being called again by its own change.
    record->isFavorite = isOn;
    if (platform::Toggle* favorite = toggleFavorite.get())
        favorite->set_is_on(record->isFavorite, platform::Notify::No);
}

// The amount and serial are copied now because SetData may replace both before the reward arrives.
// The handle, unlike a plain pointer, can be tested once the popup is gone.
void PopupGameResult::GetBonusRewardByAd() {
    platform::Handle<PopupGameResult> self(this);
    const int bonus = 2 * resultJewel;
    const int serial = resultSerial;
    AdMobManager::Instance().ShowRewardAd([self, bonus, serial] {
        PopupGameResult* popup = self.get();
        // If the serial was 3 when the video was asked for and is 4 now, the popup shows another
        // result, so its button and labels are left alone.
        if (popup && popup->resultSerial == serial && PopupManager::Instance().IsPopupOpen(popup)) {
            popup->GetBonusRewardByAdCallback();
            return;
        }
        // Earned after the player left this result: the jewels are theirs all the same.
        PlayerDataManager::Instance().GainJewel(bonus, {0.5f, 0.5f}, 0);
    });
}

void PopupGameResult::GetBonusRewardByAdCallback() {
    // Makes GoToLobby and Retry skip their interstitial, as the player has already watched a video
    // for this result.
    isRewardAdShowed = true;
    if (platform::Button* bonus = getBonusButton.get()) bonus->set_interactable(false);
    SetActive(bonusButtonEffect, false);
    // For a reward of 10 this adds 20, and the label below then reads 30.
    PlayerDataManager::Instance().GainJewel(2 * resultJewel, ViewportOf(bonusJewelStartObject), 0);
    // The field shows what this result earned in all: the reward and the bonus on top.
    SetText(textRewardJewel, std::to_string(3 * resultJewel));
}

void PopupGameResult::GoToLobby() {
    if (!isRewardAdShowed) AdMobManager::Instance().ShowInterstitial(1);
    SceneControlManager::Instance().LoadSceneAsync(SceneType::Lobby, LoadingType::Fade_Default, 1);
    AppEventManager::Instance().SendAppEventInitialLaunchFunnel(
        AppEventManager::InitialLaunchFunnelSteps::_09GameEnd);
}

void PopupGameResult::Retry() {
    if (!isRewardAdShowed) AdMobManager::Instance().ShowInterstitial(1);
    SceneControlManager::Instance().LoadSceneAsync(SceneType::Game, LoadingType::Fade_Default, 1);
    AppEventManager::Instance().SendAppEventInitialLaunchFunnel(
        AppEventManager::InitialLaunchFunnelSteps::_09GameEnd);
}

// The button can be visible before the recording is finished, so a missing replay simply does
// nothing. If playback is refused, the reason goes to the error stream and the result stays up.
void PopupGameResult::WatchReplay() {
    ReplayModule& replays = ReplayModule::Of(engine());
    const ReplayData* replay = replays.WatchableReplay();
    if (!replay || !songData) return;
    if (auto watching = replays.Play(*replay, *songData, ReplayModule::Mode::Watch); !watching)
        std::cerr << "warning: the replay cannot be watched: " << watching.error().message << '\n';
}
