/*
 * Answers the score service's HTTP requests: players register a key, submit replays, ask what
 * became of them and read rankings. A request first meets the cross-origin and per-address gate,
 * then a route lambda that leases a database connection, runs its query and turns the result into
 * JSON; input is checked before it is used. The lambdas run at the same time on several worker
 * threads and share one State, whose settings and catalogue they only read. A submission is
 * checked and queued here, not ranked. The caller constructs the Api, calls bind(), then serve(),
 * which blocks until stop().
 */
#include "server/api.h"

#include <httplib.h>

#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/sha256.h"
#include "server/rate_limiter.h"
#include "server/score_store.h"

using nlohmann::ordered_json;

namespace server {

namespace {

// These bounds are inclusive and count bytes. The refusal messages below spell the same numbers
// out as text, so a change here needs a change there.
constexpr std::size_t kMinKey = 32, kMaxKey = 128;
constexpr std::size_t kMinName = 3, kMaxName = 24;
constexpr int kDefaultLimit = 20, kMaxLimit = 100;

// Spelled out as ASCII ranges, so the result does not depend on the locale and every byte of a
// multi-byte UTF-8 character is refused. That also makes the byte count of an accepted name its
// character count.
bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}
// Adds what the base64 alphabets and their padding need to the name characters, so a key made by
// encoding random bytes passes.
bool is_key_char(char c) {
    return is_name_char(c) || c == '~' || c == '+' || c == '/' || c == '=';
}
// True for an empty string, so callers check the length as well.
bool all_of(const std::string& text, bool (*ok)(char)) {
    for (char c : text)
        if (!ok(c)) return false;
    return true;
}

// Registration and authentication must hash a key the same way: the store is given only this
// digest, and a different function here would leave every registered key unrecognised.
std::string key_hash(const std::string& key) {
    return platform::sha256_hex(key);
}

// Compares in time that depends on the length alone, so a stored hash cannot be guessed byte by
// byte from answer times.
bool equal_in_constant_time(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    unsigned char difference = 0;
    // Each differing pair leaves a bit set that later pairs cannot clear: 'a' against 'b' gives
    // 0x61 ^ 0x62 = 0x03. The loop has no early exit, which is what keeps the time independent of
    // where the strings differ.
    for (std::size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

// A browser reads an answer only when it names the page's origin; the preflight of a request
// with a key (Authorization) or a replay body is answered here, before any route or limit.
bool answer_cross_origin(const std::vector<std::string>& allowed, const httplib::Request& req,
                         httplib::Response& res) {
    if (allowed.empty() || !req.has_header("Origin")) return false;
    const std::string origin = req.get_header_value("Origin");
    if (std::find(allowed.begin(), allowed.end(), origin) == allowed.end()) return false;
    res.set_header("Access-Control-Allow-Origin", origin);
    // The answer depends on the Origin header, so a shared cache must not hand one origin's copy
    // to another.
    res.set_header("Vary", "Origin");
    // Anything but a preflight goes on to the limiter and its route with these headers already
    // set, so the page can read error answers too, a 429 included.
    if (req.method != "OPTIONS") return false;
    res.set_header("Access-Control-Allow-Methods", "GET, POST");
    res.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type");
    res.set_header("Access-Control-Max-Age", "600");
    res.status = 204;
    return true;
}

void answer(httplib::Response& res, int status, const ordered_json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}
// Every error made here has the same shape, {"error": "..."}. Like the handlers it returns void,
// so "return fail(...)" answers and leaves in one statement.
void fail(httplib::Response& res, int status, const std::string& message) {
    answer(res, status, ordered_json{{"error", message}});
}

} // namespace

// A few connections shared by the worker threads: each request takes one for its duration.
class ConnectionPool {
public:
    explicit ConnectionPool(std::string conninfo) : m_conninfo(std::move(conninfo)) {}

    // Holds one connection and hands it back when it goes out of scope, on every return path of a
    // handler. It can be neither copied nor moved, so a connection has one holder; take() can
    // still return it because the object is built directly in the caller's variable. The pool must
    // outlive its leases.
    class Lease {
    public:
        Lease(ConnectionPool& pool, std::unique_ptr<Connection> connection)
            : m_pool(pool), m_connection(std::move(connection)) {}
        ~Lease() { m_pool.give_back(std::move(m_connection)); }
        Connection& operator*() { return *m_connection; }

    private:
        ConnectionPool& m_pool;
        std::unique_ptr<Connection> m_connection;
    };

    // Reuses the connection given back last and opens a new one only when none is idle. The pool
    // thus grows to the largest number of leases held at once and does not shrink: each handler
    // takes one lease, so 8 worker threads lead to at most 8 connections.
    Lease take() {
        std::lock_guard lock(m_mutex);
        if (m_free.empty()) return Lease(*this, std::make_unique<Connection>(m_conninfo));
        auto connection = std::move(m_free.back());
        m_free.pop_back();
        return Lease(*this, std::move(connection));
    }

private:
    void give_back(std::unique_ptr<Connection> connection) {
        std::lock_guard lock(m_mutex);
        m_free.push_back(std::move(connection));
    }

    std::string m_conninfo;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Connection>> m_free;
};

struct Api::State {
    ApiSettings settings;
    Catalogue catalogue;
    ConnectionPool pool;
    RateLimiter byAddress, byKey;

    // The pool and both limiters are built from the settings member, not from the parameter, which
    // has been moved from by then. Members are initialised in order of declaration, so settings
    // must stay declared before them.
    State(ApiSettings s, Catalogue c)
        : settings(std::move(s)), catalogue(std::move(c)), pool(settings.conninfo),
          byAddress(settings.requestsPerSecondPerAddress, settings.burstPerAddress),
          byKey(settings.submissionsPerSecondPerKey, settings.burstPerKey) {}

    // Answers a database failure; true when there was one.
    template <class T>
    bool database_failed(const DbResult<T>& result, httplib::Response& res) {
        if (!std::holds_alternative<DatabaseError>(result)) return false;
        const DatabaseError& error = std::get<DatabaseError>(result);
        // An unavailable database is worth a retry, so the client gets 503 with a delay. Any other
        // failure is logged with its details on stderr, while the client sees only a general 500.
        if (error.failure == Failure::Unavailable) {
            res.set_header("Retry-After", "5");
            fail(res, 503, "the score database is unavailable; try again later");
        } else {
            std::fprintf(stderr, "tapline-server: a statement failed: %s\n", error.message.c_str());
            fail(res, 500, "the server could not do that");
        }
        return true;
    }

    // The player the bearer key belongs to; answers 401 when there is none.
    std::optional<Player> authenticate(const httplib::Request& req, httplib::Response& res,
                                       ScoreStore& store) {
        const std::string header = req.get_header_value("Authorization");
        const std::string prefix = "Bearer ";
        // rfind with position 0 can match only at the start, so this is a prefix test. A missing
        // header reads as an empty string and fails it too.
        if (header.rfind(prefix, 0) != 0) {
            fail(res, 401, "an Authorization: Bearer KEY header is needed");
            return std::nullopt;
        }
        const std::string key = header.substr(prefix.size());
        // The same rule as at registration, applied before hashing, so a malformed key costs no
        // database query.
        if (key.size() < kMinKey || key.size() > kMaxKey || !all_of(key, is_key_char)) {
            fail(res, 401, "the key is not a valid key");
            return std::nullopt;
        }
        const std::string hash = key_hash(key);
        auto player = store.player_by_key_hash(hash);
        if (database_failed(player, res)) return std::nullopt;
        auto& found = std::get<std::optional<Player>>(player);
        // The index found it by its hash; the stored hash is still compared in constant time.
        if (!found || !equal_in_constant_time(found->keyHash, hash)) {
            fail(res, 401, "no player has this key");
            return std::nullopt;
        }
        return found;
    }
};

// What follows the scheme must be non-empty and hold no '/' or '*'. Since answer_cross_origin
// compares whole strings, an entry with a trailing slash would never equal the Origin a browser
// sends. Brackets are let through for IPv6 hosts, and a colon at either end means the host or the
// port is missing.
bool IsValidOrigin(const std::string& origin) {
    std::string rest;
    if (origin.rfind("http://", 0) == 0)
        rest = origin.substr(7);
    else if (origin.rfind("https://", 0) == 0)
        rest = origin.substr(8);
    else
        return false;
    if (rest.empty() || rest.size() > 253) return false;
    for (char c : rest)
        if (!(is_name_char(c) || c == ':' || c == '[' || c == ']')) return false;
    return rest.front() != ':' && rest.back() != ':';
}

Api::Api(ApiSettings settings, Catalogue catalogue)
    : m_state(std::make_unique<State>(std::move(settings), std::move(catalogue))),
      m_http(std::make_unique<httplib::Server>()) {
    // The handlers keep this reference for as long as the server lives. It stays valid because
    // State sits on the heap and m_state is declared before m_http, so the server is destroyed
    // first.
    State& s = *m_state;
    httplib::Server& http = *m_http;
    const int threads = s.settings.threads;
    // The library owns the pool returned here and deletes it, hence the bare new.
    http.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    http.set_payload_max_length(s.settings.limits.maxBytes);
    http.set_read_timeout(10, 0);
    http.set_write_timeout(10, 0);

    // A preflight is answered before the limiter and uses up none of the address's allowance.
    // Every other request counts, even one whose path matches no route.
    http.set_pre_routing_handler([&s](const httplib::Request& req, httplib::Response& res) {
        if (answer_cross_origin(s.settings.allowedOrigins, req, res))
            return httplib::Server::HandlerResponse::Handled;
        if (s.byAddress.allow(req.remote_addr)) return httplib::Server::HandlerResponse::Unhandled;
        res.set_header("Retry-After", "1");
        fail(res, 429, "too many requests from this address");
        return httplib::Server::HandlerResponse::Handled;
    });

    http.Post("/v1/players", [&s](const httplib::Request& req, httplib::Response& res) {
        // With exceptions turned off, malformed JSON gives a discarded value, which is not an
        // object and so ends in the same 400 as a missing field.
        auto body = nlohmann::json::parse(req.body, nullptr, false);
        if (!body.is_object() || !body.contains("name") || !body["name"].is_string() ||
            !body.contains("key") || !body["key"].is_string())
            return fail(res, 400, "the body must be {\"name\": \"...\", \"key\": \"...\"}");
        const std::string name = body["name"], key = body["key"];
        if (name.size() < kMinName || name.size() > kMaxName || !all_of(name, is_name_char))
            return fail(res, 400, "a name has 3 to 24 letters, digits, '_', '-' or '.'");
        if (key.size() < kMinKey || key.size() > kMaxKey || !all_of(key, is_key_char))
            return fail(res, 400, "a key has 32 to 128 letters, digits or -_.~+/=");
        auto lease = s.pool.take();
        ScoreStore store(*lease);
        // The client chooses its own key and the server keeps the hash, so the key cannot be read
        // back later. An empty optional means the name or the key already exists.
        auto id = store.register_player(name, key_hash(key));
        if (s.database_failed(id, res)) return;
        auto& created = std::get<std::optional<long long>>(id);
        if (!created) return fail(res, 409, "that name (or key) is taken");
        answer(res, 201, ordered_json{{"player", std::to_string(*created)}});
    });

    http.Post("/v1/scores", [&s](const httplib::Request& req, httplib::Response& res) {
        // Taken before authentication, which needs the store. The lease is declared before the
        // store, so the connection goes back only after the store is gone.
        auto lease = s.pool.take();
        ScoreStore store(*lease);
        auto player = s.authenticate(req, res, store);
        if (!player) return;
        // Counted per player id, for example "key:42", and only after authentication, so requests
        // with a wrong key do not use up a player's allowance. It also comes before the replay
        // check, sparing that work for a player over the limit.
        if (!s.byKey.allow("key:" + std::to_string(player->id))) {
            res.set_header("Retry-After", "1");
            return fail(res, 429, "too many submissions from this player");
        }
        SubmissionVerdict verdict = CheckSubmission(req.body, s.catalogue, s.settings.limits);
        if (!verdict.accepted) return fail(res, 422, verdict.refusal);
        const ReplayHeader& header = verdict.accepted->replay.header;
        // The body is stored exactly as received, with the hash of those same bytes. The score
        // passed along is only the one claimed.
        auto id = store.submit(NewSubmission{player->id, req.body, platform::sha256_hex(req.body),
                                             header.chartSha256, header.track,
                                             verdict.accepted->claimedScore});
        if (s.database_failed(id, res)) return;
        // 202 rather than 201, since the submission is only queued; the client asks for the
        // outcome with the returned id. Ids travel as strings because JavaScript numbers are exact
        // only up to 2^53.
        answer(res, 202,
               ordered_json{{"submission", std::to_string(std::get<long long>(id))},
                            {"status", "queued"}});
    });

    // At most 18 digits, so std::stoll cannot overflow: the largest match, 999999999999999999, is
    // below 2^63. A longer id matches no route and gets a 404.
    http.Get(R"(/v1/scores/(\d{1,18}))", [&s](const httplib::Request& req, httplib::Response& res) {
        auto lease = s.pool.take();
        ScoreStore store(*lease);
        auto status = store.status(std::stoll(req.matches[1]));
        if (s.database_failed(status, res)) return;
        auto& found = std::get<std::optional<SubmissionStatus>>(status);
        if (!found) return fail(res, 404, "no such submission");
        ordered_json body{{"status", found->status}};
        if (found->status == "refused") body["reason"] = found->reason;
        // The total is read without a test of its own, so the store must set it whenever it sets
        // the rank.
        if (found->rank) {
            body["rank"] = *found->rank;
            body["of"] = *found->of;
        }
        answer(res, 200, body);
    });

    http.Get(R"(/v1/leaderboards/([0-9a-f]{64})/(\d{1,2}))",
             [&s](const httplib::Request& req, httplib::Response& res) {
                 int limit = kDefaultLimit;
                 if (req.has_param("limit")) {
                     const std::string text = req.get_param_value("limit");
                     // The length test comes before std::stoi, so the number is at most 999 and
                     // cannot overflow. "050" is taken as 50, while "0" and "101" are refused by
                     // the range check after it.
                     if (text.empty() || text.size() > 3 ||
                         text.find_first_not_of("0123456789") != std::string::npos)
                         return fail(res, 400, "limit is a number from 1 to 100");
                     limit = std::stoi(text);
                     if (limit < 1 || limit > kMaxLimit)
                         return fail(res, 400, "limit is a number from 1 to 100");
                 }
                 const std::string chart = req.matches[1];
                 const int track = std::stoi(req.matches[2]);
                 auto lease = s.pool.take();
                 ScoreStore store(*lease);
                 auto entries = store.leaderboard(chart, track, limit);
                 if (s.database_failed(entries, res)) return;
                 auto entryJson = [](const BoardEntry& e) {
                     return ordered_json{{"rank", e.rank},
                                         {"player", e.player},
                                         {"score", e.score},
                                         {"grade", e.grade},
                                         {"submission", std::to_string(e.submission)}};
                 };
                 ordered_json body{{"entries", ordered_json::array()}};
                 for (const auto& e : std::get<std::vector<BoardEntry>>(entries))
                     body["entries"].push_back(entryJson(e));
                 // The key is optional here, but a bad one fails the whole request with 401
                 // instead of being ignored. With a good key, "you" is present and is null when
                 // the player has no entry on this board.
                 if (req.has_header("Authorization")) {
                     auto player = s.authenticate(req, res, store);
                     if (!player) return;
                     auto mine = store.player_entry(chart, track, player->id);
                     if (s.database_failed(mine, res)) return;
                     auto& entry = std::get<std::optional<BoardEntry>>(mine);
                     body["you"] = entry ? entryJson(*entry) : ordered_json(nullptr);
                 }
                 answer(res, 200, body);
             });

    http.Get(R"(/v1/players/(\d{1,18})/bests)",
             [&s](const httplib::Request& req, httplib::Response& res) {
                 auto lease = s.pool.take();
                 ScoreStore store(*lease);
                 auto bests = store.bests(std::stoll(req.matches[1]));
                 if (s.database_failed(bests, res)) return;
                 // Created as an array at once, so a player without bests gets [] and not null.
                 ordered_json body{{"bests", ordered_json::array()}};
                 for (const auto& b : std::get<std::vector<PlayerBest>>(bests)) {
                     // Null when a best was set on a chart the loaded catalogue does not hold; the
                     // entry is still listed, with an empty song name.
                     const CatalogueChart* chart = s.catalogue.find(b.chartSha256);
                     body["bests"].push_back(ordered_json{{"chart", b.chartSha256},
                                                          {"song", chart ? chart->song : ""},
                                                          {"track", b.track},
                                                          {"score", b.score},
                                                          {"grade", b.grade},
                                                          {"rank", b.rank}});
                 }
                 answer(res, 200, body);
             });

    // Goes through the pool and a real statement, so "ok" means that the database answered just
    // now.
    http.Get("/v1/health", [&s](const httplib::Request&, httplib::Response& res) {
        auto lease = s.pool.take();
        auto rows = (*lease).exec("SELECT 1");
        if (s.database_failed(rows, res)) return;
        answer(res, 200, ordered_json{{"database", "ok"}});
    });

    // Gives errors raised by the library itself, such as an unknown path or an oversized body, the
    // same JSON shape. An answer that already has a body came from a handler and is kept.
    http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return;
        if (res.status == 413) return fail(res, 413, "the body is too large");
        if (res.status == 404) return fail(res, 404, "no such resource");
        fail(res, res.status, "the request could not be served");
    });
}

// Defined here because the header only declares State and httplib::Server, and unique_ptr needs
// the complete types to delete them.
Api::~Api() = default;

bool Api::bind() {
    ApiSettings& settings = m_state->settings;
    // The library listens with a backlog of 5, so a burst of new connections has its SYNs
    // dropped and waits a second for their retry; the socket is kept to listen on it again
    // with a real backlog once bound.
    int listening = -1;
    // Setting this callback replaces the library's default one, so the defaults are applied by
    // hand first.
    m_http->set_socket_options([&listening](socket_t sock) {
        httplib::default_socket_options(sock);
        listening = sock;
    });
    // On Linux a second listen() on a listening socket just changes its backlog; the kernel caps
    // the value at its own limit.
    auto raise_backlog = [&listening] {
        if (listening >= 0) ::listen(listening, 1024);
    };
    if (settings.port == 0) {
        // Any free port (tests): the one taken is printed.
        settings.port = m_http->bind_to_any_port(settings.address.c_str());
        if (settings.port > 0) return raise_backlog(), true;
    } else if (m_http->bind_to_port(settings.address.c_str(), settings.port)) {
        return raise_backlog(), true;
    }
    std::fprintf(stderr, "tapline-server: cannot listen on %s:%d\n", settings.address.c_str(),
                 settings.port);
    return false;
}

// With a configured port of 0 this gives the port really taken, but only after bind() has stored
// it.
int Api::port() const {
    return m_state->settings.port;
}
void Api::serve() {
    m_http->listen_after_bind();
}
void Api::stop() {
    m_http->stop();
}

} // namespace server
