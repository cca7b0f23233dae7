/*
 * Downloads files with libcurl on one worker thread and hands each result to the engine, which
 * runs the callback on a later frame. download() checks a request, registers it under the mutex
 * and wakes the worker; the worker opens a ".part" file, lets libcurl fill it, classifies the
 * outcome, runs the caller's check and renames the file into place. A download stays registered
 * until its result is posted, which is what progress(), cancel() and wait_until_idle() go by.
 * Cancelling and progress pass between the threads as atomics, while libcurl's handles stay with
 * the worker once it runs.
 */
#include "cloud_storage.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace platform {

namespace fs = std::filesystem;

namespace {

// How long the worker sleeps when nothing happens; a wake-up or a libcurl timer ends it sooner.
constexpr int kIdlePollMilliseconds = 1000;
constexpr long kBufferBytes = 64 * 1024;

// One download, held jointly by the registry and the worker. The request fields are filled in
// before it is queued, so the worker reads them without the lock.
struct Transfer {
    std::uint64_t id = 0;
    std::string url;
    fs::path destination;
    fs::path part;
    fs::path key; // the destination made absolute, to spot two downloads into one file
    DownloadCallback on_done;
    // 0 means no limit.
    std::uint64_t max_bytes = 0;
    // Runs on the worker thread and is given the ".part" file, before the destination is touched.
    std::function<Status(const fs::path&)> check;

    // Written by the worker, read by the main thread (and the other way round for the flag).
    std::atomic<bool> cancel_requested{false};
    std::atomic<std::uint64_t> bytes{0};
    // -1 while no length is known; progress() then leaves its total empty.
    std::atomic<std::int64_t> total{-1};

    // Worker thread only.
    CURL* easy = nullptr;
    std::FILE* file = nullptr;
    // write_body() can only tell libcurl that it stopped, so the reason waits here and in
    // too_large for classify().
    int write_errno = 0;
    bool too_large = false;
    // libcurl may write here for as long as the easy handle exists, so the buffer belongs to the
    // transfer and not to begin().
    char curl_error[CURL_ERROR_SIZE] = {};
};

std::string quoted(const fs::path& path) {
    return quote_for_message(path.string());
}

DownloadResult failure(const Transfer& t, DownloadFailure kind, const std::string& reason) {
    DownloadResult result;
    result.failure = kind;
    result.message = make_error("download of \"" + t.url + "\"", reason).message;
    result.destination = t.destination;
    result.bytes = t.bytes;
    return result;
}

// The buffer's text is specific to this transfer; the code's general text stands in when libcurl
// left the buffer empty.
std::string curl_detail(const Transfer& t, CURLcode code) {
    return t.curl_error[0] != '\0' ? std::string(t.curl_error) : curl_easy_strerror(code);
}

// Called by libcurl inside curl_multi_perform, on the worker thread. Returning less than the
// block's size makes libcurl abort the transfer.
std::size_t write_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    // Also stops a file:// copy, which libcurl runs to the end within one step.
    if (t.cancel_requested) return 0;
    // Asked at each block until a length is known; a chunked reply may never give one.
    if (t.total < 0) {
        curl_off_t length = -1;
        if (curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
            length >= 0)
            t.total = length;
    }
    const std::size_t n = size * count;
    // With a limit of 1000 and 900 bytes written, a block of 200 would make 1100, so none of it is
    // written. An announced total over the limit stops the first block already.
    if (t.max_bytes != 0 && (t.bytes + n > t.max_bytes ||
                             (t.total >= 0 && static_cast<std::uint64_t>(t.total) > t.max_bytes))) {
        t.too_large = true;
        return 0;
    }
    if (std::fwrite(data, 1, n, t.file) != n) {
        // A failed write may leave errno at 0, which would read as "no error" later; EIO keeps the
        // failure visible.
        t.write_errno = errno != 0 ? errno : EIO;
        return 0;
    }
    t.bytes += n;
    return n;
}

} // namespace

// The public methods are for the storage's owner; the private ones run on the worker thread.
class CurlCloudStorage::Worker {
public:
    Worker(Engine& engine, CurlStorageSettings settings);
    ~Worker();

    DownloadId download(DownloadRequest request, DownloadCallback on_done);
    void cancel(DownloadId id);
    std::optional<DownloadProgress> progress(DownloadId id) const;
    void wait_until_idle();
    bool wait_until_idle(std::chrono::steady_clock::time_point deadline);
    const CurlStorageSettings& settings() const { return m_settings; }

private:
    void run();
    std::optional<DownloadResult> begin(Transfer& t);
    DownloadResult conclude(Transfer& t, CURLcode code);
    DownloadResult classify(Transfer& t, CURLcode code, long status, curl_off_t length);
    void finish(std::shared_ptr<Transfer> t, DownloadResult result);
    void release(Transfer& t);

    Engine& m_engine;
    const CurlStorageSettings m_settings;
    CURLM* m_multi = nullptr;

    // Guards m_transfers, m_arrivals, m_next_id and m_stopping.
    mutable std::mutex m_mutex;
    std::condition_variable m_idle;
    // Every download that has not posted its result yet, by id.
    std::map<std::uint64_t, std::shared_ptr<Transfer>> m_transfers;
    std::vector<std::shared_ptr<Transfer>> m_arrivals; // not yet taken up by the worker
    // Starts at 1, so 0 is not given to the first download. Refused requests use up an id too.
    std::uint64_t m_next_id = 1;
    bool m_stopping = false;
    std::thread m_thread; // started with the first download

    std::vector<std::shared_ptr<Transfer>> m_active; // worker thread only
};

CurlCloudStorage::Worker::Worker(Engine& engine, CurlStorageSettings settings)
    : m_engine(engine), m_settings(settings) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // A null handle is not reported here; download() answers each request with a failure instead.
    m_multi = curl_multi_init();
}

// The order matters: set the flag, wake everyone, join the worker, and only then free the multi
// handle it was using.
CurlCloudStorage::Worker::~Worker() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    // Threads blocked in wait_until_idle() return on m_stopping even if downloads are left.
    m_idle.notify_all();
    if (m_thread.joinable()) {
        // Without this the join could wait out the worker's whole idle sleep.
        curl_multi_wakeup(m_multi);
        m_thread.join();
    }
    if (m_multi) curl_multi_cleanup(m_multi);
    curl_global_cleanup();
}

DownloadId CurlCloudStorage::Worker::download(DownloadRequest request, DownloadCallback on_done) {
    auto t = std::make_shared<Transfer>();
    t->destination = std::move(request.destination);
    t->part = t->destination;
    // Appends to the name: "a.json" becomes "a.json.part" in the same folder, so the final rename
    // stays within one directory.
    t->part += ".part";
    t->on_done = std::move(on_done);
    t->max_bytes = request.max_bytes;
    t->check = std::move(request.check);
    std::error_code ec;
    // "data/../a.bin" and "a.bin" give the same key. The comparison is by text alone: symbolic
    // links are not resolved.
    t->key = fs::absolute(t->destination, ec).lexically_normal();

    std::optional<DownloadResult> refused;
    auto url = bucket_object_url(request.bucket_base, request.object_path);
    if (url) t->url = std::move(*url);
    if (!url) {
        refused = DownloadResult{DownloadFailure::BadRequest, url.error().message, t->destination};
    } else if (t->destination.empty() || !t->destination.has_filename()) {
        // A path ending in a slash, such as "songs/", names no file and is refused here.
        refused = failure(*t, DownloadFailure::BadRequest, "no destination file given");
    } else if (!m_multi) {
        refused = failure(*t, DownloadFailure::Transfer, "libcurl could not be started");
    }

    // Held from the duplicate check to the registration, so two calls for one file cannot both
    // pass.
    std::unique_lock lock(m_mutex);
    t->id = m_next_id++;
    if (!refused)
        for (const auto& [id, other] : m_transfers)
            if (other->key == t->key)
                refused = failure(*t, DownloadFailure::BadRequest,
                                  quoted(t->destination) + " is already being downloaded");
    // A refused request is never registered: progress() finds nothing for its id, cancel() ignores
    // it and wait_until_idle() does not wait for it.
    if (refused) {
        // Answered like any other download: on a later frame.
        m_engine.post([on_done = std::move(t->on_done), result = std::move(*refused)] {
            if (on_done) on_done(result);
        });
        return DownloadId{t->id};
    }
    m_transfers.emplace(t->id, t);
    m_arrivals.push_back(t);
    // Started after the arrival is queued, so the new thread finds it on its first pass.
    if (!m_thread.joinable()) m_thread = std::thread([this] { run(); });
    lock.unlock();
    // If the worker is not asleep yet, libcurl remembers the wake-up and its next poll returns at
    // once.
    curl_multi_wakeup(m_multi);
    return DownloadId{t->id};
}

// Only asks: the worker ends the transfer and the callback still runs, with a Cancelled result. An
// id that is unknown or already finished is ignored.
void CurlCloudStorage::Worker::cancel(DownloadId id) {
    {
        std::lock_guard lock(m_mutex);
        auto it = m_transfers.find(id.value);
        if (it == m_transfers.end()) return;
        it->second->cancel_requested = true;
    }
    curl_multi_wakeup(m_multi);
}

// Empty as soon as the result is posted, which can be before the callback has run.
std::optional<DownloadProgress> CurlCloudStorage::Worker::progress(DownloadId id) const {
    std::lock_guard lock(m_mutex);
    auto it = m_transfers.find(id.value);
    if (it == m_transfers.end()) return std::nullopt;
    DownloadProgress progress;
    progress.bytes = it->second->bytes;
    // Read once, so the value tested is the value stored even while the worker changes it.
    if (const std::int64_t total = it->second->total; total >= 0)
        progress.total = static_cast<std::uint64_t>(total);
    return progress;
}

// Idle means that the results are with the engine, not that their callbacks have run.
void CurlCloudStorage::Worker::wait_until_idle() {
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_transfers.empty() || m_stopping; });
}

// False when the deadline passes with downloads still registered.
bool CurlCloudStorage::Worker::wait_until_idle(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(m_mutex);
    return m_idle.wait_until(lock, deadline, [this] { return m_transfers.empty() || m_stopping; });
}

// Each pass starts new arrivals, ends cancelled transfers, moves the others along, finishes those
// libcurl reports done, then sleeps.
void CurlCloudStorage::Worker::run() {
    while (true) {
        std::vector<std::shared_ptr<Transfer>> arrivals;
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping) break;
            // Taken out in one swap, so files are opened and transfers set up without holding the
            // mutex.
            arrivals.swap(m_arrivals);
        }
        for (const auto& t : arrivals) {
            // Listed before begin() runs, because finish() removes it from this list if begin()
            // fails.
            m_active.push_back(t);
            if (auto refused = begin(*t)) finish(t, std::move(*refused));
        }
        // Collected first: finish() erases from m_active, which would break a loop running over
        // it.
        std::vector<std::shared_ptr<Transfer>> cancelled;
        for (const auto& t : m_active)
            if (t->cancel_requested) cancelled.push_back(t);
        for (const auto& t : cancelled)
            finish(t, conclude(*t, CURLE_ABORTED_BY_CALLBACK));

        int running = 0;
        curl_multi_perform(m_multi, &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(m_multi, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            // The message dies with its handle: take what it says first.
            CURL* easy = message->easy_handle;
            const CURLcode code = message->data.result;
            auto done = std::find_if(m_active.begin(), m_active.end(),
                                     [easy](const auto& t) { return t->easy == easy; });
            if (done != m_active.end()) {
                // Its own reference, since finish() erases the list element that "done" points to.
                std::shared_ptr<Transfer> t = *done;
                finish(t, conclude(*t, code));
            }
        }
        curl_multi_poll(m_multi, nullptr, 0, kIdlePollMilliseconds, nullptr);
    }
    // Going away: what is still running ends here, leaves nothing on disk and posts nothing.
    for (const auto& t : m_active) {
        // Closes the file before it is deleted. Arrivals not yet begun have no part file and are
        // simply dropped.
        release(*t);
        std::error_code ec;
        fs::remove(t->part, ec);
    }
    m_active.clear();
}

// Returns nothing on success. After a failure the file or handle may be left open, and finish()
// releases them.
std::optional<DownloadResult> CurlCloudStorage::Worker::begin(Transfer& t) {
    // "wb" empties a leftover part file, so each download starts from byte 0. The folder must
    // exist already; fopen does not create it.
    t.file = std::fopen(t.part.c_str(), "wb");
    if (!t.file)
        return failure(t, DownloadFailure::LocalFile,
                       "cannot write " + quoted(t.part) + ": " + std::strerror(errno));
    t.easy = curl_easy_init();
    if (!t.easy) return failure(t, DownloadFailure::Transfer, "libcurl could not start a transfer");

    // The first error sticks and skips the remaining options, so one test after them covers them
    // all.
    CURLcode set = CURLE_OK;
    auto option = [&](CURLoption name, auto value) {
        if (set == CURLE_OK) set = curl_easy_setopt(t.easy, name, value);
    };
    option(CURLOPT_URL, t.url.c_str());
    option(CURLOPT_ERRORBUFFER, t.curl_error);
    option(CURLOPT_PROTOCOLS_STR, "http,https,file");
    // A redirect must never reach a local file.
    option(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    option(CURLOPT_FOLLOWLOCATION, 1L);
    option(CURLOPT_MAXREDIRS, m_settings.max_redirects);
    // Replies of 400 and above end as CURLE_HTTP_RETURNED_ERROR instead of saving the error page
    // as the file.
    option(CURLOPT_FAILONERROR, 1L);
    // Signals belong to the whole process, so libcurl must not use them for timeouts from a worker
    // thread.
    option(CURLOPT_NOSIGNAL, 1L);
    option(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_settings.connect_timeout.count()));
    // A stalled transfer is ended by its speed. No total time limit is set, so a large file may
    // take long as long as data keeps coming.
    option(CURLOPT_LOW_SPEED_LIMIT, m_settings.low_speed_limit);
    option(CURLOPT_LOW_SPEED_TIME, static_cast<long>(m_settings.low_speed_time.count()));
    option(CURLOPT_BUFFERSIZE, kBufferBytes);
    option(CURLOPT_USERAGENT, "Tapline");
    option(CURLOPT_WRITEFUNCTION, &write_body);
    option(CURLOPT_WRITEDATA, static_cast<void*>(&t));
    // "*" matches every host, which also overrides proxies set in the environment.
    if (m_settings.proxy == ProxyUse::Never) option(CURLOPT_NOPROXY, "*");
    // Refuses an announced length over the limit before any of the body arrives.
    if (t.max_bytes != 0)
        option(CURLOPT_MAXFILESIZE_LARGE,
               static_cast<curl_off_t>(
                   std::min<std::uint64_t>(t.max_bytes, std::numeric_limits<curl_off_t>::max())));
    if (set != CURLE_OK)
        return failure(t, DownloadFailure::Transfer,
                       std::string("libcurl refused an option: ") + curl_easy_strerror(set));
    if (curl_multi_add_handle(m_multi, t.easy) != CURLM_OK)
        return failure(t, DownloadFailure::Transfer, "libcurl could not start a transfer");
    return std::nullopt;
}

// Reads what libcurl knows, closes the file, classifies, checks and renames, in that order. The
// easy handle must still exist, so finish() releases it afterwards.
DownloadResult CurlCloudStorage::Worker::conclude(Transfer& t, CURLcode code) {
    long status = 0;
    curl_off_t length = -1;
    if (t.easy) {
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    }
    // Closed before the checks, so that a write that only fails on closing counts too.
    if (t.file && std::fclose(t.file) != 0 && t.write_errno == 0) t.write_errno = errno;
    // Keeps release() from closing it a second time.
    t.file = nullptr;

    DownloadResult result = classify(t, code, status, length);
    result.http_status = status;
    // The check sees only complete downloads, and a rejection leaves an existing destination as it
    // was.
    if (result.ok() && t.check)
        if (Status checked = t.check(t.part); !checked)
            result = failure(t, DownloadFailure::Rejected, checked.error().message);
    if (result.ok()) {
        std::error_code ec;
        // On POSIX systems this replaces an older file in one step: a reader finds the old content
        // or the new, not a half-written mix.
        fs::rename(t.part, t.destination, ec);
        if (ec)
            result = failure(t, DownloadFailure::LocalFile,
                             "cannot move " + quoted(t.part) + " into place: " + ec.message());
    }
    return result;
}

// The transfer's own flags come before libcurl's code, because a stop made by write_body() reaches
// libcurl as a mere write error.
DownloadResult CurlCloudStorage::Worker::classify(Transfer& t, CURLcode code, long status,
                                                  curl_off_t length) {
    const std::uint64_t bytes = t.bytes;
    const std::string announced =
        length >= 0 ? " of " + std::to_string(length) + " announced" : std::string();
    // Tested first, even before CURLE_OK: a download cancelled just as it completes does not
    // replace the destination.
    if (t.cancel_requested) return failure(t, DownloadFailure::Cancelled, "cancelled");
    if (code == CURLE_FILESIZE_EXCEEDED)
        return failure(t, DownloadFailure::TooLarge,
                       "the server announced more than the limit of " +
                           std::to_string(t.max_bytes) + " bytes");
    if (t.too_large)
        return failure(t, DownloadFailure::TooLarge,
                       "larger than the limit of " + std::to_string(t.max_bytes) + " bytes");
    if (t.write_errno != 0)
        return failure(t, DownloadFailure::LocalFile,
                       "cannot write " + quoted(t.part) + ": " + std::strerror(t.write_errno));

    switch (code) {
    case CURLE_OK:
        if (status != 0 && (status < 200 || status > 299))
            return failure(t, DownloadFailure::HttpStatus, "HTTP " + std::to_string(status));
        // 990 bytes received of 1000 announced is a failure even though libcurl reports success.
        if (length >= 0 && bytes != static_cast<std::uint64_t>(length))
            return failure(t, DownloadFailure::Truncated,
                           "truncated: got " + std::to_string(bytes) + " bytes" + announced);
        break;
    // 404 and 410 mean the object is not there; 403 or 500, for example, stay HttpStatus.
    case CURLE_HTTP_RETURNED_ERROR:
        return failure(t,
                       status == 404 || status == 410 ? DownloadFailure::NotFound
                                                      : DownloadFailure::HttpStatus,
                       "HTTP " + std::to_string(status));
    case CURLE_FILE_COULDNT_READ_FILE:
        return failure(t, DownloadFailure::NotFound, "no such file (" + curl_detail(t, code) + ")");
    case CURLE_PARTIAL_FILE:
        return failure(t, DownloadFailure::Truncated,
                       "truncated: the connection closed after " + std::to_string(bytes) +
                           " bytes" + announced);
    // Covers both the connect timeout and the low-speed limit.
    case CURLE_OPERATION_TIMEDOUT:
        return failure(t, DownloadFailure::TimedOut, "timed out (" + curl_detail(t, code) + ")");
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR: {
        long os_error = 0;
        // Stays 0 when no system call failed, and the message then has libcurl's detail alone.
        curl_easy_getinfo(t.easy, CURLINFO_OS_ERRNO, &os_error);
        std::string reason = "cannot reach the server";
        if (os_error != 0) reason += ": " + std::string(std::strerror(static_cast<int>(os_error)));
        return failure(t, DownloadFailure::Connection, reason + " (" + curl_detail(t, code) + ")");
    }
    // A redirect to a scheme other than http or https ends here as well.
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return failure(t, DownloadFailure::BadRequest,
                       "address refused (" + curl_detail(t, code) + ")");
    default:
        return failure(t, DownloadFailure::Transfer, curl_detail(t, code));
    }
    DownloadResult done;
    done.destination = t.destination;
    done.bytes = bytes;
    return done;
}

// The one way out for every download that was taken up, failed starts and cancels included. Takes
// its own reference because the list and the registry both drop theirs here.
void CurlCloudStorage::Worker::finish(std::shared_ptr<Transfer> t, DownloadResult result) {
    release(*t);
    if (!result.ok()) {
        std::error_code ec;
        fs::remove(t->part, ec);
    }
    std::erase(m_active, t);
    {
        std::lock_guard lock(m_mutex);
        // Unregistered and posted under one lock, so a waiter that sees no transfers knows the
        // results are already with the engine.
        m_transfers.erase(t->id);
        // The owner destroys the storage before the engine, and the destructor sets
        // m_stopping before it joins this thread: posting while not stopping never reaches a
        // dead engine.
        if (!m_stopping)
            m_engine.post([on_done = std::move(t->on_done), result = std::move(result)] {
                if (on_done) on_done(result);
            });
    }
    m_idle.notify_all();
}

// Takes the handle out of the multi handle before freeing it. Cleared pointers make a second call
// do nothing.
void CurlCloudStorage::Worker::release(Transfer& t) {
    if (t.easy) {
        curl_multi_remove_handle(m_multi, t.easy);
        curl_easy_cleanup(t.easy);
        t.easy = nullptr;
    }
    // Still open only when conclude() did not run: after a failed start or at shutdown.
    if (t.file) {
        std::fclose(t.file);
        t.file = nullptr;
    }
}

CurlCloudStorage::CurlCloudStorage(Engine& engine, CurlStorageSettings settings)
    : m_worker(std::make_unique<Worker>(engine, settings)) {}

// Defined here, where Worker is a complete type. It blocks until the worker thread has ended, and
// callbacks of unfinished downloads are not run.
CurlCloudStorage::~CurlCloudStorage() = default;

DownloadId CurlCloudStorage::download(DownloadRequest request, DownloadCallback on_done) {
    return m_worker->download(std::move(request), std::move(on_done));
}

void CurlCloudStorage::cancel(DownloadId id) {
    m_worker->cancel(id);
}

std::optional<DownloadProgress> CurlCloudStorage::progress(DownloadId id) const {
    return m_worker->progress(id);
}

// Blocks the calling thread, so callbacks that need that thread run only after it returns.
void CurlCloudStorage::wait_until_idle() {
    m_worker->wait_until_idle();
}

bool CurlCloudStorage::wait_until_idle(std::chrono::steady_clock::time_point deadline) {
    return m_worker->wait_until_idle(deadline);
}

const CurlStorageSettings& CurlCloudStorage::settings() const {
    return m_worker->settings();
}

} // namespace platform
