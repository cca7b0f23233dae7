#include "songs/game_data_manager.h"

#include <cstdio>
#include <random>

#include "platform/engine.h"
#include "platform/resources.h"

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
    for (const SongSheetData& row : sheet.dataArray) {
        songDataList.push_back(std::make_unique<SongData>(row));
        // The id is the row's position, whatever the row says.
        songDataList.back()->id = static_cast<std::int32_t>(songDataList.size() - 1);
    }
}

SongData* GameDataManager::GetSong(int id) const {
    if (id < 0 || static_cast<std::size_t>(id) >= songDataList.size()) return nullptr;
    return songDataList[static_cast<std::size_t>(id)].get();
}

SongData* GameDataManager::GetRandomDownloadedMusic() {
    std::vector<SongData*> available;
    for (const auto& song : songDataList)
        if (song->IsExistMusicFile()) available.push_back(song.get());
    if (available.empty()) return nullptr;
    std::uniform_int_distribution<std::size_t> pick(0, available.size() - 1);
    return available[pick(engine().random())];
}
