/*
 * Gets a song's music from the cache folder or from cloud storage and hands the loaded clip to the
 * caller's callbacks. A request tries the cached file first, then joins a running download of the
 * same song, and otherwise starts one. The table of running downloads keeps the waiting callbacks
 * by song name until the result arrives; that entry is then taken out and its waiters either go on
 * to load the file or fail. While downloads run, the per-frame update passes their byte counts to
 * the trace and the loading display.
 */
#include "songs/content_download_manager.h"

#include "app/loading.h"
#include "platform/audio/clip_loader.h"
#include "platform/audio/ogg_probe.h"
#include "platform/engine.h"
#include "services/game_define.h"
#include "songs/music_object_name.h"

namespace fs = std::filesystem;

void ContentDownloadManager::awake() {
    MonoSingleton<ContentDownloadManager>::awake();
    Storage();
    musicFolder = GameDefine::BucketBase(engine());
    musicMaxBytes = static_cast<std::uint64_t>(GameDefine::settings.musicMaxBytes);
}

// A limit of 0 means no limit here. The limit itself still passes: with 1000, a file of 1000 bytes
// goes on to the probe and one of 1001 is refused. When the size cannot be read, the probe alone
// decides.
platform::Status ContentDownloadManager::CheckMusicFile(const fs::path& file) const {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (!ec && musicMaxBytes != 0 && size > musicMaxBytes)
        return platform::make_error(file.string(), std::to_string(size) +
                                                       " bytes, more than the limit of " +
                                                       std::to_string(musicMaxBytes));
    auto probe = platform::probe_ogg_vorbis(file);
    if (!probe) return probe.error();
    return platform::Ok{};
}

// An error from the removal is ignored, so the trace line tells that removal was tried and why,
// not that the file is gone.
void ContentDownloadManager::RemoveCacheFile(const fs::path& file, const std::string& musicName,
                                             const std::string& why) {
    std::error_code ec;
    fs::remove(file, ec);
    engine().trace("cache", {{"song", musicName}, {"op", "remove"}, {"message", why}});
}

fs::path ContentDownloadManager::CacheFolder() const {
    return engine().config().data_folder / std::string(tapline::kMusicFolder);
}

// Looks at presence alone; the content is checked when DownloadMusic is asked for the song. A name
// that object_name_for refuses is remembered as an empty path, so it answers false from then on
// without being worked out again.
bool ContentDownloadManager::IsExistMusicFile(const std::string& musicName) const {
    // The song rows ask on every redraw: the path is made once per song, the file is looked at
    // each time (it may have arrived since).
    auto known = m_cacheFiles.find(musicName);
    if (known == m_cacheFiles.end()) {
        auto names = tapline::object_name_for(musicName);
        known =
            m_cacheFiles.emplace(musicName, names ? CacheFolder() / names->file_name : fs::path())
                .first;
    }
    std::error_code ec;
    return !known->second.empty() && fs::is_regular_file(known->second, ec);
}

std::vector<std::string> ContentDownloadManager::CachedMusicNames() const {
    std::vector<std::string> names;
    std::error_code ec;
    // A missing or unreadable folder sets the error code and ends the loop, which gives an empty
    // list or the names found so far.
    for (fs::directory_iterator it(CacheFolder(), ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        // The size must be greater than the extension's, or a file named just ".ogg" would give an
        // empty song name. "Tune.ogg" has 8 characters, less 4 for the extension, which leaves
        // "Tune".
        const std::string file = it->path().filename().string();
        // Exactly what object_name_for() makes of a song name; ".part" files are not music.
        if (file.size() > tapline::kMusicExtension.size() &&
            file.ends_with(tapline::kMusicExtension))
            names.push_back(file.substr(0, file.size() - tapline::kMusicExtension.size()));
    }
    return names;
}

// Finds the problem by trying: it writes an empty probe file into the folder, lets the write
// report what went wrong, and deletes the probe if it was written.
platform::SaveProblem ContentDownloadManager::CacheFolderProblem() const {
    const fs::path folder = CacheFolder();
    std::error_code ec;
    fs::create_directories(folder, ec);
    platform::SaveProblem problem = platform::SaveProblem::None;
    const fs::path probe = folder / ".write-check";
    if (platform::write_file_atomically(probe, "", &problem)) fs::remove(probe, ec);
    return problem;
}

void ContentDownloadManager::FailLater(const std::string& musicName, const std::string& message,
                                       Fail fail) {
    engine().trace("download", {{"song", musicName}, {"op", "fail"}, {"message", message}});
    // Never before DownloadMusic returns.
    engine().post([fail = std::move(fail)] {
        if (fail) fail();
    });
}

void ContentDownloadManager::DownloadMusic(const std::string& musicName, Success success,
                                           Fail fail) {
    auto names = tapline::object_name_for(musicName);
    if (!names) return FailLater(musicName, names.error().message, std::move(fail));
    fs::path folder = CacheFolder();
    std::error_code ec;
    fs::create_directories(folder, ec);
    // Cleared before the new attempt, so a storage problem left by an earlier song is not told to
    // the player as the reason for this one.
    lastStoreProblem = platform::SaveProblem::None;
    fs::path file = folder / names->file_name;
    if (fs::exists(file, ec)) {
        auto checked = CheckMusicFile(file);
        if (checked) {
            start_sequence(
                PlayCallback(file.string(), musicName, std::move(success), std::move(fail)));
            return;
        }
        // Downloaded again below, as if it had never been cached.
        RemoveCacheFile(file, musicName, checked.error().message);
    }
    // A second download would write to the same cache file, so the callbacks are added to the
    // running one and answered with its result.
    if (auto running = m_running.find(musicName); running != m_running.end()) {
        running->second.waiters.push_back({std::move(success), std::move(fail)});
        return;
    }
    Loading::Instance().ShowLoading(LoadingMessageType::Music_Downloading);
    if (!Storage()) return FailLater(musicName, "no cloud storage is set up", std::move(fail));
    engine().trace("download", {{"song", musicName}, {"op", "start"}});
    // The result may arrive after this manager is gone, so the callback holds a handle and does
    // nothing when that yields null.
    platform::Handle<ContentDownloadManager> self(this);
    platform::DownloadRequest request{musicFolder, names->object_path, file};
    request.max_bytes = musicMaxBytes;
    // A captive portal's page, a body cut short or junk never enters the cache.
    request.check = [](const fs::path& part) -> platform::Status {
        auto probe = platform::probe_ogg_vorbis(part, "the music that arrived");
        if (!probe) return probe.error();
        return platform::Ok{};
    };
    platform::DownloadId id = storage->download(
        std::move(request), [self, musicName](const platform::DownloadResult& result) {
            if (ContentDownloadManager* manager = self.get()) manager->Finished(musicName, result);
        });
    // The entry needs the id that download() returns, so it is made after the call. The result
    // therefore has to arrive later than this, since Finished ignores a song without an entry.
    Running& entry = m_running[musicName];
    entry.id = id;
    entry.file = file;
    entry.waiters.push_back({std::move(success), std::move(fail)});
}

void ContentDownloadManager::Finished(const std::string& musicName,
                                      const platform::DownloadResult& result) {
    auto it = m_running.find(musicName);
    if (it == m_running.end()) return;
    // The entry is taken out before any callback runs. A callback may then ask for the same song
    // again and start a new download, instead of joining one that has ended or changing the list
    // being walked.
    Running running = std::move(it->second);
    m_running.erase(it);
    if (result.ok()) {
        engine().trace("download", {{"song", musicName}, {"op", "done"}, {"bytes", result.bytes}});
        for (Waiter& waiter : running.waiters)
            start_sequence(PlayCallback(running.file.string(), musicName, std::move(waiter.success),
                                        std::move(waiter.fail)));
        return;
    }
    // The client leaves no file behind; a stray one from elsewhere is not trusted either.
    std::error_code ec;
    fs::remove(running.file, ec);
    // Just a failure to store the file locally is looked into. If the folder now takes a write
    // after all, the problem becomes Other, because None would tell the player that the network or
    // the server was at fault.
    if (result.failure == platform::DownloadFailure::LocalFile) {
        lastStoreProblem = CacheFolderProblem();
        if (lastStoreProblem == platform::SaveProblem::None)
            lastStoreProblem = platform::SaveProblem::Other;
    }
    engine().trace("download", {{"song", musicName}, {"op", "fail"}, {"message", result.message}});
    // Runs after lastStoreProblem is set, so a fail callback can read the reason.
    for (Waiter& waiter : running.waiters)
        if (waiter.fail) waiter.fail();
}

// The parameters are taken by value because the sequence is suspended while the clip loads, and
// references to the caller's strings could be dangling by the time it resumes.
platform::Sequence ContentDownloadManager::PlayCallback(std::string filePath, std::string fileName,
                                                        Success success, Fail fail) {
    auto load = engine().module<platform::ClipLoader>().load(platform::file_address(filePath));
    auto loaded = [load] { return load->done(); }; // named: see Until in platform/sequence.h
    co_await platform::Until(loaded);
    if (load->result()) {
        if (success) success(*load->result());
        co_return;
    }
    // Damaged inside: the next request downloads it again. Not at once, or a server that keeps
    // sending such a file would be asked for it forever.
    if (!m_running.contains(fileName))
        RemoveCacheFile(filePath, fileName, load->result().error().message);
    if (fail) fail();
}

// Empty both when the song has no running download and when no storage is set up.
std::optional<platform::DownloadProgress>
ContentDownloadManager::GetProgress(const std::string& musicName) const {
    auto it = m_running.find(musicName);
    if (it == m_running.end() || !Storage()) return std::nullopt;
    return storage->progress(it->second.id);
}

// Also refreshes the `storage` member. The other methods test this return value first and then use
// the member, so a call through `storage` needs a call to this just before it.
platform::CloudStorage* ContentDownloadManager::Storage() const {
    // Asked afresh each time: the application may install another client.
    storage = engine().module<platform::CloudStorageModule>().storage();
    return storage;
}

void ContentDownloadManager::update() {
    if (m_running.empty() || !Storage()) return;
    for (auto& [name, running] : m_running) {
        auto progress = storage->progress(running.id);
        // Traces a download when its count has moved. Readings of 0, 4096, 4096 and 9000 give two
        // lines, because tracedBytes starts at 0. With several downloads moving in one frame, the
        // display keeps the last one in name order.
        if (!progress || progress->bytes == running.tracedBytes) continue;
        running.tracedBytes = progress->bytes;
        nlohmann::ordered_json fields{
            {"song", name}, {"op", "progress"}, {"bytes", progress->bytes}};
        if (progress->total) fields["total"] = *progress->total;
        engine().trace("download", fields);
        if (Loading::HasInstance())
            Loading::Instance().SetProgress(progress->bytes, progress->total);
    }
}
