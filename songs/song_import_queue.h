#pragma once
// Songs brought in from outside while the game runs (a folder or a music file dropped on the
// window), imported one after another on a worker thread: an import takes seconds (a music
// file's analysis), and the frames go on meanwhile. The conversion is plugged in by the program
// that has one (the desktop's importer); without it nothing is taken. Each result comes back on
// the main thread at the start of a frame, in the order asked. When the engine goes away, what
// is queued is dropped and the import under way is waited for (it leaves nothing half-written).

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/engine.h"
#include "platform/event.h"
#include "platform/result.h"
#include "songs/imported_song.h"

struct ImportedMySong {
    tapline::ImportedSongInfo info;
    bool alreadyThere = false; // imported before: nothing was written
};

class SongImportQueue : public platform::EngineModule {
public:
    // Progress from 0 to 1, called on the importing thread.
    using Progress = std::function<void(float)>;
    // Imports one path into the data folder; errors name the file and the problem, in one line.
    using Importer = std::function<platform::Result<ImportedMySong>(const std::filesystem::path&,
                                                                    const Progress&)>;
    struct Outcome {
        std::filesystem::path path;
        platform::Result<ImportedMySong> song;
    };
    // What the queue is doing, for a progress bar: the `index`th of `count` paths asked since
    // the queue was last idle (from 1), and how far along it is.
    struct Status {
        std::size_t index = 0;
        std::size_t count = 0;
        std::filesystem::path path;
        float progress = 0;
    };

    explicit SongImportQueue(platform::Engine& engine) : m_engine(engine) {}
    ~SongImportQueue() override;
    SongImportQueue(const SongImportQueue&) = delete;
    SongImportQueue& operator=(const SongImportQueue&) = delete;

    // Main thread, before anything is asked.
    void set_importer(Importer importer) { m_importer = std::move(importer); }
    bool can_import() const { return static_cast<bool>(m_importer); }

    // Main thread. Queues the paths after those asked before.
    void add(const std::vector<std::filesystem::path>& paths);
    // Main thread. Empty once every path asked has had its outcome.
    std::optional<Status> status() const;

    // Each path's outcome, on the main thread.
    platform::Event<const Outcome&> finished;

    // Waits until every path asked has its outcome posted: deterministic runs see the outcome in
    // the frame after the request.
    void settle() override;

private:
    void work();
    Outcome import_one(const std::filesystem::path& path);
    bool idle() const { return m_queue.empty() && !m_current; }

    platform::Engine& m_engine;
    Importer m_importer;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::filesystem::path> m_queue;
    std::optional<std::filesystem::path> m_current;
    float m_progress = 0;
    std::filesystem::path m_last; // the path done last
    // Since every outcome was last told: the paths asked, those done, and those told.
    std::size_t m_asked = 0;
    std::size_t m_done = 0;
    std::size_t m_told = 0;
    bool m_stopping = false;
    std::thread m_worker; // started on the first request
};
