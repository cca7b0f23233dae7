#pragma once
// An HTTP server on 127.0.0.1 (an ephemeral port) for the download tests. Each path is given a
// behaviour: serve a body (with or without its length), answer with a redirect, stall after
// part of a body, or drop the connection after part of a body. Everything else answers 404. It
// records the raw request targets it saw, so a test can check how a name was encoded on the
// wire.

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tapline::testing {

class LoopbackServer {
public:
    LoopbackServer() {
        m_server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            handle(request, response);
        });
        // One request a connection: a body sent without its length ends when the connection
        // closes, which must not wait for a keep-alive timeout.
        m_server.set_keep_alive_max_count(1);
        m_port = m_server.bind_to_any_port("127.0.0.1");
        if (m_port <= 0) throw std::runtime_error("loopback server: cannot bind 127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!m_server.is_running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackServer() {
        release_stalls();
        m_server.stop();
        m_thread.join();
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::string base() const { return "http://127.0.0.1:" + std::to_string(m_port); }

    // Paths are as decoded by the server: "/Music/Let's Trap.ogg".
    void serve(const std::string& path, std::string body) {
        add(path, {Kind::Serve, std::move(body), 0, {}});
    }
    // Sends the body with no Content-Length and closes the connection after it: the client
    // cannot tell a whole body from one cut short.
    void serve_without_length(const std::string& path, std::string body) {
        add(path, {Kind::Unannounced, std::move(body), 0, {}});
    }
    void redirect(const std::string& path, std::string location) {
        add(path, {Kind::Redirect, {}, 0, std::move(location)});
    }
    // Announces the whole body, sends its first `sent` bytes, then waits until released.
    void stall(const std::string& path, std::string body, std::size_t sent) {
        add(path, {Kind::Stall, std::move(body), sent, {}});
    }
    // Announces the whole body, sends its first `sent` bytes, then closes the connection.
    void drop(const std::string& path, std::string body, std::size_t sent) {
        add(path, {Kind::Drop, std::move(body), sent, {}});
    }

    void release_stalls() {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_release.notify_all();
    }

    std::vector<std::string> targets() const {
        std::lock_guard lock(m_mutex);
        return m_targets;
    }

private:
    enum class Kind { Serve, Unannounced, Redirect, Stall, Drop };
    struct Route {
        Kind kind;
        std::string body;
        std::size_t sent;
        std::string location;
    };

    void add(const std::string& path, Route route) {
        std::lock_guard lock(m_mutex);
        m_routes[path] = std::move(route);
    }

    void handle(const httplib::Request& request, httplib::Response& response) {
        Route route;
        {
            std::lock_guard lock(m_mutex);
            m_targets.push_back(request.target);
            auto it = m_routes.find(request.path);
            if (it == m_routes.end()) {
                response.status = 404;
                response.set_content("no such object", "text/plain");
                return;
            }
            route = it->second;
        }
        switch (route.kind) {
        case Kind::Serve:
            response.set_content(route.body, "application/octet-stream");
            return;
        case Kind::Unannounced:
            response.set_content_provider(
                "application/octet-stream",
                [body = route.body](std::size_t offset, httplib::DataSink& sink) {
                    if (offset < body.size())
                        sink.write(body.data() + offset, body.size() - offset);
                    sink.done();
                    return true;
                });
            return;
        case Kind::Redirect:
            response.set_redirect(route.location);
            return;
        case Kind::Stall:
        case Kind::Drop:
            break;
        }
        const bool stall = route.kind == Kind::Stall;
        response.set_content_provider(
            route.body.size(), "application/octet-stream",
            [this, route, stall](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                if (offset < route.sent) {
                    sink.write(route.body.data() + offset, route.sent - offset);
                    return true;
                }
                if (stall) {
                    std::unique_lock lock(m_mutex);
                    m_release.wait_for(lock, std::chrono::seconds(10),
                                       [this] { return m_released; });
                }
                return false; // closes the connection before the announced length
            });
    }

    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_release;
    bool m_released = false;
    std::map<std::string, Route> m_routes;
    std::vector<std::string> m_targets;
};

} // namespace tapline::testing
