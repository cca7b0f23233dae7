#pragma once
// The cloud storage client of the browser: the page's fetch, from the bucket's public HTTPS
// address (gs:// bases map to it as on the desktop; http(s):// bases are used as they are).
// The body streams into "<destination>.part", which is moved over the destination only when
// the response was a success, as long as it announced, within the request's size limit and
// passed by its check (run on the main thread); otherwise it is removed. A server
// that sends no answer within 15 s, or nothing for 20 s in the middle, has timed out. Results
// are posted to the engine's main thread, on a later frame.
//
// Left out: file:// bases (a page cannot read the machine's files; such a base is refused as a
// bad request), redirects to other schemes (the browser's own rules apply), retries, resuming.
// Cross-origin buckets must allow the page's origin (CORS); the browser then reports a refused
// request as a connection failure. wait_until_idle() cannot block in a page: it returns at once.

#include <functional>
#include <map>
#include <string>

#include "platform/services/cloud_storage.h"

namespace platform {

class WebCloudStorage final : public CloudStorage {
public:
    explicit WebCloudStorage(Engine& engine);
    ~WebCloudStorage() override;

    DownloadId download(DownloadRequest request, DownloadCallback on_done) override;
    void cancel(DownloadId id) override;
    std::optional<DownloadProgress> progress(DownloadId id) const override;
    void wait_until_idle() override {}

    // The page's side, called from the fetch's callbacks.
    void on_progress(std::uint64_t id, double bytes, double total);
    void on_done(std::uint64_t id, int failure, int status, double bytes, const char* reason);

private:
    struct Transfer {
        std::string url;
        std::filesystem::path destination;
        std::filesystem::path part;
        DownloadCallback on_done;
        std::function<Status(const std::filesystem::path&)> check;
        DownloadProgress progress;
    };

    void answer(DownloadCallback on_done, DownloadResult result);

    Engine& m_engine;
    std::map<std::uint64_t, Transfer> m_transfers;
    std::uint64_t m_next_id = 1;
};

} // namespace platform
