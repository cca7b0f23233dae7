#pragma once

#include <memory>
#include <vector>

#include "app/mono_singleton.h"
#include "songs/song_data.h"

// The song catalogue, built once from "Data/Sheet/SongSheet": a song's position is its id.
class GameDataManager : public MonoSingleton<GameDataManager> {
public:
    static constexpr const char* kSheetPath = "Data/Sheet/SongSheet";

    // Stable addresses: download handlers hold on to their song.
    std::vector<std::unique_ptr<SongData>> songDataList;

    SongData* GetRandomDownloadedMusic();
    SongData* GetSong(int id) const;
    // Builds the list from a sheet (on creation, from the resource).
    void SetSongData(const SongSheet& sheet);

protected:
    void awake() override;
};
