/*
 * Performs queued HTTP requests one at a time on a worker thread that reuses a single libcurl easy
 * handle. send() puts a Job in the queue and wakes run(), which calls perform() outside the lock
 * and posts the response with its callback to the engine. The mutex guards the queue, while the
 * stop flag is atomic because libcurl's progress callback reads it without the lock. Destroying
 * the client sets that flag, which aborts a running transfer and drops the jobs still queued.
 */
#include "platform/local/curl_http_client.h"

#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {

namespace {

// The error text in perform() spells this limit out, so change both together.
constexpr std::size_t kMaxAnswerBytes = 4 << 20;

struct Job {
    HttpRequest request;
    HttpCallback on_done;
};

struct Exchange {
    std::string body;
    bool too_large = false;
    const std::atomic<bool>* stopping = nullptr;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& exchange = *static_cast<Exchange*>(user);
    const std::size_t bytes = size * count;
    // Checked before appending, so the body never exceeds the limit: with 4,194,000 bytes held, a
    // chunk of 304 is kept and one of 305 is refused.
    if (exchange.body.size() + bytes > kMaxAnswerBytes) {
        exchange.too_large = true;
        // Taking fewer bytes than offered makes libcurl fail the transfer; the flag tells
        // perform() why.
        return 0;
    }
    exchange.body.append(data, bytes);
    return bytes;
}

// A nonzero result aborts the transfer. libcurl also calls this while no data arrives, so a silent
// server does not hold up the destructor until the timeout.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Exchange*>(user)->stopping->load() ? 1 : 0;
}

} // namespace

class CurlHttpClient::Worker {
public:
    explicit Worker(Engine& engine) : m_engine(engine) {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        m_thread = std::thread([this] { run(); });
    }
    ~Worker() {
        {
            // Setting the flag under the mutex keeps run() from missing the wake-up between
            // testing its condition and going to sleep.
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    void add(Job job) {
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
            // Counted before the worker can take the job, so the matching decrement cannot come
            // first.
            ++*m_pending;
        }
        m_wake.notify_all();
    }
    int pending() const { return m_pending->load(); }

private:
    void run() {
        CURL* easy = curl_easy_init();
        for (;;) {
            Job job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stopping.load() || !m_jobs.empty(); });
                if (m_stopping) break;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            HttpResponse response =
                easy ? perform(easy, job.request) : HttpResponse{0, {}, "libcurl could not start"};
            // An aborted transfer comes back as an error response; this second check keeps it from
            // being posted.
            if (m_stopping) break;
            // The count outlives the worker: a post may run after the client has gone.
            m_engine.post([pending = m_pending, on_done = std::move(job.on_done),
                           response = std::move(response)] {
                // Lowered before the callback, so a callback that reads pending() no longer counts
                // its own request.
                --*pending;
                if (on_done) on_done(response);
            });
        }
        if (easy) curl_easy_cleanup(easy);
    }

    HttpResponse perform(CURL* easy, const HttpRequest& request) {
        // Clears the previous request's options, such as its POST body pointer, but keeps open
        // connections for reuse.
        curl_easy_reset(easy);
        Exchange exchange;
        exchange.stopping = &m_stopping;
        char error[CURL_ERROR_SIZE] = {};
        curl_slist* headers = nullptr;
        for (const auto& [name, value] : request.headers)
            headers = curl_slist_append(headers, (name + ": " + value).c_str());
        // An empty Expect keeps an upload from waiting a second for "100 Continue".
        headers = curl_slist_append(headers, "Expect:");
        curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error);
        // Keeps libcurl from using signals for timeouts, which do not mix with threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(request.timeout.count()));
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &exchange);
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, on_progress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &exchange);
        if (request.method == "POST") {
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            // libcurl does not copy this body, so the request must live until the transfer
            // returns; the explicit size lets it contain zero bytes.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(request.body.size()));
        }
        const CURLcode code = curl_easy_perform(easy);
        curl_slist_free_all(headers);

        HttpResponse response;
        // HTTP error statuses land here too: a 404 is returned with its status and body.
        if (code == CURLE_OK) {
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.status);
            response.body = std::move(exchange.body);
            return response;
        }
        const std::string what = exchange.too_large ? "the answer is larger than 4 MiB"
                                 : error[0]         ? std::string(error)
                                                    : curl_easy_strerror(code);
        response.error = request.method + " " + request.url + ": " + what;
        return response;
    }

    Engine& m_engine;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    std::atomic<bool> m_stopping{false};
    std::shared_ptr<std::atomic<int>> m_pending = std::make_shared<std::atomic<int>>(0);
    std::thread m_thread;
};

CurlHttpClient::CurlHttpClient(Engine& engine) : m_worker(std::make_unique<Worker>(engine)) {}
// Defaulted here, where Worker is a complete type, as unique_ptr needs to delete it.
CurlHttpClient::~CurlHttpClient() = default;

void CurlHttpClient::send(HttpRequest request, HttpCallback on_done) {
    m_worker->add({std::move(request), std::move(on_done)});
}

int CurlHttpClient::pending() const {
    return m_worker->pending();
}

} // namespace platform
