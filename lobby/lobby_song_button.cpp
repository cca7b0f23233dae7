/*
 * Draws one recycled row of the song list and carries out its buttons: play, practice, preview,
 * unlock, favourite, leaderboard and remove. SetData binds a song and Refresh redraws the row from
 * the song, the player's record and the music now playing. Clips, ads and popups answer later,
 * when the row may be destroyed or show another song, so their callbacks capture a Handle plus the
 * song or its id and compare before touching the row. Play and practice both end in GoToGameScene;
 * unlocks end in CollectSongUnlockPoint, whether or not the row is still there.
 */
#include "lobby/lobby_song_button.h"

#include <cstdio>

#include "app/scene_control_manager.h"
#include "audio/sound_manager.h"
#include "gameplay/game_manager.h"
#include "lobby/label_text.h"
#include "localisation/localizing_string_manager.h"
#include "online/online_module.h"
#include "platform/ui/rect_transform.h"
#include "player/player_data_manager.h"
#include "popups/lobby/popup_leaderboard.h"
#include "popups/lobby/popup_remove_song.h"
#include "popups/lobby/popup_unlock_song.h"
#include "popups/popup_manager.h"
#include "popups/popup_practice.h"
#include "popups/popup_warning.h"
#include "services/admob_manager.h"

using platform::Handle;
using platform::Object;

namespace {

constexpr float kUnlockAnimationDelay = 0.5f; // seconds after a rewarded ad
constexpr float kGameSceneWait = 1.0f;
constexpr int kPlayInterstitialCredit = 2;
constexpr int kTitleFontSize = 36;
constexpr int kTitleMinFontSize = 22;

// Accepts null, so callers can pass optional parts of the row directly. The object is switched
// only when its own active flag differs, which spares needless work as rows are redrawn during
// scrolling.
void SetShown(Object* object, bool shown) {
    if (object && object->active_self() != shown) object->set_active(shown);
}

} // namespace

// Null exactly when the row has no song. The result points at the player's own record, so a write
// through it, as in SetSongFavorite, changes the stored data.
SongUserData* LobbySongButton::songUserData() const {
    if (!songData) return nullptr;
    return &PlayerDataManager::Instance().GetSongUserData(songData->id);
}

Object* LobbySongButton::GetPlayButton() const {
    platform::Animator* play = buttonPlay.get();
    return play ? &play->object() : nullptr;
}

Object* LobbySongButton::LockObject() const {
    LockUI* lock = lockUI.get();
    return lock ? &lock->object() : nullptr;
}

void LobbySongButton::SetData(SongData* const& newData, int index,
                              DynamicScroll<SongData*>* parentScroll) {
    DynamicScrollItem<SongData*>::SetData(newData, index, parentScroll);
    songData = newData;
    if (songData) {
        // A stable name per song, so scripts can reach a row while it is shown.
        char name[24];
        // The longest int takes 11 characters with its sign, so the name needs at most 16 plus the
        // terminator and fits the buffer; `length` is therefore the real length of the text.
        int length = std::snprintf(name, sizeof name, "Song_%d", songData->id);
        object().set_name(std::string(name, static_cast<std::size_t>(length)));
    }
    Refresh();
}

// Redraws everything that depends on the song. The null check here also covers SetStars and
// SetSongName, which use songData without checking it themselves.
void LobbySongButton::Refresh() {
    if (!songData) return;
    SetLPPanel();
    SetPlayAndLockButton();
    const SongUserData& record = *songUserData();
    if (platform::Text* index = textSongIndex.get()) SetLabelNumber(*index, songData->id);
    if (platform::Text* score = textBestScore.get()) SetLabelNumber(*score, record.bestScore);
    // Set without notification: showing the stored value on a recycled row is not a choice by the
    // player and must not come back as one.
    if (platform::Toggle* favourite = toggleFavorite.get())
        favourite->set_is_on(record.isFavorite, platform::Notify::No);
    SetRanks(record);
    SetShown(tagNew.get(),
             PlayerDataManager::Instance().IsEqualCurrentVersion(songData->updateVersion));
    SetStars();
    SetSongName();
    SetShown(buttonRemove.get(), songData->IsMySong());
    // Songs of the player's own have no leaderboard button, and the others have it only while the
    // online account is enabled. That is why LobbyManager refreshes the list from its callback to
    // the online popup.
    SetShown(buttonLeaderboard.get(),
             !songData->IsMySong() && OnlineModule::Of(engine()).Account().enabled());
}

void LobbySongButton::OnClickLeaderboardButton() {
    if (!songData || songData->IsMySong()) return;
    SoundManager::Instance().PlaySFX("sfx_button");
    if (auto* popup = dynamic_cast<PopupLeaderboard*>(
            PopupManager::Instance().Open(PopupType::PopupLeaderboard, nullptr)))
        popup->SetData(songData->id);
}

void LobbySongButton::OnClickRemoveButton() {
    if (!songData || !songData->IsMySong()) return;
    SoundManager::Instance().PlaySFX("sfx_button");
    if (auto* popup = dynamic_cast<PopupRemoveSong*>(
            PopupManager::Instance().Open(PopupType::PopupRemoveSong, nullptr)))
        popup->SetData(songData->id);
}

// Badge i shows entry i of the best ranks. A missing entry or an F hides it, so with a single
// non-F entry the first badge is shown and the rest are hidden. The rank's enum value is the index
// into rankSprite; a value beyond that array leaves the sprite as it was.
void LobbySongButton::SetRanks(const SongUserData& record) {
    for (std::size_t i = 0; i < imageRank.size(); ++i) {
        platform::Image* badge = imageRank[i].get();
        if (!badge) continue;
        bool shown = i < record.bestRankList.size() && record.bestRankList[i] != GameRank::F;
        SetShown(&badge->object(), shown);
        if (!shown) continue;
        auto rank = static_cast<std::size_t>(record.bestRankList[i]);
        if (rank < rankSprite.size() && badge->sprite() != rankSprite[rank])
            badge->set_sprite(rankSprite[rank]);
    }
}

void LobbySongButton::SetStars() {
    Object* stars = tierparent.get();
    if (!stars) return;
    // Counting from 1 lets k be compared with the tier directly: with five children and tier 3,
    // children 0 to 2 are shown and 3 and 4 hidden. A tier above the child count shows them all.
    for (std::size_t k = 1; k <= stars->child_count(); ++k)
        SetShown(&stars->child(k - 1), songData->tier >= static_cast<int>(k));
}

void LobbySongButton::SetSongName() {
    platform::Text* label = textSongName.get();
    if (!label) return;
    LocalizingStringManager& texts = LocalizingStringManager::Instance();
    if (label->font() != texts.defaultFont) texts.SetFont(*label);
    // The title as GetSongShowData() gives it, read in place: a row is redrawn every time the
    // list recycles it, and a copy of the title per redraw would cost an allocation.
    char key[32];
    int length = std::snprintf(key, sizeof key, "SongInfo_%d", songData->id);
    auto found = texts.dicStringByKey.find(std::string_view(key, static_cast<std::size_t>(length)));
    // A song of the player's own has its own title, whatever texts the catalogue holds.
    if (!songData->IsMySong() && found != texts.dicStringByKey.end()) {
        SetLabelText(*label, found->second);
    } else {
        SetLabelText(*label, songData->GetSongShowData());
    }
    // A long title gets a smaller font rather than running into the favourite mark.
    const platform::RectTransform* box = label->object().get_component<platform::RectTransform>();
    // Measured from the label after the title is written, so the size fits what is shown. Twenty
    // Latin letters count as 20 × 0.56 = 11.2 ems; in a box 300 wide that gives 300 / 11.2, cut to
    // 26, which lies between the limits 22 and 36. The size is set on each redraw, so a short
    // title gets back the large font after a long one.
    if (box)
        label->set_font_size(
            FitFontSize(label->text(), box->size_delta().x, kTitleFontSize, kTitleMinFontSize));
    if (platform::Text* credit = textSongCredit.get()) {
        if (credit->font() != texts.defaultFont) texts.SetFont(*credit);
        length = std::snprintf(key, sizeof key, "SongCredit_%d", songData->id);
        auto line =
            texts.dicStringByKey.find(std::string_view(key, static_cast<std::size_t>(length)));
        // A song without a credit text gets an empty one, which clears the credit left by the song
        // this row showed before.
        SetLabelText(*credit, songData->IsMySong()                 ? songData->mySongArtist
                              : line != texts.dicStringByKey.end() ? line->second
                                                                   : std::string_view());
    }
}

// Chooses the preview button's state. No music file gives kStateNoMusic; otherwise the row counts
// as playing when the current music clip carries the song's name, and as ready in other cases. It
// asks SoundManager afresh, so it must run after the music has changed.
void LobbySongButton::SetLPPanel() {
    if (!songData) return;
    float state = kStateNoMusic;
    if (songData->IsExistMusicFile()) {
        AudioClipRef playing = SoundManager::Instance().GetPlayingMusicClip();
        state = playing && playing->name() == songData->name ? kStatePlaying : kStateReady;
    }
    if (platform::Animator* panel = LPPanelAnimation.get()) panel->set_float("SongState", state);
}

// The play and practice buttons and the lock exclude each other. While the song is locked, the
// lock also gets the unlock type, the price and the points collected so far.
void LobbySongButton::SetPlayAndLockButton() {
    if (!songData) return;
    PlayerDataManager& player = PlayerDataManager::Instance();
    bool open = player.IsSongUnlock(songData->id);
    SetShown(GetPlayButton(), open);
    SetShown(LockObject(), !open);
    SetShown(buttonPractice.get(), open);
    if (open) return;
    if (LockUI* lock = lockUI.get())
        lock->SetUnlockUI(songData->unlockType, songData->price,
                          player.GetSongUserData(songData->id).unlockPoint);
}

void LobbySongButton::SetSongFavorite(bool isOn) {
    SongUserData* record = songUserData();
    if (!record) return;
    record->isFavorite = isOn;
    if (platform::Toggle* favourite = toggleFavorite.get())
        favourite->set_is_on(record->isFavorite, platform::Notify::No);
}

// Starts the song in steps: the lock and the chart are checked, an interstitial may be shown, and
// the clip is requested, whose callback goes on to GoToGameScene. StartPractice uses this path
// too, so practice passes the same checks.
void LobbySongButton::OnClickPlayButton() {
    if (!songData) return;
    PlayerDataManager& player = PlayerDataManager::Instance();
    if (!player.IsSongUnlock(songData->id)) return;
    // A song whose chart cannot be read is not started; the player is told why.
    if (!songData->SetSongInfo()) {
        OpenWarning(WarningMessageType::Chart_Not_Playable);
        return;
    }
    // Asks for an interstitial only before the first game of a session, and not for a player who
    // has yet to play at all.
    if (!player.IsFirstPlay() && player.GetSessionPlayCount() == 0)
        AdMobManager::Instance().ShowInterstitial(kPlayInterstitialCredit);
    Handle<LobbySongButton> self(this);
    SongData* song = songData;
    songData->SetAudioClip([self, song](AudioClipRef clip) {
        // A row recycled to another song while the music loaded no longer speaks for this one.
        if (LobbySongButton* row = self.get(); row && row->songData == song)
            row->GoToGameScene(std::move(clip));
    });
}

void LobbySongButton::OnClickPracticeButton() {
    if (!songData || !PlayerDataManager::Instance().IsSongUnlock(songData->id)) return;
    if (!songData->SetSongInfo()) {
        OpenWarning(WarningMessageType::Chart_Not_Playable);
        return;
    }
    Handle<LobbySongButton> self(this);
    SongData* song = songData;
    // The popup's answer may come after the row has been recycled, hence the comparison with the
    // captured song before StartPractice is called.
    if (auto* popup = dynamic_cast<PopupPractice*>(
            PopupManager::Instance().Open(PopupType::PopupPractice, nullptr)))
        popup->SetData(songData, PracticeSetup{}, [self, song](PracticeSetup setup) {
            if (LobbySongButton* row = self.get(); row && row->songData == song)
                row->StartPractice(setup);
        });
}

void LobbySongButton::StartPractice(const PracticeSetup& setup) {
    // Kept in a field because the clip may arrive later; GoToGameScene picks the setup up from
    // here.
    practiceToStart = setup;
    OnClickPlayButton();
}

void LobbySongButton::GoToGameScene(AudioClipRef /*clip*/) {
    if (!GameManager::SetSongData(songData)) {
        // Dropped on failure too, or the next ordinary play from this row would start as practice.
        practiceToStart.reset();
        OpenWarning(WarningMessageType::Chart_Not_Playable);
        return;
    }
    // Called for ordinary games as well: the empty value then replaces whatever setup an earlier
    // practice game left in GameManager.
    GameManager::SetPractice(practiceToStart);
    practiceToStart.reset();
    SoundManager& sound = SoundManager::Instance();
    sound.RemoveMusic();
    sound.PlaySFX("sfx_play_button");
    if (platform::Animator* play = buttonPlay.get()) (void)play->play(kPlayAnimation);
    SceneControlManager::Instance().LoadSceneAsync(SceneType::Game, LoadingType::Fade_Default,
                                                   kGameSceneWait);
}

// Toggles the preview. If this song's clip is playing, the music stops and redrawing this row's
// panel is enough; otherwise the clip is requested and SongPlay takes over once it arrives.
void LobbySongButton::OnClickSongPlayButton() {
    if (!songData) return;
    SoundManager& sound = SoundManager::Instance();
    sound.PlaySFX("sfx_button");
    AudioClipRef playing = sound.GetPlayingMusicClip();
    if (playing && playing->name() == songData->name) {
        sound.RemoveMusic();
        SetLPPanel();
        return;
    }
    Handle<LobbySongButton> self(this);
    SongData* song = songData;
    songData->SetAudioClip([self, song](AudioClipRef clip) {
        if (LobbySongButton* row = self.get(); row && row->songData == song)
            row->SongPlay(std::move(clip));
    });
}

void LobbySongButton::SongPlay(AudioClipRef clip) {
    SoundManager::Instance().PlayMusic(std::move(clip), true);
    // The whole list is refreshed because another row may still be drawn as playing. This comes
    // after PlayMusic, since each row compares itself with the current clip.
    if (DynamicScroll<SongData*>* list = parentScroll.get()) list->RefreshAllItem();
}

// Jewel songs go through a balance check and a confirmation; other unlock types show a rewarded ad
// worth one point. With a price of 100 and 70 jewels, the player is told that 30 are missing and
// no confirmation opens.
void LobbySongButton::UnlockSong() {
    if (!songData) return;
    PlayerDataManager& player = PlayerDataManager::Instance();
    if (player.IsSongUnlock(songData->id)) return;
    if (songData->unlockType == UnlockType::Jewel) {
        if (player.GetJewel() < songData->price) {
            OpenNotEnoughJewel(songData->price - player.GetJewel());
            return;
        }
        // Jewels are spent only once the player confirms.
        auto* confirm = dynamic_cast<PopupUnlockSong*>(
            PopupManager::Instance().Open(PopupType::PopupUnlockSong, nullptr));
        if (!confirm) return;
        const platform::Text* title = textSongName.get();
        Handle<LobbySongButton> self(this);
        SongData* song = songData;
        // The purchase callback captures the song itself, so it can complete without the row. The
        // SongData must stay alive until the popup is answered.
        confirm->SetData(title ? title->text() : songData->GetSongShowData(), songData->price,
                         player.GetJewel(), [self, song] { UnlockSongByJewel(self, *song); });
        return;
    }
    Handle<LobbySongButton> self(this);
    int songId = songData->id;
    AdMobManager::Instance().ShowRewardAd([self, songId] {
        LobbySongButton* row = self.get();
        // The row must also be active, because UnlockSongByAdsCallback starts a timed sequence on
        // it. Whichever branch runs, the song receives exactly one point.
        if (row && row->songData && row->songData->id == songId && row->is_active_and_enabled()) {
            row->UnlockSongByAdsCallback();
            return;
        }
        // The row went away or shows another song now: the point still belongs to this song.
        PlayerDataManager::Instance().CollectSongUnlockPoint(songId, 1);
    });
}

// Completes a confirmed purchase and needs the row only for the visual feedback. Checking the lock
// again keeps a song unlocked in the meantime from being paid for twice.
void LobbySongButton::UnlockSongByJewel(Handle<LobbySongButton> row, SongData& song) {
    PlayerDataManager& player = PlayerDataManager::Instance();
    if (player.IsSongUnlock(song.id)) return;
    // The balance may have changed while the question was open.
    if (player.GetJewel() < song.price) {
        OpenNotEnoughJewel(song.price - player.GetJewel());
        return;
    }
    // The full price is credited as unlock points in one go, and the same amount is taken from the
    // jewels.
    player.CollectSongUnlockPoint(song.id, song.price);
    player.UseJewel(song.price);
    LobbySongButton* shown = row.get();
    if (!shown || shown->songData != &song) return;
    shown->PlayUnlockAnimation();
    shown->SetPlayAndLockButton();
}

void LobbySongButton::UnlockSongByAdsCallback() {
    if (!songData) return;
    // The point is recorded before the delay, so it does not depend on the animation sequence
    // running to its end.
    PlayerDataManager::Instance().CollectSongUnlockPoint(songData->id, 1);
    start_sequence(DelayUnlockAnimation());
}

// Waits half a second after the ad, then plays the effect and redraws the buttons. The row shows
// the play button if the point was enough, or the lock with its new count if more are needed.
platform::Sequence LobbySongButton::DelayUnlockAnimation() {
    co_await platform::Seconds(kUnlockAnimationDelay);
    PlayUnlockAnimation();
    SetPlayAndLockButton();
}

void LobbySongButton::PlayUnlockAnimation() {
    if (platform::ParticleEffect* burst = unlockparticle.get()) burst->play();
    if (platform::Animator* glow = glowAnimation.get()) {
        // Stopped first so that a glow still running from an earlier unlock point does not carry
        // on into this one.
        glow->stop();
        (void)glow->play(kGlowAnimation);
    }
    SoundManager::Instance().PlaySFX("sfx_play_unlock");
}
