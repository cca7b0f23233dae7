#pragma once
// The score server's HTTP API over cpp-httplib's worker pool. Stateless: everything it knows is
// in the database (the rate limits apart, which each process keeps for itself), so several
// processes can serve behind one balancer.

#include <memory>
#include <string>
#include <vector>

#include "server/catalogue.h"
#include "server/submission_check.h"

namespace httplib {
class Server;
}

namespace server {

struct ApiSettings {
    std::string conninfo;
    std::string address = "127.0.0.1";
    int port = 8765;
    int threads = 8;
    SubmissionLimits limits;
    double requestsPerSecondPerAddress = 20, burstPerAddress = 60;
    double submissionsPerSecondPerKey = 1, burstPerKey = 20;
    // Pages served from these origins ("http://host:port", exactly) may call the API from a
    // browser. None by default. Requests carry the key in a header, never a cookie, so no
    // credentials are allowed and no wildcard is needed.
    std::vector<std::string> allowedOrigins;
};

// Whether `origin` may be given as an allowed origin: "http://" or "https://", a host, an
// optional port, nothing after it (no path, no "*").
bool IsValidOrigin(const std::string& origin);

class Api {
public:
    Api(ApiSettings settings, Catalogue catalogue);
    ~Api();

    // Binds the address; false (with a message on stderr) when it cannot.
    bool bind();
    int port() const;
    // Serves until stop() (from any thread or a signal handler's thread).
    void serve();
    void stop();

private:
    struct State;
    std::unique_ptr<State> m_state;
    std::unique_ptr<httplib::Server> m_http;
};

} // namespace server
