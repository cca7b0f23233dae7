#pragma once
// The HTTP client of the browser: the page's fetch, without cookies (credentials "omit"), and
// a request that has no answer within its timeout is aborted. A server on another origin must
// allow the page's origin (CORS); the browser reports a refused request as no answer.

#include <cstdint>
#include <map>

#include "platform/services/http_client.h"

namespace platform {

class WebHttpClient final : public HttpClient {
public:
    explicit WebHttpClient(Engine& engine);
    ~WebHttpClient() override;

    void send(HttpRequest request, HttpCallback on_done) override;
    int pending() const override { return static_cast<int>(m_waiting.size()); }

    // The page's side, called from the fetch's callbacks.
    void on_done(std::uint64_t id, int status, const char* body, int length, const char* error);

private:
    Engine& m_engine;
    std::map<std::uint64_t, HttpCallback> m_waiting;
    std::uint64_t m_next_id = 1;
};

} // namespace platform
