#pragma once
// The cloud storage client over libcurl. It fetches http://, https:// and file:// addresses
// (gs:// bases map to the bucket's public HTTPS endpoint), follows a few redirects within
// http(s), and treats HTTP error statuses, a stalled server, a body shorter than its
// Content-Length and a body over the request's size limit as failures. It does not resume
// partial downloads, retry, authenticate or upload.
//
// One worker thread drives every download through one libcurl multi handle, so a cancel, or the
// storage going away, wakes it at once instead of waiting for a transfer callback. Each download
// writes "<destination>.part" and renames it over the destination only when the transfer ended
// well, its size matches the announced length and the request's check accepts it; on any
// failure or cancel the .part file is removed. Results are posted to the engine's main thread.
//
// The engine must outlive the storage: install it in the engine's CloudStorageModule, or destroy
// it first. Going away cancels what is running, removes its .part files, joins the worker, and
// posts nothing more: those callbacks are never called.

#include <chrono>
#include <memory>

#include "platform/engine.h"
#include "platform/services/cloud_storage.h"

namespace platform {

enum class ProxyUse { FromEnvironment, Never };

struct CurlStorageSettings {
    // A server that sends fewer than `low_speed_limit` bytes a second for `low_speed_time` is
    // taken as stalled, and the download fails as TimedOut.
    long low_speed_limit = 1000;
    std::chrono::seconds low_speed_time{20};
    std::chrono::milliseconds connect_timeout{15000};
    long max_redirects = 5;
    // Tests talk to a loopback server and must not be sent through a proxy of the environment.
    ProxyUse proxy = ProxyUse::FromEnvironment;
};

class CurlCloudStorage final : public CloudStorage {
public:
    explicit CurlCloudStorage(Engine& engine, CurlStorageSettings settings = {});
    ~CurlCloudStorage() override;

    DownloadId download(DownloadRequest request, DownloadCallback on_done) override;
    void cancel(DownloadId id) override;
    std::optional<DownloadProgress> progress(DownloadId id) const override;
    void wait_until_idle() override;
    bool wait_until_idle(std::chrono::steady_clock::time_point deadline) override;

    const CurlStorageSettings& settings() const;

private:
    class Worker; // keeps libcurl out of this header
    std::unique_ptr<Worker> m_worker;
};

} // namespace platform
