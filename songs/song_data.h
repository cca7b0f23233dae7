#pragma once
// The run-time record of one catalogue song: its row, and, loaded on demand, its chart and its
// music. Records live for the whole run, so a chart or clip loaded once stays loaded.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "audio/sound_lists.h"
#include "songs/chart.h"
#include "songs/song_sheet.h"

class SongData {
public:
    using ClipCallback = std::function<void(AudioClipRef)>;

    explicit SongData(const SongSheetData& sheetData);

    std::int32_t id = 0;
    std::string name;
    std::int32_t tier = 0;
    std::int32_t price = 0;
    std::int32_t updateVersion = 0;
    std::optional<tapline::SongNoteData> trackData;
    // SHA-256 of the chart's text, set when the chart is loaded (replays are checked by it).
    std::string chartSha256;
    UnlockType unlockType = UnlockType::Free;
    AudioClipRef songClip;
    // A song of the player's own, imported from outside: its id (which keys its record), its
    // folder under DATA_DIR/songs/ (chart.json, music.ogg), its title and artist. Empty for a
    // catalogue song.
    std::string mySongId;
    std::filesystem::path mySongFolder;
    std::string mySongTitle;
    std::string mySongArtist;
    bool mySongRemoved = false; // removed in this run: no longer listed or played
    bool IsMySong() const { return !mySongId.empty(); }

    std::string GetSongShowData() const;
    // Loads the chart once. A chart that is missing or has an error is refused: the song is then
    // not playable, and the error (file, track, note) is kept for the player's warning.
    platform::Status SetSongInfo();
    bool IsPlayable() const { return trackData.has_value(); }
    const std::string& ChartError() const { return chartError; }

    bool IsExistMusicFileInBuild();
    bool IsExistMusicFile();
    void SetAudioClip(ClipCallback callback);

private:
    void SetAudioClipSuccess(AudioClipRef clip);
    void SetAudioClipFail();
    // isExistFile = true, and the catalogue learns of it (it picks lobby music among such songs).
    void MarkMusicOnDevice();

    bool isExistFile = false;
    bool isDownloading = false;
    ClipCallback downloadCallback;
    std::string chartError;
};
