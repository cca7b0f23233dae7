#pragma once
// One row of the lobby's song list: number, title, stars, best score, best rank per track, a
// new-song marker, a favourite toggle, a record-style preview panel, and either the play button
// (an open song) with a practice button, or the lock badge with the unlock price. A row holds no
// state of its own beyond its bindings: it is rebound whenever the list recycles it.

#include <optional>
#include <string>
#include <vector>

#include "audio/sound_lists.h"
#include "gameplay/practice.h"
#include "lobby/dynamic_scroll.h"
#include "lobby/lock_ui.h"
#include "platform/motion/animator.h"
#include "platform/motion/particle_effect.h"
#include "platform/sequence.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"
#include "player/user_data.h"
#include "songs/song_data.h"

class LobbySongButton : public DynamicScrollItem<SongData*> {
public:
    // The record panel's "SongState": music not on the device, on the device, playing now.
    static constexpr float kStateNoMusic = 0;
    static constexpr float kStateReady = 1;
    static constexpr float kStatePlaying = 2;
    // States of the play button's and the glow's animations.
    static constexpr const char* kPlayAnimation = "Play";
    static constexpr const char* kGlowAnimation = "Glow";

    // The song shown. Catalogue records live for the whole run.
    SongData* songData = nullptr;

    platform::Handle<platform::Text> textSongIndex;
    platform::Handle<platform::Text> textSongName;
    platform::Handle<platform::Text> textBestScore;
    // The localised text "SongCredit_{id}" where the song has one (artist and licence), else empty.
    platform::Handle<platform::Text> textSongCredit;
    std::vector<platform::Handle<platform::Image>> imageRank; // one per track, in track order
    platform::Handle<platform::Toggle> toggleFavorite;
    platform::Handle<platform::Object> buttonRemove; // shown for songs of the player's own
    // Shown for catalogue songs while online is on.
    platform::Handle<platform::Object> buttonLeaderboard;
    platform::Handle<platform::Object> tierparent; // its children are the stars
    platform::Handle<platform::Animator> buttonPlay;
    platform::Handle<platform::Animator> LPPanelAnimation;
    platform::Handle<LockUI> lockUI;
    platform::Handle<platform::Object> tagNew;
    platform::Handle<platform::Animator> glowAnimation;
    platform::Handle<platform::ParticleEffect> unlockparticle;
    std::vector<std::string> rankSprite; // the badge pictures, indexed by GameRank

    // The player's record of the song shown, looked up afresh (the store's list may move).
    SongUserData* songUserData() const;

    void SetData(SongData* const& newData, int index,
                 DynamicScroll<SongData*>* parentScroll) override;
    void Refresh() override;
    // Asks whether to remove this song of the player's own (PopupRemoveSong).
    void OnClickRemoveButton();
    // The song's online leaderboard (PopupLeaderboard).
    void OnClickLeaderboardButton();
    void SetPlayAndLockButton();
    void SetLPPanel();
    void SetSongFavorite(bool isOn);
    void OnClickPlayButton();
    // Opens the practice set-up for this song; its Start plays the song as practice.
    void OnClickPracticeButton();
    void StartPractice(const PracticeSetup& setup);
    void OnClickSongPlayButton();
    void SongPlay(AudioClipRef clip);
    void GoToGameScene(AudioClipRef clip);
    void UnlockSong();
    void PlayUnlockAnimation();
    platform::Sequence DelayUnlockAnimation();
    void UnlockSongByAdsCallback();
    platform::Object* GetPlayButton() const;

    platform::Handle<platform::Object> buttonPractice;

private:
    std::optional<PracticeSetup> practiceToStart;
    // The lock badge's object, shown in place of the play button while the song is locked.
    platform::Object* LockObject() const;
    void SetSongName();
    // The confirmed jewel unlock of `song`; `row` gets the animation if it still shows it.
    static void UnlockSongByJewel(platform::Handle<LobbySongButton> row, SongData& song);
    void SetRanks(const SongUserData& record);
    void SetStars();
};
