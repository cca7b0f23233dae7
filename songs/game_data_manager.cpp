/*
 * Builds the list of playable songs, the catalogue sheet's rows first and the player's imported
 * songs after them, and picks a random one whose music is on the device. A song's id is its
 * position in the list, and lookup by id, the name index and the noted ids all rest on that.
 * Loading the sheet empties the list and both indexes, so imported songs have to be added after
 * it.
 */
#include "songs/game_data_manager.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <tuple>

#include "platform/engine.h"
#include "platform/resources.h"
#include "player/player_data_manager.h"
#include "songs/content_download_manager.h"
#include "songs/imported_song.h"

void GameDataManager::awake() {
    MonoSingleton<GameDataManager>::awake();
    auto json = engine().resources().load_json(kSheetPath);
    // Without a readable sheet the list stays as it was, and the imported songs are not added
    // either.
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
    AddMySongs(engine().config().data_folder);
}

void GameDataManager::AddMySongs(const std::filesystem::path& dataFolder) {
    namespace files = tapline::imported_song_files;
    std::vector<tapline::ImportedSongInfo> found;
    std::error_code ec;
    // With the error code overload a missing folder gives an empty loop, so a player without
    // imported songs needs no special case.
    for (const auto& entry : std::filesystem::directory_iterator(dataFolder / files::Folder, ec)) {
        const std::string id = entry.path().filename().string();
        if (!tapline::is_imported_song_id(id) ||
            !std::filesystem::is_regular_file(entry.path() / files::Chart, ec))
            continue;
        auto text = platform::read_file(entry.path() / files::Info);
        if (!text) continue;
        auto json = platform::parse_json(*text, id);
        if (!json) continue;
        auto info = platform::from_record_json<tapline::ImportedSongInfo>(*json, id);
        // The id in the file must match its folder's name, because AddMySong builds the song's
        // folder path from that id.
        if (!info || info->id != id) continue;
        found.push_back(std::move(*info));
    }
    // Directory order is unspecified and ids follow the order of adding, so sorting gives the same
    // set of songs the same ids on the next run. The id settles equal titles.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return std::tie(a.title, a.id) < std::tie(b.title, b.id);
    });
    for (tapline::ImportedSongInfo& info : found)
        AddMySong(std::move(info), dataFolder);
}

SongData* GameDataManager::AddMySong(tapline::ImportedSongInfo info,
                                     const std::filesystem::path& dataFolder) {
    namespace files = tapline::imported_song_files;
    for (const auto& song : songDataList)
        if (song->mySongId == info.id) {
            // Removed and brought in again in the same run: the same record, listed again.
            song->mySongRemoved = false;
            song->mySongTitle = std::move(info.title);
            song->mySongArtist = std::move(info.artist);
            return song.get();
        }
    SongSheetData row;
    row.name = "MySong_" + info.id;
    row.updateversion = "0.0.0"; // never marked new: the player brought it
    row.unlocktype = UnlockType::Free;
    auto song = std::make_unique<SongData>(row);
    // Read before the push, so it equals the index the song is about to get: with 40 songs listed,
    // the new one gets id 40 at index 40.
    song->id = static_cast<std::int32_t>(songDataList.size());
    song->mySongId = info.id;
    song->mySongFolder = dataFolder / files::Folder / info.id;
    song->mySongTitle = std::move(info.title);
    song->mySongArtist = std::move(info.artist);
    // Must come before the move below, which leaves `song` null. Growing the list moves the owning
    // pointers and not the records, so SongData pointers handed out earlier stay valid until
    // SetSongData clears the list.
    m_idsByName[song->name].push_back(song->id);
    songDataList.push_back(std::move(song));
    return songDataList.back().get();
}

void GameDataManager::SetSongData(const SongSheet& sheet) {
    songDataList.clear();
    m_gotMusicIds.clear();
    m_idsByName.clear();
    // Counts the sheet's rows alone, so imported songs have ids from this number up.
    catalogueCount = static_cast<int>(sheet.dataArray.size());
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
    // The pointer comparison turns away a copy of a record, or one whose id now belongs to another
    // song. Noting a song twice does no harm, as the random pick removes duplicates.
    if (GetSong(song.id) == &song) m_gotMusicIds.push_back(song.id);
}

SongData* GameDataManager::GetSong(int id) const {
    if (id < 0 || static_cast<std::size_t>(id) >= songDataList.size()) return nullptr;
    return songDataList[static_cast<std::size_t>(id)].get();
}

SongData* GameDataManager::GetRandomDownloadedMusic() {
    m_candidates = m_gotMusicIds;
    // One name may stand for several rows, and all their ids are added; a name without a row adds
    // nothing.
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
    // unique() drops adjacent repeats, so it relies on the sort above: 7, 2, 7 becomes 2, 7, 7 and
    // then 2, 7. A song found in two sources would otherwise be twice as likely to be picked.
    m_candidates.erase(std::unique(m_candidates.begin(), m_candidates.end()), m_candidates.end());
    std::vector<SongData*> available;
    for (int id : m_candidates)
        if (SongData* song = GetSong(id); song && song->IsExistMusicFile())
            available.push_back(song);
    // Needed before the draw, since size() - 1 on an empty list would wrap round to the largest
    // value.
    if (available.empty()) return nullptr;
    std::uniform_int_distribution<std::size_t> pick(0, available.size() - 1);
    return available[pick(engine().random())];
}
