#include "songs/game_data_manager.h"

#include <algorithm>
#include <cstdio>
#include <random>

#include "platform/engine.h"
#include "platform/resources.h"
#include "player/player_data_manager.h"
#include "songs/content_download_manager.h"

void GameDataManager::awake() {
    MonoSingleton<GameDataManager>::awake();
    auto json = engine().resources().load_json(kSheetPath);
    if (!json) {
        std::fprintf(stderr, "tapline: song catalogue: %s\n", json.error().message.c_str());
        return;
    }
    auto sheet = platform::from_record_json<SongSheet>(*json, kSheetPath);
    if (!sheet) {
        std::fprintf(stderr, "tapline: song catalogue: %s\n", sheet.error().message.c_str());
        return;
    }
    SetSongData(*sheet);
}

void GameDataManager::SetSongData(const SongSheet& sheet) {
    songDataList.clear();
    m_gotMusicIds.clear();
    m_idsByName.clear();
    for (const SongSheetData& row : sheet.dataArray) {
        songDataList.push_back(std::make_unique<SongData>(row));
        // The id is the row's position, whatever the row says.
        const auto id = static_cast<std::int32_t>(songDataList.size() - 1);
        songDataList.back()->id = id;
        m_idsByName[row.name].push_back(id);
    }
    if (PlayerDataManager::HasInstance()) PlayerDataManager::Instance().GrowSongRecords();
}

void GameDataManager::NoteMusicOnDevice(const SongData& song) {
    if (GetSong(song.id) == &song) m_gotMusicIds.push_back(song.id);
}

SongData* GameDataManager::GetSong(int id) const {
    if (id < 0 || static_cast<std::size_t>(id) >= songDataList.size()) return nullptr;
    return songDataList[static_cast<std::size_t>(id)].get();
}

SongData* GameDataManager::GetRandomDownloadedMusic() {
    m_candidates = m_gotMusicIds;
    auto add = [this](std::string_view name) {
        if (auto ids = m_idsByName.find(name); ids != m_idsByName.end())
            m_candidates.insert(m_candidates.end(), ids->second.begin(), ids->second.end());
    };
    const MusicList& shipped = MusicList::Instance();
    for (const auto& [name, clip] : shipped.dicMusicList)
        add(name);
    for (const auto& [name, path] : shipped.listMusicPath)
        add(name);
    for (const std::string& name : ContentDownloadManager::Instance().CachedMusicNames())
        add(name);
    // In catalogue order, as a look at every song would find them.

    std::sort(m_candidates.begin(), m_candidates.end());
    m_candidates.erase(std::unique(m_candidates.begin(), m_candidates.end()), m_candidates.end());
    std::vector<SongData*> available;
    for (int id : m_candidates)
        if (SongData* song = GetSong(id); song && song->IsExistMusicFile())
            available.push_back(song);
    if (available.empty()) return nullptr;
    std::uniform_int_distribution<std::size_t> pick(0, available.size() - 1);
    return available[pick(engine().random())];
}
