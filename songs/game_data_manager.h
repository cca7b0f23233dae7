#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/mono_singleton.h"
#include "songs/imported_song.h"
#include "songs/song_data.h"

// The song catalogue, built once from "Data/Sheet/SongSheet": a song's position is its id.
class GameDataManager : public MonoSingleton<GameDataManager> {
public:
    static constexpr const char* kSheetPath = "Data/Sheet/SongSheet";

    // Stable addresses: download handlers hold on to their song.
    std::vector<std::unique_ptr<SongData>> songDataList;

    // A song whose music is on the device (shipped, cached or in memory), chosen at random.
    // It looks only at the songs that can be such (the shipped ones, the cache folder's files,
    // the songs that got their music), so it costs the same for any catalogue size.
    SongData* GetRandomDownloadedMusic();
    SongData* GetSong(int id) const;
    // Builds the list from a sheet (on creation, from the resource).
    void SetSongData(const SongSheet& sheet);
    // Adds the player's own songs, stored under `dataFolder`/songs/, after the catalogue's (on
    // creation): by title, each a free song. A folder that is not a whole song is passed over.
    void AddMySongs(const std::filesystem::path& dataFolder);
    // One song of the player's own, stored under `dataFolder`/songs/ID/, at the end of the list
    // (a song imported while the game runs). A song already listed, even one removed in this
    // run, is the same song: it is listed again with its new title, not added twice.
    SongData* AddMySong(tapline::ImportedSongInfo info, const std::filesystem::path& dataFolder);
    // The catalogue's songs come first: ids 0 .. catalogueCount - 1.
    int catalogueCount = 0;
    // Called by a song that got its music.
    void NoteMusicOnDevice(const SongData& song);

protected:
    void awake() override;

private:
    std::vector<int> m_gotMusicIds;
    std::map<std::string, std::vector<int>, std::less<>> m_idsByName;
    std::vector<int> m_candidates; // scratch
};
