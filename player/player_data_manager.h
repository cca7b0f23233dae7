#pragma once
// Owner of the player's progress. The record is read once when the component is created and
// written to the preferences store only at the save points: the application going to the
// background or quitting (this component's own hooks), a game's result and a finished
// calibration (their owners call SaveUserData). Changes in between live only in memory.

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "app/mono_singleton.h"
#include "platform/event.h"
#include "platform/math.h"
#include "player/game_rank.h"
#include "player/note_type.h"
#include "player/player_data_links.h"
#include "player/user_data.h"

class PlayerDataManager : public MonoSingleton<PlayerDataManager> {
public:
    // Raised with the new balance after every jewel change, before the change returns.
    using JewelChangeEvent = platform::Event<int>;

    UserData userData;
    int sessionPlayCount = 0; // games started in this run; never stored
    JewelChangeEvent jewelChangeEvent;

    // Reads the record from the store: a missing or empty value gives a new record; a stored
    // record comes back with isFirstPlay false. Stored text that is not a readable record is
    // kept under "UserData.corrupt" (a warning goes to stderr) and a new record is used; an
    // earlier copy with other text moves the new one to "UserData.corrupt.2", ".3", ...
    void LoadUserData();
    // Hands the record's desktop keys to the device (after a load, and when they change).
    void ApplyKeyBindings();
    // Writes the record to the store and the store to disk; only the registered instance does.
    // A save that fails keeps the record in memory for the next save point and tells the
    // player once (until a save succeeds again).
    void SaveUserData();

    float GetSoundDelay() const { return userData.soundDelay; }
    // Also marks the calibration as done. A delay that is not a finite number is refused.
    void SetSoundDelay(float delay);
    // The sound output's latency, in seconds, once it is known, and the game's step. A new
    // player's delay starts at it, so that the beat is heard as its note reaches the line:
    // taken once, only by a record that was never stored and whose player has set no delay.
    // A stored record keeps its delay, whatever the device. The music can only start on a
    // step, so the delay taken is the latency to the nearest step plus half a step: the
    // music then starts on the step nearest to where the latency would have it, never more
    // than half a step from the line, however the steps' times add up. False while the record
    // is kept aside (offer it again later), true once the offer is settled.
    bool OfferDeviceSoundDelay(double latency, double step);
    bool IsFirstPlay() const { return userData.isFirstPlay; }
    bool IsSyncRhythmComplete() const { return userData.isSyncComplete; }

    // The balance saturates at the limits of an int instead of wrapping.
    int GetJewel() const { return userData.jewel; }
    // No balance check here: callers compare GetJewel() with the price first.
    void UseJewel(int useJewel);
    void GainJewel(int gainJewel, platform::Vec2 effectStartPos, float effectDelay);

    bool IsTutorialCompleteNote(NoteType type) const;
    void AddTutorialCompleteNote(NoteType type);

    void AddTotalPlayCount();
    int GetTotalPlayCount() const { return userData.totalPlayCount; }
    int GetSessionPlayCount() const { return sessionPlayCount; }
    void AddSessionPlayCount();

    // The record of song `id` (its catalogue position; for the player's own songs, the record
    // kept under the song's own id); the list first grows to the catalogue's size. The reference
    // lasts until the list grows again: do not keep it across frames.
    SongUserData& GetSongUserData(int id);
    // True when the song is open; a free song, or one with enough points, is opened here.
    bool IsSongUnlock(int id);
    void ChangeSongUnlockState(int id);
    void CollectSongUnlockPoint(int id, int gainPoint);
    // Songs whose best rank on track 0 is `rank`; songs without a result are never counted.
    int RankCount(GameRank rank);

    void SetShowedRateUsPopup() { userData.isShowedRateUsPopup = true; }
    bool GetShowedRateUsPopup() const { return userData.isShowedRateUsPopup; }
    // True when `versionNumber` is the running application's version number.
    bool IsEqualCurrentVersion(int versionNumber) const;

    // While a replay plays, the game runs on a copy of the record: the player's own record is
    // kept aside, the save points write it in place of the copy, and it comes back afterwards.
    void KeepRecordAside();
    void PutRecordBack();
    bool IsRecordKeptAside() const { return m_kept.has_value(); }
    // The player's own record: what the save points write.
    const UserData& PlayersRecord() const { return m_kept ? *m_kept : userData; }

    // The record as SaveUserData would write it (the headless `record` command traces this).
    nlohmann::ordered_json StoredRecordJson() const {
        return user_data_to_json(m_kept ? *m_kept : userData);
    }

    // The catalogue and the jewel counter; null puts back the default, which knows neither.
    void SetLinks(std::unique_ptr<PlayerDataLinks> links);
    // Gives every catalogue song its record now (a new catalogue, the links installed), so a
    // large catalogue does not grow the list in the middle of the lobby's first frames.
    void GrowSongRecords();
    PlayerDataLinks& Links() { return *m_links; }

protected:
    void awake() override;
    void update() override;
    void on_application_background() override { SaveUserData(); }
    void on_application_quit() override { SaveUserData(); }

private:
    bool IsRegisteredInstance() const { return _instance.get() == this; }
    std::vector<SongUserData>& SongRecords() { return userData.SongUserData(m_links->SongCount()); }
    void SetJewel(int jewel);

    std::unique_ptr<PlayerDataLinks> m_links = std::make_unique<PlayerDataLinks>();
    SongUserData m_noSong; // answered for an id below 0, so such a call changes nothing stored
    std::optional<UserData> m_kept;
    int m_keptSessionPlayCount = 0;
    // A failed save the player has not been told of yet, and whether they were told.
    platform::SaveProblem m_untoldSaveProblem = platform::SaveProblem::None;
    bool m_toldSaveProblem = false;
    // A stored record that could not be read in full, until the player is told.
    RecordReadProblem m_untoldReadProblem = RecordReadProblem::None;
    bool m_deviceDelayOffered = false;
};
