#pragma once
// Music that does not ship with the game: fetched once from cloud storage into the cache
// folder ("<data>/Music/<name>.ogg") and loaded from there ever after. A download lands under a
// temporary name and is renamed only once complete, within the size limit and found to be an
// Ogg Vorbis stream that opens. A cache file that turns out not to be one is removed, so the
// song is downloaded again instead of failing for good.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/mono_singleton.h"
#include "audio/sound_lists.h"
#include "platform/preferences.h"
#include "platform/sequence.h"
#include "platform/services/cloud_storage.h"

class ContentDownloadManager : public MonoSingleton<ContentDownloadManager> {
public:
    using Success = std::function<void(AudioClipRef)>;
    using Fail = std::function<void()>;

    mutable platform::CloudStorage* storage = nullptr;
    // The bucket base; objects are "Music/<name>.ogg" below it.
    std::string musicFolder;
    // The largest music file taken into the cache (from the settings).
    std::uint64_t musicMaxBytes = 0;

    bool IsExistMusicFile(const std::string& musicName) const;
    // The songs whose music the cache folder holds now, by name (one look at the folder).
    std::vector<std::string> CachedMusicNames() const;
    // Calls exactly one of the callbacks, always on a later frame. Requests for a song whose
    // download is running join it.
    void DownloadMusic(const std::string& musicName, Success success, Fail fail);
    // `fileName` is the song's name, for the trace.
    platform::Sequence PlayCallback(std::string filePath, std::string fileName, Success success,
                                    Fail fail);
    // Bytes so far and the total, while the song's download runs.
    std::optional<platform::DownloadProgress> GetProgress(const std::string& musicName) const;

    std::filesystem::path CacheFolder() const;

    // Why the last failed download could not be kept on the device; None when it failed on the
    // way (the network, the server, what arrived), so the player is told the right thing.
    platform::SaveProblem lastStoreProblem = platform::SaveProblem::None;

protected:
    void awake() override;
    void update() override;

private:
    struct Waiter {
        Success success;
        Fail fail;
    };
    struct Running {
        platform::DownloadId id;
        std::filesystem::path file;
        std::vector<Waiter> waiters;
        std::uint64_t tracedBytes = 0;
    };
    platform::CloudStorage* Storage() const;
    // What stops a file being written into the cache folder now (None when nothing does).
    platform::SaveProblem CacheFolderProblem() const;
    void Finished(const std::string& musicName, const platform::DownloadResult& result);
    void FailLater(const std::string& musicName, const std::string& message, Fail fail);
    // Whether a file can be taken as a song: within the size limit and an Ogg Vorbis stream
    // that opens (only its first and last pages are read).
    platform::Status CheckMusicFile(const std::filesystem::path& file) const;
    void RemoveCacheFile(const std::filesystem::path& file, const std::string& musicName,
                         const std::string& why);

    std::map<std::string, Running, std::less<>> m_running;
    mutable std::map<std::string, std::filesystem::path, std::less<>> m_cacheFiles;
};
