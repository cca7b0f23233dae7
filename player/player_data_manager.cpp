#include "player/player_data_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>
#include <optional>
#include <string>

#include "platform/preferences.h"
#include "platform/resources.h"
#include "services/global_setting.h"

namespace {

constexpr std::string_view kUserDataKey = "UserData";
constexpr std::string_view kCorruptKey = "UserData.corrupt";

int saturate(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

// The store's API reads text and numbers only, so a value of another kind under the record's
// key (a hand-edited store) is read from the store's file to keep a faithful copy of it. Such a
// value can only have come from the file: the API cannot set one.
std::optional<std::string> raw_value_from_store_files(const platform::Preferences& store,
                                                      std::string_view key) {
    for (auto file : {store.file(), std::filesystem::path(store.file().string() + ".prev")}) {
        auto text = platform::read_file(file);
        if (!text) continue;
        auto parsed = platform::parse_json(*text, file.string());
        if (parsed && parsed->is_object() && parsed->contains(key)) return (*parsed)[key].dump();
    }
    return std::nullopt;
}

// The value stored under the record's key as text; nothing when the key is absent.
std::optional<std::string> stored_record_text(const platform::Preferences& store) {
    if (!store.has_key(kUserDataKey)) return std::nullopt;
    // A value of the kind asked for reads back unchanged whatever the fallback; any other kind
    // gives the fallback.
    std::string text = store.get_string(kUserDataKey, "\x01");
    if (text != "\x01" || store.get_string(kUserDataKey, "\x02") != "\x02") return text;
    if (store.get_int(kUserDataKey, 1) == store.get_int(kUserDataKey, 2))
        return std::to_string(store.get_int(kUserDataKey));
    if (store.get_float(kUserDataKey, 1) == store.get_float(kUserDataKey, 2))
        return nlohmann::json(store.get_float(kUserDataKey)).dump();
    return raw_value_from_store_files(store, kUserDataKey).value_or("(a value that is not text)");
}

// Keeps unreadable record text beside the new record, under a key of its own: an earlier copy
// with other text is never replaced. Answers the key used.
std::string keep_unreadable_record(platform::Preferences& store, const std::string& text) {
    std::string key(kCorruptKey);
    for (int n = 2; store.has_key(key) && store.get_string(key) != text; ++n) {
        key = kCorruptKey;
        key += '.';
        key += std::to_string(n);
    }
    store.set_string(key, text);
    return key;
}

} // namespace

void PlayerDataManager::awake() {
    MonoSingleton<PlayerDataManager>::awake();
    LoadUserData();
}

void PlayerDataManager::LoadUserData() {
    platform::Preferences& store = engine().preferences();
    if (IsRegisteredInstance() && !store.load_warnings().empty())
        std::cerr << "warning: preferences store: " << store.load_warnings() << '\n';

    userData = UserData{};
    std::optional<std::string> text = stored_record_text(store);
    if (!text || text->empty()) return;

    std::string where = store.file().string() + " key \"" + std::string(kUserDataKey) + "\"";
    auto record = user_data_from_text(*text, where);
    if (!record) {
        std::string kept = keep_unreadable_record(store, *text);
        std::cerr << "warning: the stored player record cannot be read (" << record.error().message
                  << "); it is kept under \"" << kept << "\" and a new record is used\n";
        return;
    }
    userData = std::move(*record);
    userData.isFirstPlay = false;
}

void PlayerDataManager::SaveUserData() {
    if (!IsRegisteredInstance()) return;
    platform::Preferences& store = engine().preferences();
    store.set_string(kUserDataKey, user_data_to_text(userData));
    if (auto saved = store.save(); !saved) {
        std::cerr << "warning: the player record was not saved: " << saved.error().message << '\n';
        engine().trace("save_failed", {{"message", saved.error().message}});
        if (!m_toldSaveProblem) m_untoldSaveProblem = store.last_save_problem();
        return;
    }
    m_toldSaveProblem = false;
    m_untoldSaveProblem = platform::SaveProblem::None;
    engine().trace("save");
}

void PlayerDataManager::update() {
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
    userData.isSyncComplete = true;
}

void PlayerDataManager::SetJewel(int jewel) {
    userData.jewel = jewel;
    engine().trace("jewel", {{"balance", jewel}});
}

void PlayerDataManager::UseJewel(int useJewel) {
    SetJewel(saturate(std::int64_t{userData.jewel} - useJewel));
    m_links->SetJewelText(userData.jewel);
    jewelChangeEvent.emit(userData.jewel);
}

void PlayerDataManager::GainJewel(int gainJewel, platform::Vec2 effectStartPos, float effectDelay) {
    SetJewel(saturate(std::int64_t{userData.jewel} + gainJewel));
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
    userData.totalPlayCount = saturate(std::int64_t{userData.totalPlayCount} + 1);
}

void PlayerDataManager::AddSessionPlayCount() {
    sessionPlayCount = saturate(std::int64_t{sessionPlayCount} + 1);
}

SongUserData& PlayerDataManager::GetSongUserData(int id) {
    std::vector<SongUserData>& songs = SongRecords();
    if (id < 0) {
        std::cerr << "warning: no song has id " << id << '\n';
        m_noSong = SongUserData{};
        return m_noSong;
    }
    // Records are matched to songs by position, so an id past the catalogue still gets its own.
    if (static_cast<std::size_t>(id) >= songs.size())
        songs.resize(static_cast<std::size_t>(id) + 1);
    return songs[static_cast<std::size_t>(id)];
}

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
    song.unlockPoint = saturate(std::int64_t{song.unlockPoint} + gainPoint);
    ChangeSongUnlockState(id);
}

int PlayerDataManager::RankCount(GameRank rank) {
    const std::vector<SongUserData>& songs = SongRecords();
    return static_cast<int>(
        std::count_if(songs.begin(), songs.end(), [rank](const SongUserData& s) {
            return !s.bestRankList.empty() && s.bestRankList[0] == rank;
        }));
}

bool PlayerDataManager::IsEqualCurrentVersion(int versionNumber) const {
    return versionNumber == GlobalSetting::ConfigData.AppVersionNumber;
}

void PlayerDataManager::SetLinks(std::unique_ptr<PlayerDataLinks> links) {
    m_links = links ? std::move(links) : std::make_unique<PlayerDataLinks>();
    GrowSongRecords();
}

void PlayerDataManager::GrowSongRecords() {
    SongRecords();
}
