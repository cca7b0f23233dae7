/*
 * Sends each request as a JavaScript fetch and hands the whole response back in one piece. send()
 * files the callback under a new id and starts the fetch; the page later calls tapline_http_done,
 * which reaches the client through g_client, and on_done matches the id and posts the callback to
 * the engine. As g_client holds a single pointer, one client lives at a time.
 */
#include "platform/web/web_http_client.h"

#include <emscripten.h>

#include <nlohmann/json.hpp>

namespace {
platform::WebHttpClient* g_client = nullptr; // the page's fetches answer the one client
}

extern "C" {
EMSCRIPTEN_KEEPALIVE void tapline_http_done(double id, int status, const char* body, int length,
                                            const char* error) {
    if (g_client) g_client->on_done(static_cast<std::uint64_t>(id), status, body, length, error);
}
}

namespace platform {

namespace {

// clang-format off
EM_JS(void, tapline_http_start, (double id, const char* method_text, const char* url_text,
                                 const char* headers_json, const char* body, int length,
                                 int timeout_ms), {
    var method = UTF8ToString(method_text);
    var url = UTF8ToString(url_text);
    var headers = JSON.parse(UTF8ToString(headers_json));
    var init = { method: method, headers: headers, credentials: "omit", cache: "no-store" };
    if (method === "POST") init.body = HEAPU8.slice(body, body + length);
    var controller = new AbortController();
    init.signal = controller.signal;
    var timer = setTimeout(function () { controller.abort(); }, timeout_ms);
    var answer = function (status, bytes, error) {
        // Reached only when the body has arrived or the fetch has failed, so the timeout covers
        // the whole exchange and not just the headers.
        clearTimeout(timer);
        // The extra byte keeps the allocation from being zero-sized for an empty body.
        var out = _malloc(bytes.length + 1);
        HEAPU8.set(bytes, out);
        var size = lengthBytesUTF8(error) + 1;
        var errorOut = _malloc(size);
        stringToUTF8(error, errorOut, size);
        _tapline_http_done(id, status, out, bytes.length, errorOut);
        _free(out);
        _free(errorOut);
    };
    fetch(url, init).then(function (response) {
        // An HTTP error status such as 404 also comes this way, with its body and an empty error;
        // only a fetch that got no complete response goes to the catch.
        return response.arrayBuffer().then(function (buffer) {
            answer(response.status, new Uint8Array(buffer), "");
        });
    }).catch(function (error) {
        // The timer is the only one to abort, so an aborted signal means a timeout.
        var why = controller.signal.aborted ? "timed out" : "cannot reach the server (" + error.message + ")";
        answer(0, new Uint8Array(0), method + " " + url + ": " + why);
    });
});
// clang-format on

} // namespace

WebHttpClient::WebHttpClient(Engine& engine) : m_engine(engine) {
    g_client = this;
}

WebHttpClient::~WebHttpClient() {
    // Answers that arrive later find no client and are dropped, their callbacks never called.
    g_client = nullptr;
}

void WebHttpClient::send(HttpRequest request, HttpCallback on_done) {
    const std::uint64_t id = m_next_id++;
    m_waiting[id] = std::move(on_done);
    // Starts as an object because an untouched json value would dump as "null" instead of "{}". A
    // header name given twice keeps its last value.
    nlohmann::json headers = nlohmann::json::object();
    for (const auto& [name, value] : request.headers)
        headers[name] = value;
    // The pointers, including the one into the temporary dump, need to last only for this call:
    // the page copies what it uses before returning.
    tapline_http_start(static_cast<double>(id), request.method.c_str(), request.url.c_str(),
                       headers.dump().c_str(), request.body.data(),
                       static_cast<int>(request.body.size()),
                       static_cast<int>(request.timeout.count()));
}

void WebHttpClient::on_done(std::uint64_t id, int status, const char* body, int length,
                            const char* error) {
    auto found = m_waiting.find(id);
    if (found == m_waiting.end()) return;
    HttpResponse response;
    response.status = status;
    // Copied by length, so zero bytes in the body survive; the page frees its buffer right after
    // this call.
    response.body.assign(body, static_cast<std::size_t>(length));
    response.error = error ? error : "";
    // Answered on a later frame, as on the desktop.
    m_engine.post([on_done = std::move(found->second), response = std::move(response)] {
        if (on_done) on_done(response);
    });
    // pending() drops here, once the answer is posted, and not when the callback has run.
    m_waiting.erase(found);
}

} // namespace platform
