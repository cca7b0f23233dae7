/*
 * Imports songs one after another, on a worker thread where threads exist and otherwise one per
 * posted engine call. m_mutex guards the queue, the progress and the counters, which keep m_told
 * <= m_done <= m_asked. Each outcome goes back through m_engine.post, so listeners of finished are
 * not called from the worker.
 */
#include "songs/song_import_queue.h"

#include <algorithm>

#include "platform/threads.h"

// Paths still queued are dropped, but an import under way runs to its end, as join waits for it.
// The lock must be released before the join, because work() needs it to finish.
SongImportQueue::~SongImportQueue() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    if (m_worker.joinable()) m_worker.join();
}

void SongImportQueue::add(const std::vector<std::filesystem::path>& paths) {
    if (paths.empty()) return;
    if (!m_importer) {
        // Answered like any other request: on a later frame.
        for (const std::filesystem::path& path : paths)
            m_engine.post([this, path] {
                finished.emit(
                    {path, platform::make_error(path.string(), "songs cannot be imported here")});
            });
        return;
    }
    bool wasIdle = false;
    {
        std::lock_guard lock(m_mutex);
        // Read before the insert. Without threads, work() posts itself again while paths remain,
        // so a new chain is started only if none is running.
        wasIdle = idle();
        // Once all outcomes are told, counting starts afresh: two paths added after a finished
        // batch of three show as 1 of 2, not 4 of 5.
        if (m_told == m_asked) m_asked = m_done = m_told = 0;
        m_queue.insert(m_queue.end(), paths.begin(), paths.end());
        m_asked += paths.size();
        if constexpr (platform::kThreadsAvailable) {
            if (!m_worker.joinable()) m_worker = std::thread([this] { work(); });
        }
    }
    if constexpr (platform::kThreadsAvailable) {
        m_wake.notify_one();
    } else if (wasIdle) {
        // One import a frame instead, on the main thread at the start of the frame.
        m_engine.post([this] { work(); });
    }
}

std::optional<SongImportQueue::Status> SongImportQueue::status() const {
    std::lock_guard lock(m_mutex);
    if (m_told == m_asked) return std::nullopt;
    Status status;
    // Between the last import and its telling, m_done + 1 would exceed the count: with 3 of 3 done
    // it stays at 3.
    status.index = std::min(m_done + 1, m_asked);
    status.count = m_asked;
    if (m_current) {
        status.path = *m_current;
        status.progress = m_progress;
    } else if (!m_queue.empty()) {
        status.path = m_queue.front();
    } else {
        // Done, its outcome not yet told.
        status.path = m_last;
        status.progress = 1;
    }
    return status;
}

// Waits for the imports only; their outcomes may still be waiting in the engine's posts.
void SongImportQueue::settle() {
    if constexpr (platform::kThreadsAvailable) {
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [this] { return idle(); });
    }
}

SongImportQueue::Outcome SongImportQueue::import_one(const std::filesystem::path& path) {
    auto song = m_importer(path, [this](float done) {
        std::lock_guard lock(m_mutex);
        m_progress = done;
    });
    return {path, std::move(song)};
}

void SongImportQueue::work() {
    std::unique_lock lock(m_mutex);
    while (true) {
        if constexpr (platform::kThreadsAvailable)
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_stopping || m_queue.empty()) return;
        m_current = std::move(m_queue.front());
        m_queue.pop_front();
        m_progress = 0;
        const std::filesystem::path path = *m_current;
        // Released during the import, so add() and status() need not wait and the progress
        // callback can take the lock.
        lock.unlock();
        Outcome outcome = import_one(path);
        lock.lock();
        m_current.reset();
        m_last = path;
        ++m_done;
        // The destructor joins this thread before the engine goes: no post reaches a dead one.
        if (!m_stopping)
            m_engine.post([this, outcome = std::move(outcome)] {
                {
                    // Counted before the emit and unlocked again, so a listener may call status()
                    // or add(); after the last outcome it already sees the batch as over.
                    std::lock_guard told(m_mutex);
                    ++m_told;
                }
                finished.emit(outcome);
            });
        m_idle.notify_all();
        if constexpr (!platform::kThreadsAvailable) {
            if (!m_queue.empty()) m_engine.post([this] { work(); });
            return;
        }
    }
}
