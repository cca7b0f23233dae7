#pragma once
// The cloud storage client as game code sees it: downloads of objects below a bucket base into
// local files, with progress and cancel. Objects are named by their URL-encoded path below the
// base; what an object is called is the caller's business.
//
//   DownloadId id = storage.download({bucket, "Music/Let%27s%20Trap.ogg", cache / "Let's
//   Trap.ogg"},
//       [self = Handle<MyComponent>(this)](const DownloadResult& result) {
//           if (self) self->on_download(result);
//       });
//
// The callback runs on the main thread at the start of a later frame (posted through
// Engine::post), never before download() returns, whatever happened; a refused address is
// answered the same way. The destination only ever appears complete: a failed, cancelled or
// truncated download leaves no file behind. Callbacks should capture handles, since the scene
// may have changed by the time the download ends.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine.h"
#include "platform/result.h"

namespace platform {

struct DownloadId {
    std::uint64_t value = 0;

    explicit operator bool() const { return value != 0; }
    friend bool operator==(DownloadId, DownloadId) = default;
};

struct DownloadProgress {
    std::uint64_t bytes = 0;
    // The length the server announced, when it announced one.
    std::optional<std::uint64_t> total;

    // Between 0 and 1 when the total is known.
    std::optional<float> fraction() const {
        if (!total) return std::nullopt;
        if (*total == 0) return 1.0f;
        const double ratio = static_cast<double>(bytes) / static_cast<double>(*total);
        return static_cast<float>(ratio < 1.0 ? ratio : 1.0);
    }
};

enum class DownloadFailure {
    None,
    BadRequest, // the address or the destination was refused before anything was fetched
    NotFound,   // HTTP 404 or 410, or no such file below a file:// base
    HttpStatus, // any other HTTP error status
    Connection, // the server could not be reached or broke the connection
    TimedOut,   // connecting took too long, or the server stalled
    Truncated,  // the body ended before the length the server announced
    LocalFile,  // the destination could not be written or put in place
    Cancelled,
    Transfer, // any other transfer error
    TooLarge, // the object is larger than the request's limit
    Rejected, // the request's check refused what arrived
};

struct DownloadResult {
    DownloadFailure failure = DownloadFailure::None;
    // Empty on success; otherwise names the address and the reason, ready to show a person.
    std::string message;
    std::filesystem::path destination;
    // Bytes written into the destination (on success, its size).
    std::uint64_t bytes = 0;
    // The HTTP status of the last response, 0 when there was none.
    long http_status = 0;

    bool ok() const { return failure == DownloadFailure::None; }
};

struct DownloadRequest {
    // "gs://NAME", "gs://NAME/prefix", "http(s)://host/path" or "file:///folder".
    std::string bucket_base;
    // Relative to the base and already URL-encoded.
    std::string object_path;
    // The local file; its folder must exist. While the download runs it writes
    // "<destination>.part" and moves it into place only once complete.
    std::filesystem::path destination;
    // Bytes the object may have; 0 for no limit. A larger announced length is refused before
    // the body arrives, a body that grows past it is cut off.
    std::uint64_t max_bytes = 0;
    // Looks at the complete "<destination>.part" before it is moved into place; an error keeps
    // it out (Rejected, with the check's message). Runs on the client's own thread.
    std::function<Status(const std::filesystem::path& part)> check{};
};

using DownloadCallback = std::function<void(const DownloadResult&)>;

// Main thread only.
class CloudStorage {
public:
    CloudStorage() = default;
    virtual ~CloudStorage() = default;
    CloudStorage(const CloudStorage&) = delete;
    CloudStorage& operator=(const CloudStorage&) = delete;

    // Starts downloading the object into request.destination. `on_done` (if any) gets exactly one
    // result, on a later frame. A second download into a destination that is still being
    // written is refused (BadRequest).
    virtual DownloadId download(DownloadRequest request, DownloadCallback on_done) = 0;
    // Ends the download as Cancelled if it has not finished yet; otherwise nothing happens and
    // its result stands.
    virtual void cancel(DownloadId id) = 0;
    // While the download runs; empty once it has finished, and for unknown ids.
    virtual std::optional<DownloadProgress> progress(DownloadId id) const = 0;
    // Blocks until every download started so far has posted its result. For drivers that need
    // a result to arrive in the frame after it is ready (headless runs, tests).
    virtual void wait_until_idle() = 0;
    // The same, giving up at `deadline`: false when a download was still running then.
    virtual bool wait_until_idle(std::chrono::steady_clock::time_point /*deadline*/) {
        wait_until_idle();
        return true;
    }
};

// The application's storage client, owned by the engine so that it stops, and joins its
// threads, before the engine goes away. The application installs it at start-up:
//   engine.module<CloudStorageModule>().set_storage(std::make_unique<CurlCloudStorage>(engine));
// and game code reaches it through engine.module<CloudStorageModule>().storage().
class CloudStorageModule : public EngineModule {
public:
    explicit CloudStorageModule(Engine&) {}

    void set_storage(std::unique_ptr<CloudStorage> storage) { m_storage = std::move(storage); }
    // Null until the application has installed one.
    CloudStorage* storage() const { return m_storage.get(); }
    void settle() override {
        if (m_storage) m_storage->wait_until_idle();
    }
    bool settle_until(std::chrono::steady_clock::time_point deadline) override {
        return !m_storage || m_storage->wait_until_idle(deadline);
    }

private:
    std::unique_ptr<CloudStorage> m_storage;
};

// The address of an object below a bucket base: "gs://NAME/..." becomes
// "https://storage.googleapis.com/NAME/...", http(s):// and file:// bases are used as they
// are. The object path must be relative and URL-encoded, without "." or ".." segments.
Result<std::string> bucket_object_url(std::string_view base, std::string_view object_path);

// Percent-encodes every byte but the unreserved ones (A-Z a-z 0-9 - . _ ~): one path segment.
std::string percent_encode(std::string_view text);

} // namespace platform
