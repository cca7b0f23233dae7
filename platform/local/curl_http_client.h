#pragma once
// The HTTP client over libcurl: one worker thread sends the requests one after another, in the
// order they were made. Loopback addresses never go through a proxy of the environment; other
// addresses follow it. No redirects are followed (an answer is the server's own), and answers
// are cut off past 4 MiB.
//
// The engine must outlive the client: install it in the engine's HttpClientModule, or destroy it
// first. Going away stops a running request at once and joins the worker; what was not answered
// by then is never answered.

#include <memory>

#include "platform/engine.h"
#include "platform/services/http_client.h"

namespace platform {

class CurlHttpClient final : public HttpClient {
public:
    explicit CurlHttpClient(Engine& engine);
    ~CurlHttpClient() override;

    void send(HttpRequest request, HttpCallback on_done) override;
    int pending() const override;

private:
    class Worker; // keeps libcurl out of this header
    std::unique_ptr<Worker> m_worker;
};

} // namespace platform
