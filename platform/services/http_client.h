#pragma once
// Small HTTP requests (JSON and uploads of a few hundred KB) as game code sees them: one request,
// one answer, in the background.
//
//   http.send({"POST", base + "/v1/players", {{"Content-Type", "application/json"}}, body},
//       [self = Handle<MyComponent>(this)](const HttpResponse& response) {
//           if (self) self->on_answer(response);
//       });
//
// The callback runs on the main thread at the start of a later frame (posted through
// Engine::post), never before send() returns, whatever happened. Nothing here waits for the
// network on the main thread: a slow or absent server only makes the answer late.

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine.h"

namespace platform {

struct HttpRequest {
    std::string method = "GET"; // GET or POST
    std::string url;            // http:// or https://
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // The whole exchange, connecting included; past it the request fails as timed out.
    std::chrono::milliseconds timeout{10000};
};

struct HttpResponse {
    // 0 when no answer came (then `error` says why).
    long status = 0;
    std::string body;
    // Empty when an answer came, whatever its status; otherwise ready to show a person. Never
    // holds the request's headers (they may carry a key).
    std::string error;

    bool answered() const { return status != 0; }
};

using HttpCallback = std::function<void(const HttpResponse&)>;

// Main thread only.
class HttpClient {
public:
    HttpClient() = default;
    virtual ~HttpClient() = default;
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts the request; `on_done` gets exactly one response, on a later frame, unless the
    // client goes away first.
    virtual void send(HttpRequest request, HttpCallback on_done) = 0;
    // Requests started and not yet answered.
    virtual int pending() const = 0;
};

// The application's client, owned by the engine so that it stops, and joins its thread, before
// the engine goes away. Its work is never settled: an answer lands in whatever frame it is ready
// for, so no frame waits on a server.
class HttpClientModule : public EngineModule {
public:
    explicit HttpClientModule(Engine&) {}

    void set_client(std::unique_ptr<HttpClient> client) { m_client = std::move(client); }
    // Null until the application has installed one.
    HttpClient* client() const { return m_client.get(); }

private:
    std::unique_ptr<HttpClient> m_client;
};

} // namespace platform
