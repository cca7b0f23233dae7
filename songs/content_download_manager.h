#pragma once
// Music that does not ship with the game: fetched once from cloud storage into the cache
// folder ("<data>/Music/<name>.ogg") and loaded from there ever after. A download lands under a
// temporary name and is renamed only when complete, so a cache file is always whole.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/mono_singleton.h"
#include "audio/sound_lists.h"
#include "platform/sequence.h"
#include "platform/services/cloud_storage.h"

class ContentDownloadManager : public MonoSingleton<ContentDownloadManager> {
public:
    using Success = std::function<void(AudioClipRef)>;
    using Fail = std::function<void()>;

    mutable platform::CloudStorage* storage = nullptr;
    // The bucket base; objects are "Music/<name>.ogg" below it.
    std::string musicFolder;

    bool IsExistMusicFile(const std::string& musicName) const;
    // Calls exactly one of the callbacks, always on a later frame. Requests for a song whose
    // download is running join it.
    void DownloadMusic(const std::string& musicName, Success success, Fail fail);
    platform::Sequence PlayCallback(std::string filePath, std::string fileName, Success success,
                                    Fail fail);
    // Bytes so far and the total, while the song's download runs.
    std::optional<platform::DownloadProgress> GetProgress(const std::string& musicName) const;

    std::filesystem::path CacheFolder() const;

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
    void Finished(const std::string& musicName, const platform::DownloadResult& result);
    void FailLater(const std::string& musicName, const std::string& message, Fail fail);

    std::map<std::string, Running, std::less<>> m_running;
    mutable std::map<std::string, std::filesystem::path, std::less<>> m_cacheFiles;
};
