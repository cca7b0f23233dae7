/*
 * Loads a song's chart and music on demand and remembers the results in the record. SetSongInfo
 * keeps either the parsed chart or the error text. SetAudioClip answers at once when the clip is
 * at hand; otherwise it starts a download that ends in SetAudioClipSuccess or SetAudioClipFail.
 * The places that find music present go through MarkMusicOnDevice, so the catalogue is told once
 * per record.
 */
#include "songs/song_data.h"

#include "app/loading.h"
#include "localisation/localizing_string_manager.h"
#include "platform/engine.h"
#include "platform/resources.h"
#include "platform/sha256.h"
#include "popups/popup_warning.h"
#include "services/global_setting.h"
#include "songs/content_download_manager.h"
#include "songs/game_data_manager.h"

SongData::SongData(const SongSheetData& sheetData)
    : id(sheetData.id), name(sheetData.name), tier(sheetData.tier), price(sheetData.price),
      updateVersion(GlobalSetting::StringToVersionNumber(sheetData.updateversion)),
      unlockType(sheetData.unlocktype) {}

std::string SongData::GetSongShowData() const {
    return LocalizingStringManager::Instance().GetSongInfo(id);
}

platform::Status SongData::SetSongInfo() {
    if (trackData) return platform::Ok{};
    // A failed load is remembered too: later calls return the same message without reading or
    // parsing the file again.
    if (!chartError.empty()) return platform::Error{chartError};
    const std::string path = "Data/Note/" + name;
    auto text = platform::Engine::current().resources().load_text(path);
    if (!text) {
        chartError = text.error().message;
        return text.error();
    }
    auto chart = tapline::read_chart(*text, path);
    if (!chart) {
        chartError = chart.error().message;
        return chart.error();
    }
    trackData = std::move(chart->chart);
    // Hashes the text as loaded, not the parsed chart, so even a change of spacing gives another
    // digest.
    chartSha256 = platform::sha256_hex(*text);
    return platform::Ok{};
}

void SongData::MarkMusicOnDevice() {
    if (isExistFile) return;
    isExistFile = true;
    if (GameDataManager::HasInstance()) GameDataManager::Instance().NoteMusicOnDevice(*this);
}

// Leaves ContentDownloadManager out, unlike IsExistMusicFile.
bool SongData::IsExistMusicFileInBuild() {
    if (isExistFile) return true;
    if (!songClip && !MusicList::Instance().HasMusic(name)) return false;
    MarkMusicOnDevice();
    return true;
}

bool SongData::IsExistMusicFile() {
    if (isExistFile) return true;
    if (songClip || MusicList::Instance().HasMusic(name) ||
        ContentDownloadManager::Instance().IsExistMusicFile(name)) {
        MarkMusicOnDevice();
        return true;
    }
    return false;
}

void SongData::SetAudioClip(ClipCallback callback) {
    if (!songClip) songClip = MusicList::Instance().GetMusic(name);
    if (!songClip) {
        downloadCallback = std::move(callback);
        // A second request while the first is under way waits for that one: one download, and
        // the latest caller is the one answered.
        if (isDownloading) return;
        // Set before the request, so an answer that came during the call itself would still leave
        // the flag cleared.
        isDownloading = true;
        int songId = id;
        // The callbacks hold the id, not this record, and look the song up when the answer
        // arrives. If the manager or the song is gone by then, the answer is dropped.
        auto find = [songId]() -> SongData* {
            return GameDataManager::HasInstance() ? GameDataManager::Instance().GetSong(songId)
                                                  : nullptr;
        };
        ContentDownloadManager::Instance().DownloadMusic(
            name,
            [find](AudioClipRef clip) {
                if (SongData* song = find()) song->SetAudioClipSuccess(std::move(clip));
            },
            [find] {
                if (SongData* song = find()) song->SetAudioClipFail();
            });
        return;
    }
    MarkMusicOnDevice();
    // Here the callback runs before SetAudioClip returns, whereas after a download it runs later,
    // from SetAudioClipSuccess.
    if (callback) callback(songClip);
}

void SongData::SetAudioClipSuccess(AudioClipRef clip) {
    isDownloading = false;
    Loading::Instance().HideLoading();
    if (clip) clip = clip->renamed(name);
    songClip = clip;
    MarkMusicOnDevice();
    if (downloadCallback) downloadCallback(clip);
}

// The waiting callback is not called; the player gets a warning instead. With isDownloading
// cleared and songClip still empty, the next SetAudioClip can try again.
void SongData::SetAudioClipFail() {
    isDownloading = false;
    Loading::Instance().HideLoading();
    // Music that arrived but cannot be kept is no matter of the connection.
    const platform::SaveProblem kept = ContentDownloadManager::Instance().lastStoreProblem;
    if (kept != platform::SaveProblem::None)
        OpenWarning(WarningMessageType::Fail_Store_Music, SaveProblemReasonKey(kept));
    else
        OpenWarning(WarningMessageType::Fail_Download_Music);
}
