/*
 * Carries each download through a JavaScript fetch and back into C++. download() checks the
 * request, starts the page's job and records a Transfer under a fresh id; the page keeps its own
 * job under the same id in tapline.fetches. Chunks go to the part file and report through
 * on_progress, and one final on_done takes the Transfer out, runs its check, renames or removes
 * the part file and posts the result. The exported C functions find the object through g_storage,
 * so one storage lives at a time. An id missing from either table means the transfer is already
 * answered, and late events for it are dropped.
 */
#include "platform/web/web_cloud_storage.h"

#include <emscripten.h>

#include <cmath>
#include <system_error>

namespace {
platform::WebCloudStorage* g_storage = nullptr; // the page's fetches answer the one storage
}

extern "C" {
// Ids cross into JavaScript as doubles, which hold whole numbers exactly up to 2^53, so the cast
// back gives the same id.
EMSCRIPTEN_KEEPALIVE void tapline_fetch_progress(double id, double bytes, double total) {
    if (g_storage) g_storage->on_progress(static_cast<std::uint64_t>(id), bytes, total);
}
// `reason` points into a buffer the page frees as soon as this returns; on_done has to copy what
// it keeps.
EMSCRIPTEN_KEEPALIVE void tapline_fetch_done(double id, int failure, int status, double bytes,
                                             const char* reason) {
    if (g_storage)
        g_storage->on_done(static_cast<std::uint64_t>(id), failure, status, bytes, reason);
}
}

namespace platform {

namespace fs = std::filesystem;

namespace {

// The failure codes the page reports, in DownloadFailure's order.
static_assert(static_cast<int>(DownloadFailure::None) == 0 &&
              static_cast<int>(DownloadFailure::NotFound) == 2 &&
              static_cast<int>(DownloadFailure::Transfer) == 9 &&
              static_cast<int>(DownloadFailure::TooLarge) == 10);

// clang-format off
// `max_bytes` 0 is no limit: a larger announced length is refused before the body is read, a
// body that grows past it is cut off.
EM_JS(void, tapline_fetch_start, (double id, const char* url_text, const char* part_text,
                                  double max_bytes), {
    var url = UTF8ToString(url_text);
    var part = UTF8ToString(part_text);
    var Failure = { none: 0, notFound: 2, httpStatus: 3, connection: 4, timedOut: 5,
                    truncated: 6, localFile: 7, cancelled: 8, transfer: 9, tooLarge: 10 };
    var limitText = "the limit of " + max_bytes + " bytes";
    var controller = new AbortController();
    var job = { controller: controller, why: null, bytes: 0, stream: null, lastData: Date.now() };
    tapline.fetches = tapline.fetches || {};
    tapline.fetches[id] = job;

    var finish = function (failure, status, reason) {
        clearInterval(job.watch);
        if (job.stream) {
            // Closed before C++ hears of the end, because on_done checks, renames or removes this
            // very file. An error on closing turns a success into a local file failure, but leaves
            // an earlier failure as it was.
            try { FS.close(job.stream); } catch (error) {
                if (failure === Failure.none) { failure = Failure.localFile; reason = "cannot write " + part + ": " + error; }
            }
            job.stream = null;
        }
        // Marks the job as answered: an abort() after finish() can still reject the pending
        // promise, and the catch below then finds no entry and stays silent.
        delete tapline.fetches[id];
        var text = reason || "";
        var size = lengthBytesUTF8(text) + 1;
        var out = _malloc(size);
        stringToUTF8(text, out, size);
        _tapline_fetch_done(id, failure, status, job.bytes, out);
        _free(out);
    };
    // No answer within 15 s, or no data for 20 s, is a stalled server.
    var started = Date.now();
    job.watch = setInterval(function () {
        var now = Date.now();
        // Looked at once a second, so the abort comes up to about a second after the limit. Before
        // the answer the clock runs from the start, afterwards from the last chunk: steady slow
        // data never times out, however long the whole takes.
        if ((!job.answered && now - started > 15000) || (job.answered && now - job.lastData > 20000)) {
            // Set before the abort, since the rejection itself does not tell a timeout from a
            // cancel.
            job.why = "timeout";
            controller.abort();
        }
    }, 1000);

    fetch(url, { signal: controller.signal, cache: "no-cache", credentials: "omit" }).then(function (response) {
        job.answered = true;
        job.lastData = Date.now();
        if (!response.ok) {
            var kind = response.status === 404 || response.status === 410 ? Failure.notFound : Failure.httpStatus;
            // finish() comes before abort() here and in the refusals below; the other way round,
            // the job would still be listed while it is being aborted.
            finish(kind, response.status, "HTTP " + response.status);
            controller.abort();
            return;
        }
        var announced = response.headers.get("Content-Length");
        // -1 stands for a length the server did not announce; it passes the limit test below and
        // switches off the truncation test, leaving only the count of arrived bytes to enforce
        // `max_bytes`.
        var total = announced === null ? -1 : Number(announced);
        job.total = total;
        if (max_bytes > 0 && total > max_bytes) {
            finish(Failure.tooLarge, response.status, "the server announced more than " + limitText);
            controller.abort();
            return;
        }
        try {
            // Opened only once the response is accepted, so a 404 or an oversized announcement
            // creates no part file. Mode "w" empties one left from before.
            job.stream = FS.open(part, "w");
        } catch (error) {
            finish(Failure.localFile, response.status, "cannot write " + part + ": " + error);
            controller.abort();
            return;
        }
        // Makes the announced total known before the first chunk arrives.
        _tapline_fetch_progress(id, 0, total);
        var reader = response.body.getReader();
        // Reads one chunk, writes it, then calls itself for the next, so chunks land in order.
        // Each promise is returned, which lets a failed read anywhere in the chain reach the catch
        // below.
        var pump = function () {
            return reader.read().then(function (chunk) {
                if (chunk.done) {
                    // With 1000 bytes announced and 600 received, a stream that ends normally is
                    // still a failure.
                    if (total >= 0 && job.bytes < total)
                        finish(Failure.truncated, response.status, "truncated: got " + job.bytes + " bytes of " + total + " announced");
                    else
                        finish(Failure.none, response.status, "");
                    return;
                }
                // Tested before the write, so the part file never grows past the limit: with a
                // limit of 1000 and 900 stored, a chunk of 200 is refused whole.
                if (max_bytes > 0 && job.bytes + chunk.value.length > max_bytes) {
                    finish(Failure.tooLarge, response.status, "larger than " + limitText);
                    controller.abort();
                    return;
                }
                try {
                    FS.write(job.stream, chunk.value, 0, chunk.value.length);
                } catch (error) {
                    finish(Failure.localFile, response.status, "cannot write " + part + ": " + error);
                    controller.abort();
                    return;
                }
                // Counted only after the write succeeded, so a failure reports the bytes stored
                // and not those received.
                job.bytes += chunk.value.length;
                job.lastData = Date.now();
                _tapline_fetch_progress(id, job.bytes, total);
                return pump();
            });
        };
        return pump();
    }).catch(function (error) {
        if (!tapline.fetches[id]) return; // already answered
        // The order matters: a timeout or cancel in mid-body also leaves fewer bytes than
        // announced, and would be taken for a truncation if `why` were not asked first.
        if (job.why === "timeout") finish(Failure.timedOut, 0, "timed out");
        else if (job.why === "cancel") finish(Failure.cancelled, 0, "cancelled");
        else if (job.answered && job.total >= 0 && job.bytes < job.total)
            finish(Failure.truncated, 0, "truncated: the connection closed after " + job.bytes + " bytes of " + job.total + " announced");
        else if (error && error.name === "TypeError") finish(Failure.connection, 0, "cannot reach the server (" + error.message + ")");
        else finish(Failure.transfer, 0, String(error));
    });
});

// With `forget` 0 the abort rejects the fetch and the catch above answers as cancelled. With 1 the
// entry is deleted first, so C++ hears nothing more of this id.
EM_JS(void, tapline_fetch_abort, (double id, int forget), {
    var job = tapline.fetches && tapline.fetches[id];
    if (!job) return;
    job.why = "cancel";
    if (forget) {
        // finish() will not run for a forgotten job, so its timer and stream are released here.
        clearInterval(job.watch);
        if (job.stream) try { FS.close(job.stream); } catch (error) {}
        delete tapline.fetches[id];
    }
    job.controller.abort();
});
// clang-format on

} // namespace

WebCloudStorage::WebCloudStorage(Engine& engine) : m_engine(engine) {
    g_storage = this;
}

WebCloudStorage::~WebCloudStorage() {
    g_storage = nullptr;
    // Going away: what still runs stops, leaves nothing on disk and answers nobody.
    for (const auto& [id, transfer] : m_transfers) {
        // Closes the part file's stream before returning, so the removal below comes after the
        // last write.
        tapline_fetch_abort(static_cast<double>(id), 1);
        std::error_code ec;
        fs::remove(transfer.part, ec);
    }
}

// The posted call owns its callback and result and holds nothing of the storage, so it does not
// depend on this object still existing. An empty callback is allowed.
void WebCloudStorage::answer(DownloadCallback on_done, DownloadResult result) {
    m_engine.post([on_done = std::move(on_done), result = std::move(result)] {
        if (on_done) on_done(result);
    });
}

DownloadId WebCloudStorage::download(DownloadRequest request, DownloadCallback on_done) {
    const std::uint64_t id = m_next_id++;
    Transfer t;
    t.destination = std::move(request.destination);
    t.part = t.destination;
    t.part += ".part";
    t.on_done = std::move(on_done);

    // A refusal is answered through the callback too, never from inside download(). The id it
    // returns was not entered in m_transfers, so progress() gives nothing for it and cancel() does
    // nothing.
    auto refuse = [&](std::string where, const std::string& reason) {
        DownloadResult result;
        result.failure = DownloadFailure::BadRequest;
        result.message = make_error(std::move(where), reason).message;
        result.destination = t.destination;
        answer(std::move(t.on_done), std::move(result));
        return DownloadId{id};
    };
    auto url = bucket_object_url(request.bucket_base, request.object_path);
    if (!url) return refuse("download", url.error().message);
    t.url = *url;
    const std::string where = "download of \"" + t.url + "\"";
    if (t.url.rfind("file:", 0) == 0)
        return refuse(where, "a page cannot read local files; the bucket needs an http(s) base");
    if (t.destination.empty() || !t.destination.has_filename())
        return refuse(where, "no destination file given");
    // Two transfers to one destination would write into the same part file.
    for (const auto& [other_id, other] : m_transfers)
        if (other.destination == t.destination)
            return refuse(where, "\"" + t.destination.string() + "\" is already being downloaded");

    t.check = std::move(request.check);
    // Starting before the emplace below is fine: fetch settles through promises, whose callbacks
    // cannot run until this call has returned to the page.
    tapline_fetch_start(static_cast<double>(id), t.url.c_str(), t.part.c_str(),
                        static_cast<double>(request.max_bytes));
    m_transfers.emplace(id, std::move(t));
    return DownloadId{id};
}

void WebCloudStorage::cancel(DownloadId id) {
    // Only asks the page to stop. The transfer stays listed until the page answers through
    // on_done, which then removes the part file and posts the cancelled result.
    if (m_transfers.count(id.value)) tapline_fetch_abort(static_cast<double>(id.value), 0);
}

std::optional<DownloadProgress> WebCloudStorage::progress(DownloadId id) const {
    auto it = m_transfers.find(id.value);
    if (it == m_transfers.end()) return std::nullopt;
    return it->second.progress;
}

void WebCloudStorage::on_progress(std::uint64_t id, double bytes, double total) {
    auto it = m_transfers.find(id);
    if (it == m_transfers.end()) return;
    it->second.progress.bytes = static_cast<std::uint64_t>(bytes);
    // A negative total means no announced length; the field then keeps its initial state.
    if (total >= 0) it->second.progress.total = static_cast<std::uint64_t>(total);
}

void WebCloudStorage::on_done(std::uint64_t id, int failure, int status, double bytes,
                              const char* reason) {
    auto it = m_transfers.find(id);
    if (it == m_transfers.end()) return;
    // Taken out of the map before anything else, so a second answer for this id finds nothing and
    // the destination is free for a new download.
    Transfer t = std::move(it->second);
    m_transfers.erase(it);

    DownloadResult result;
    // A number outside the enum becomes a plain transfer failure: 11 or -1 gives Transfer.
    result.failure = failure >= 0 && failure <= static_cast<int>(DownloadFailure::TooLarge)
                         ? static_cast<DownloadFailure>(failure)
                         : DownloadFailure::Transfer;
    result.destination = t.destination;
    result.bytes = static_cast<std::uint64_t>(bytes);
    result.http_status = status;
    std::error_code ec;
    // The check sees the part file, closed and complete, while any earlier file at the destination
    // is still untouched.
    if (result.ok() && t.check)
        if (Status checked = t.check(t.part); !checked) {
            result.failure = DownloadFailure::Rejected;
            result.message =
                make_error("download of \"" + t.url + "\"", checked.error().message).message;
        }
    if (result.ok()) {
        fs::rename(t.part, t.destination, ec);
        if (ec) {
            result.failure = DownloadFailure::LocalFile;
            result.message =
                make_error("download of \"" + t.url + "\"",
                           "cannot move \"" + t.part.string() + "\" into place: " + ec.message())
                    .message;
        }
    } else if (result.message.empty()) {
        result.message = make_error("download of \"" + t.url + "\"", reason ? reason : "").message;
    }
    // Covers page failures, a refused check and a failed rename alike. Often no part file exists
    // yet; the error code overload keeps that from throwing.
    if (!result.ok()) fs::remove(t.part, ec);
    answer(std::move(t.on_done), std::move(result));
}

} // namespace platform
