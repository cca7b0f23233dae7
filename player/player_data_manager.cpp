/*
 * Keeps the player's record in memory as userData: loaded in awake, changed by the methods below,
 * and written out only by SaveUserData, so a change lasts only once a save follows it. Loading and
 * saving leave any problem in an "untold" field, and update passes it to the links until they
 * report it shown. The links also supply song rules and the jewel display. KeepRecordAside and
 * PutRecordBack bracket a stretch in which userData may be changed and then restored.
 */
#include "player/player_data_manager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <string>

#include "platform/preferences.h"
#include "player/stored_user_data.h"
#include "services/global_setting.h"

void PlayerDataManager::awake() {
    MonoSingleton<PlayerDataManager>::awake();
    LoadUserData();
}

void PlayerDataManager::LoadUserData() {
    platform::Preferences& store = engine().preferences();
    if (IsRegisteredInstance() && !store.load_warnings().empty())
        std::cerr << "warning: preferences store: " << store.load_warnings() << '\n';
    StoredUserData stored = LoadStoredUserData(store);
    if (!stored.warning.empty()) std::cerr << "warning: " << stored.warning << '\n';
    userData = std::move(stored.record);
    // An instance that is not the registered one still gets a record to read, but must not set the
    // device's keys or raise warnings.
    if (!IsRegisteredInstance()) return;
    ApplyKeyBindings();
    // The player hears of a damaged store as of a damaged record: what they lost is the same.
    m_untoldReadProblem = stored.problem;
    // The record's own problem comes first; the store's is used only when the record reported
    // none.
    if (m_untoldReadProblem == RecordReadProblem::None && store.store_was_bad())
        m_untoldReadProblem = store.used_previous_store() ? RecordReadProblem::PreviousCopy
                                                          : RecordReadProblem::NewRecord;
    if (store.in_use_elsewhere()) m_untoldSaveProblem = platform::SaveProblem::InUse;
}

void PlayerDataManager::ApplyKeyBindings() {
    const PlayerOptions& options = userData.options;
    // The slots are fixed: 0 to 2 tap, 3 left, 4 right, 5 spread. With fewer than three tap keys
    // the spare slots stay empty, so the slide keys never shift; a fourth tap key is ignored.
    std::array<std::string, 6> names;
    for (std::size_t i = 0; i < 3 && i < options.tapKeys.size(); ++i)
        names[i] = options.tapKeys[i];
    names[3] = options.slideLeftKey;
    names[4] = options.slideRightKey;
    names[5] = options.spreadKey;
    engine().device().set_play_keys(names);
}

void PlayerDataManager::SaveUserData() {
    if (!IsRegisteredInstance()) return;
    platform::Preferences& store = engine().preferences();
    store.set_string(kUserDataKey, user_data_to_text(PlayersRecord()));
    if (auto saved = store.save(); !saved) {
        std::cerr << "warning: the player record was not saved: " << saved.error().message << '\n';
        engine().trace("save_failed", {{"message", saved.error().message}});
        // Once the player has been told, repeated failures stay quiet; a successful save clears
        // the flag so that a later failure is told again.
        if (!m_toldSaveProblem) m_untoldSaveProblem = store.last_save_problem();
        return;
    }
    m_toldSaveProblem = false;
    m_untoldSaveProblem = platform::SaveProblem::None;
    engine().trace("save");
}

void PlayerDataManager::KeepRecordAside() {
    // A second call must not replace the first copy, which holds the record from before the
    // changes.
    if (m_kept) return;
    m_kept = userData;
    m_keptSessionPlayCount = sessionPlayCount;
}

void PlayerDataManager::PutRecordBack() {
    if (!m_kept) return;
    userData = std::move(*m_kept);
    // A moved-from optional still counts as holding a value; without the reset the next
    // KeepRecordAside would return early and keep nothing.
    m_kept.reset();
    sessionPlayCount = m_keptSessionPlayCount;
    m_links->SetJewelText(userData.jewel);
    jewelChangeEvent.emit(userData.jewel);
}

void PlayerDataManager::update() {
    if (IsRegisteredInstance()) {
        const platform::SaveProblem late = engine().preferences().take_late_save_problem();
        if (late != platform::SaveProblem::None) {
            std::cerr << "warning: the player record was not stored on the device\n";
            engine().trace("save_failed", {{"message", "not stored on the device"}});
            if (!m_toldSaveProblem) m_untoldSaveProblem = late;
        }
    }
    if (m_untoldReadProblem != RecordReadProblem::None) {
        // A refusal leaves the problem in place for the next update, and a waiting save warning
        // stays behind it, so the two are not raised together.
        if (!m_links->TellReadProblem(m_untoldReadProblem)) return;
        m_untoldReadProblem = RecordReadProblem::None;
    }
    if (m_untoldSaveProblem == platform::SaveProblem::None) return;
    if (!m_links->TellSaveFailed(m_untoldSaveProblem)) return;
    m_untoldSaveProblem = platform::SaveProblem::None;
    m_toldSaveProblem = true;
}

void PlayerDataManager::SetSoundDelay(float delay) {
    if (!std::isfinite(delay)) {
        std::cerr << "warning: sound delay " << delay << " refused: not a finite number\n";
        return;
    }
    userData.soundDelay = delay;
    // Marking the sync complete also stops OfferDeviceSoundDelay from replacing this value.
    userData.isSyncComplete = true;
}

// Returns false only while a record is kept aside, when the offer is not used up and can be made
// again. True means it was dealt with, even if the delay was left alone.
bool PlayerDataManager::OfferDeviceSoundDelay(double latency, double step) {
    if (m_kept) return false;
    if (m_deviceDelayOffered) return true;
    m_deviceDelayOffered = true;
    if (!userData.isFirstPlay || userData.isSyncComplete) return true;
    // Written as !(step > 0) so that NaN is refused along with zero and negatives, before the
    // division.
    if (!std::isfinite(latency) || latency < 0 || latency > 1 || !(step > 0)) return true;
    // Rounds to whole steps and adds half a step: latency 0.045 with step 0.02 gives 2 steps,
    // 0.04, plus 0.01, so 0.05. The result is then rounded to milliseconds.
    const double delay = std::round(latency / step) * step + step / 2;
    userData.soundDelay = static_cast<float>(std::round(delay * 1000) / 1000);
    engine().trace("sound_delay",
                   {{"from", "device"}, {"seconds", std::round(delay * 1000) / 1000}});
    return true;
}

void PlayerDataManager::SetJewel(int jewel) {
    userData.jewel = jewel;
    engine().trace("jewel", {{"balance", jewel}});
}

void PlayerDataManager::UseJewel(int useJewel) {
    // Widened before negating, since the lowest int has no positive counterpart in an int.
    SetJewel(platform::saturating_add(userData.jewel, -std::int64_t{useJewel}));
    m_links->SetJewelText(userData.jewel);
    jewelChangeEvent.emit(userData.jewel);
}

void PlayerDataManager::GainJewel(int gainJewel, platform::Vec2 effectStartPos, float effectDelay) {
    SetJewel(platform::saturating_add(userData.jewel, gainJewel));
    jewelChangeEvent.emit(userData.jewel);
    // The counter is not set here: the flying jewels count it up as they land.
    m_links->PlayJewelEffect(gainJewel, effectStartPos, effectDelay);
}

bool PlayerDataManager::IsTutorialCompleteNote(NoteType type) const {
    const auto& taught = userData.tutorialCompleteNoteList;
    return std::find(taught.begin(), taught.end(), type) != taught.end();
}

void PlayerDataManager::AddTutorialCompleteNote(NoteType type) {
    if (!IsTutorialCompleteNote(type)) userData.tutorialCompleteNoteList.push_back(type);
}

void PlayerDataManager::AddTotalPlayCount() {
    userData.totalPlayCount = platform::saturating_add(userData.totalPlayCount, 1);
}

void PlayerDataManager::AddSessionPlayCount() {
    sessionPlayCount = platform::saturating_add(sessionPlayCount, 1);
}

// The reference may dangle after a later call with a higher id, because the resize can move the
// records. A song with a MySongId is kept by that text instead of by position, and its record is
// created on first use.
SongUserData& PlayerDataManager::GetSongUserData(int id) {
    if (std::string mine = m_links->MySongId(id); !mine.empty())
        return userData.mySongUserData[mine];
    std::vector<SongUserData>& songs = SongRecords();
    if (id < 0) {
        std::cerr << "warning: no song has id " << id << '\n';
        // Cleared on each use, so whatever a caller wrote for an earlier bad id does not show up
        // here.
        m_noSong = SongUserData{};
        return m_noSong;
    }
    // Records are matched to songs by position, so an id past the catalogue still gets its own.
    if (static_cast<std::size_t>(id) >= songs.size())
        songs.resize(static_cast<std::size_t>(id) + 1);
    return songs[static_cast<std::size_t>(id)];
}

// Not a plain query: the first test that succeeds marks the song opened, and it then stays open
// whatever the rule says later. At price 3, 2 points give false and 3 open it.
bool PlayerDataManager::IsSongUnlock(int id) {
    SongUserData& song = GetSongUserData(id);
    if (song.isOpened) return true;
    SongUnlockRule rule = m_links->GetSongUnlockRule(id);
    if (!rule.isFree && song.unlockPoint < rule.price) return false;
    song.isOpened = true;
    return true;
}

void PlayerDataManager::ChangeSongUnlockState(int id) {
    SongUserData& song = GetSongUserData(id);
    SongUnlockRule rule = m_links->GetSongUnlockRule(id);
    if (rule.isFree) song.isOpened = true;
    if (song.unlockPoint >= rule.price) song.isOpened = true;
}

void PlayerDataManager::CollectSongUnlockPoint(int id, int gainPoint) {
    SongUserData& song = GetSongUserData(id);
    song.unlockPoint = platform::saturating_add(song.unlockPoint, gainPoint);
    // Looks the record up again by id; it exists by now, so the list does not grow under the
    // reference.
    ChangeSongUnlockState(id);
}

int PlayerDataManager::RankCount(GameRank rank) {
    const std::vector<SongUserData>& songs = SongRecords();
    return static_cast<int>(
        std::count_if(songs.begin(), songs.end(), [rank](const SongUserData& s) {
            // Only the first entry counts, and a song with an empty list matches no rank, not even
            // F. Records in mySongUserData are not counted.
            return !s.bestRankList.empty() && s.bestRankList[0] == rank;
        }));
}

bool PlayerDataManager::IsEqualCurrentVersion(int versionNumber) const {
    return versionNumber == GlobalSetting::ConfigData.AppVersionNumber;
}

void PlayerDataManager::SetLinks(std::unique_ptr<PlayerDataLinks> links) {
    // Null puts the default links back, so the other methods can call m_links without testing it.
    m_links = links ? std::move(links) : std::make_unique<PlayerDataLinks>();
    GrowSongRecords();
}

void PlayerDataManager::GrowSongRecords() {
    // Called for its effect on the list; the returned reference is not needed.
    SongRecords();
}
