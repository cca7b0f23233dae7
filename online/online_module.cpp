/*
 * Runs the exchange with the score server as a small state machine, driven by one Step per time
 * advance. SetAccount picks the starting stage; Register, with CheckOwnKey for a refused name,
 * leads to Ready, where the oldest outbox file is sent first and verdicts are polled once the
 * outbox is empty. These requests share m_busy, so one is out at a time, and their answers carry
 * the generation they were sent under. Failed and Succeeded set when the next may go. Submit only
 * writes to disk and hands out a ticket, and RequestLeaderboard works outside this chain.
 */
#include "online/online_module.h"

#include <algorithm>
#include <iostream>
#include <nlohmann/json.hpp>

#include "gameplay/replay/replay_file.h"
#include "platform/resources.h"
#include "platform/services/http_client.h"
#include "songs/song_data.h"

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::chrono::milliseconds kPollEvery{1000};
constexpr std::chrono::milliseconds kSendTimeout{20000};
// 1073741824, which fits an int; CountOf uses it as the upper bound for scores and totals as well
// as ranks.
constexpr int kMaxRank = 1 << 30;

// The server's own words for a refusal ({"error": "..."}), else the status.
std::string ServerError(const platform::HttpResponse& response) {
    // A body that is not JSON parses to a discarded value instead of throwing, so an HTML page
    // sent with status 502 ends as "the server answered 502".
    auto body = json::parse(response.body, nullptr, false);
    if (body.is_object() && body.contains("error") && body["error"].is_string())
        return body["error"].get<std::string>();
    return "the server answered " + std::to_string(response.status);
}

platform::HttpRequest Get(std::string url,
                          std::vector<std::pair<std::string, std::string>> headers = {}) {
    platform::HttpRequest request;
    request.url = std::move(url);
    request.headers = std::move(headers);
    return request;
}

platform::HttpRequest
Post(std::string url, std::vector<std::pair<std::string, std::string>> headers, std::string body) {
    platform::HttpRequest request = Get(std::move(url), std::move(headers));
    request.method = "POST";
    request.body = std::move(body);
    return request;
}

// A missing key, a value of another type and an object that failed to parse all give "", so
// callers can pass a parse result without testing it first.
std::string TextOf(const json& object, const char* key) {
    auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

// Reads as long long and clamps before narrowing: -5 gives 0 and 5000000000 gives 1073741824. A
// fraction such as 3.5 is not an integer and gives 0.
int CountOf(const json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_number_integer()) return 0;
    return static_cast<int>(std::clamp<long long>(found->get<long long>(), 0, kMaxRank));
}

std::optional<LeaderboardEntry> EntryOf(const json& value) {
    if (!value.is_object()) return std::nullopt;
    LeaderboardEntry entry{CountOf(value, "rank"), TextOf(value, "player"), CountOf(value, "score"),
                           TextOf(value, "grade")};
    // A name longer than the server allows is not shown whole.
    if (entry.player.size() > 24) entry.player.resize(24);
    if (entry.grade.size() > 3) entry.grade.resize(3);
    return entry;
}

} // namespace

// Without a data folder m_folder stays empty, and SetAccount and Submit then do nothing online
// until SetFolder supplies one.
OnlineModule::OnlineModule(platform::Engine& engine) : m_engine(engine) {
    if (!engine.config().data_folder.empty()) m_folder = engine.config().data_folder / "online";
}

void OnlineModule::SetFolder(fs::path folder) {
    m_folder = std::move(folder);
    m_identity.reset();
    OnlineAccount account = m_account;
    // Blanked so that SetAccount does not see an unchanged account and return before reading the
    // new folder.
    m_account = {};
    SetAccount(std::move(account));
}

void OnlineModule::SetRetryDelay(std::chrono::milliseconds first, std::chrono::milliseconds most) {
    m_firstRetry = m_retry = first;
    m_mostRetry = most;
}

void OnlineModule::SetAccount(OnlineAccount account) {
    while (!account.server.empty() && account.server.back() == '/')
        account.server.pop_back();
    if (account == m_account) return;
    m_account = std::move(account);
    // An answer still under way holds the old number and returns before it touches any state,
    // which is why m_busy can be cleared right here.
    ++m_generation;
    m_busy = false;
    m_lastProblem.clear();
    m_retry = m_firstRetry;
    m_nextTry = {};
    m_stage = Stage::Off;
    if (!m_account.enabled() || m_folder.empty()) return;
    // Picks up games left by earlier runs, so they are sent without a new Submit.
    m_outbox = ScoreOutbox(m_folder / "outbox").Waiting();
    if (!m_identity) {
        auto loaded = LoadDeviceIdentity(m_folder / "identity.json");
        // A damaged file only costs a new registration.
        if (loaded) m_identity = *loaded;
    }
    if (!m_identity || m_identity->server != m_account.server ||
        m_identity->name != m_account.name) {
        // A key belongs to one pair of server and name. Changing either makes a fresh key with an
        // empty player, which selects Register below.
        m_identity = DeviceIdentity{m_account.server, m_account.name, MakeDeviceKey(), ""};
        SaveIdentity();
    }
    m_stage = m_identity->player.empty() ? Stage::Register : Stage::Ready;
}

void OnlineModule::SaveIdentity() {
    if (auto saved = SaveDeviceIdentity(m_folder / "identity.json", *m_identity); !saved)
        m_lastProblem = "cannot keep the device's identity: " + saved.error().message;
}

int OnlineModule::Submit(const ReplayData& replay, const SongData& song) {
    const ReplayHeader& header = replay.header;
    // The chart hash must match too, so a replay recorded on another state of the chart is not
    // queued. The result 0 cannot clash with a ticket, as ids start at 1.
    if (!m_account.enabled() || m_folder.empty() || song.IsMySong() || header.autoplay ||
        header.practice || header.end != ReplayEnd::Result ||
        header.chartSha256 != song.chartSha256)
        return 0;
    const ScoreOutbox outbox(m_folder / "outbox");
    auto file = outbox.Add(EncodeReplay(replay));
    if (!file) {
        std::cerr << "warning: this game is not sent to the score server: " << file.error().message
                  << '\n';
        return 0;
    }
    // Read again: a full outbox has let its oldest game go.
    m_outbox = outbox.Waiting();
    return TicketOf(*file);
}

// Finds or makes the ticket for an outbox file. Submit needs a new one, while SendOldest may meet
// a file from an earlier run that has none yet.
int OnlineModule::TicketOf(const fs::path& file) {
    for (const auto& [id, ticket] : m_tickets)
        if (ticket.file == file) return id;
    const int id = m_nextTicket++;
    m_tickets[id].file = file;
    m_tickets[id].verdict.state = OnlineVerdict::State::Waiting;
    return id;
}

// An unknown ticket, including the 0 from Submit, gives the default verdict with State::None.
OnlineVerdict OnlineModule::VerdictOf(int ticket) const {
    auto found = m_tickets.find(ticket);
    return found == m_tickets.end() ? OnlineVerdict{} : found->second.verdict;
}

int OnlineModule::WaitingCount() const {
    return static_cast<int>(m_outbox.size());
}

// Disk and list change together; a file left in m_outbox would be picked by SendOldest again.
void OnlineModule::Forget(const fs::path& file) {
    ScoreOutbox(m_folder / "outbox").Remove(file);
    m_outbox.erase(std::remove(m_outbox.begin(), m_outbox.end(), file), m_outbox.end());
}

std::string OnlineModule::StatusText() const {
    if (!m_account.enabled()) return "Off";
    std::string text;
    switch (m_stage) {
    case Stage::Off:
        return "Off";
    case Stage::Register:
        text = m_lastProblem.empty() ? "Registering " + m_account.name : m_lastProblem;
        break;
    case Stage::NameTaken:
        text = m_lastProblem;
        break;
    case Stage::Ready:
        text = m_lastProblem.empty() ? "Online as " + m_account.name : m_lastProblem;
        break;
    }
    // With two files waiting the line reads, for example, "Online as NAME (2 games to send)".
    if (int waiting = WaitingCount(); waiting > 0)
        text += " (" + std::to_string(waiting) + (waiting == 1 ? " game" : " games") + " to send)";
    return text;
}

void OnlineModule::after_time_advance(float) {
    Step();
}

// Starts at most one request, and the order of the tests sets the priority: registration, then
// sending, then polling. NameTaken gets no further than the stage test, so only a new account or
// folder leaves it.
void OnlineModule::Step() {
    if (m_busy || !m_account.enabled() || !m_identity) return;
    if (!m_engine.module<platform::HttpClientModule>().client()) return;
    const auto now = Clock::now();
    if (now < m_nextTry) return;
    if (m_stage == Stage::Register) return Register();
    if (m_stage != Stage::Ready) return;
    if (!m_outbox.empty()) return SendOldest();
    if (now < m_nextPoll) return;
    // The map runs in ascending id, so the earliest undecided game is polled until it has a
    // verdict, then the next one.
    for (const auto& [id, ticket] : m_tickets)
        if (!ticket.submission.empty() && ticket.verdict.state == OnlineVerdict::State::Waiting)
            return Poll(id);
}

std::vector<std::pair<std::string, std::string>> OnlineModule::KeyHeader() const {
    return {{"Authorization", "Bearer " + m_identity->key}};
}

// The wait is used before it is doubled. With the default delays, failures in a row wait 2, 4, 8,
// 16, 32 and then 60 seconds, because 64 is cut to m_mostRetry.
void OnlineModule::Failed(const std::string& why) {
    m_lastProblem = "Cannot reach the server: " + why;
    m_nextTry = Clock::now() + m_retry;
    m_retry = std::min(m_retry * 2, m_mostRetry);
}

// Also called after a final refusal: the server did answer, so the next request need not wait.
void OnlineModule::Succeeded() {
    m_lastProblem.clear();
    m_retry = m_firstRetry;
    m_nextTry = {};
}

void OnlineModule::Register() {
    platform::HttpRequest request =
        Post(m_account.server + "/v1/players", {{"Content-Type", "application/json"}},
             json{{"name", m_account.name}, {"key", m_identity->key}}.dump());
    m_busy = true;
    m_engine.module<platform::HttpClientModule>().client()->send(
        std::move(request), [this, generation = m_generation](const platform::HttpResponse& r) {
            // Comes before any other statement, since m_busy and m_identity may by now belong to
            // another account.
            if (generation != m_generation) return;
            m_busy = false;
            if (r.status == 201) {
                m_identity->player = TextOf(json::parse(r.body, nullptr, false), "player");
                if (m_identity->player.empty()) m_identity->player = "?";
                SaveIdentity();
                m_stage = Stage::Ready;
                return Succeeded();
            }
            // Taken: by someone else, or by this very key when the answer to an earlier
            // registration was lost.
            if (r.status == 409) return CheckOwnKey();
            // Retrying the same name would not help, so this stops the chain without scheduling
            // another try.
            if (r.status == 400) {
                m_stage = Stage::NameTaken;
                m_lastProblem = "The server refuses this name: " + ServerError(r);
                return;
            }
            // Any other outcome leaves the stage at Register, so Step comes back here once the
            // wait is over.
            Failed(r.answered() ? ServerError(r) : r.error);
        });
}

// Tells whether the name is held by this device's own key. Which board is asked for does not
// matter, as the body is never read: status 200 means the server accepts the key, 401 that it does
// not.
void OnlineModule::CheckOwnKey() {
    platform::HttpRequest request = Get(
        m_account.server + "/v1/leaderboards/" + std::string(64, '0') + "/0?limit=1", KeyHeader());
    m_busy = true;
    m_engine.module<platform::HttpClientModule>().client()->send(
        std::move(request), [this, generation = m_generation](const platform::HttpResponse& r) {
            if (generation != m_generation) return;
            m_busy = false;
            if (r.status == 200) {
                m_identity->player = "?";
                SaveIdentity();
                m_stage = Stage::Ready;
                return Succeeded();
            }
            if (r.status == 401) {
                m_stage = Stage::NameTaken;
                m_lastProblem = "The name " + m_account.name + " is taken: choose another";
                return;
            }
            Failed(r.answered() ? ServerError(r) : r.error);
        });
}

void OnlineModule::SendOldest() {
    // A copy, because Forget erases the element from m_outbox while the name is still needed, here
    // and in the answer.
    const fs::path file = m_outbox.front();
    const int ticket = TicketOf(file);
    auto bytes = platform::read_file(file, 16u << 20);
    if (!bytes) {
        Forget(file);
        m_tickets[ticket].verdict = {OnlineVerdict::State::Refused, 0, 0, bytes.error().message};
        return;
    }
    auto headers = KeyHeader();
    headers.emplace_back("Content-Type", "application/octet-stream");
    platform::HttpRequest request =
        Post(m_account.server + "/v1/scores", std::move(headers), std::move(*bytes));
    request.timeout = kSendTimeout;
    m_busy = true;
    m_engine.module<platform::HttpClientModule>().client()->send(
        std::move(request),
        [this, generation = m_generation, ticket, file](const platform::HttpResponse& r) {
            if (generation != m_generation) return;
            m_busy = false;
            // Stays valid through Forget, which changes the outbox but not m_tickets.
            Ticket& t = m_tickets[ticket];
            if (r.status == 202) {
                t.submission = TextOf(json::parse(r.body, nullptr, false), "submission");
                // An id is a number: anything else would go into the poll's address.
                if (t.submission.empty() || t.submission.size() > 18 ||
                    t.submission.find_first_not_of("0123456789") != std::string::npos) {
                    t.submission.clear();
                    t.verdict = {OnlineVerdict::State::Refused, 0, 0,
                                 "the server gave no submission id"};
                }
                Forget(file);
                // The outbox numbers from 1 again once it is empty, so a later game can get this
                // same path; a ticket still holding it would be found by TicketOf.
                t.file.clear();
                m_nextPoll = Clock::now() + kPollEvery;
                return Succeeded();
            }
            if (r.status == 401) {
                // The server no longer knows the key (a new database): register it again.
                m_identity->player.clear();
                SaveIdentity();
                // The file stays in the outbox and m_nextTry is untouched, so the game goes out
                // again after the registration.
                m_stage = Stage::Register;
                return;
            }
            if (r.status == 400 || r.status == 413 || r.status == 422) {
                // The server will never rank this game: sending it again would not change that.
                Forget(file);
                t.file.clear();
                t.verdict = {OnlineVerdict::State::Refused, 0, 0, ServerError(r)};
                return Succeeded();
            }
            // The file keeps its place at the front, so newer games wait behind it until it is
            // accepted or refused.
            Failed(r.answered() ? ServerError(r) : r.error);
        });
}

void OnlineModule::Poll(int ticket) {
    platform::HttpRequest request =
        Get(m_account.server + "/v1/scores/" + m_tickets[ticket].submission);
    m_busy = true;
    m_engine.module<platform::HttpClientModule>().client()->send(
        std::move(request),
        [this, generation = m_generation, ticket](const platform::HttpResponse& r) {
            if (generation != m_generation) return;
            m_busy = false;
            // Set before the status is looked at, so the pause between polls holds for every kind
            // of answer.
            m_nextPoll = Clock::now() + kPollEvery;
            OnlineVerdict& verdict = m_tickets[ticket].verdict;
            if (r.status == 404) {
                verdict = {OnlineVerdict::State::Refused, 0, 0, "the server lost this game"};
                return Succeeded();
            }
            if (r.status != 200) return Failed(r.answered() ? ServerError(r) : r.error);
            // The answer counts as a success even when it brings no verdict. With any status other
            // than the two below, the ticket stays Waiting and is polled again after kPollEvery.
            Succeeded();
            auto body = json::parse(r.body, nullptr, false);
            const std::string status = body.is_object() ? TextOf(body, "status") : "";
            if (status == "verified")
                verdict = {OnlineVerdict::State::Verified, CountOf(body, "rank"),
                           CountOf(body, "of"), ""};
            else if (status == "refused")
                verdict = {OnlineVerdict::State::Refused, 0, 0, TextOf(body, "reason")};
        });
}

// Independent of m_busy and the generation, so a board can be asked for while a replay is being
// sent, and its answer reaches onDone even after the account has changed.
void OnlineModule::RequestLeaderboard(const std::string& chartSha256, int track,
                                      std::function<void(const Leaderboard&)> onDone) {
    platform::HttpClient* client = m_engine.module<platform::HttpClientModule>().client();
    if (!m_account.enabled() || !client) {
        Leaderboard off;
        off.error = "Online is off: set a name and a server in Online";
        // Posted to the engine with its own copy of the board, since the local one is gone when
        // this method returns.
        m_engine.post([onDone = std::move(onDone), off] { onDone(off); });
        return;
    }
    platform::HttpRequest request =
        Get(m_account.server + "/v1/leaderboards/" + chartSha256 + "/" + std::to_string(track) +
            "?limit=" + std::to_string(kLeaderboardSize));
    // Before Ready the server may not know the key, so the board is asked for without it.
    if (m_stage == Stage::Ready) request.headers = KeyHeader();
    client->send(std::move(request), [onDone = std::move(onDone)](const platform::HttpResponse& r) {
        Leaderboard board;
        auto body = json::parse(r.body, nullptr, false);
        if (r.status != 200 || !body.is_object()) {
            board.error = r.answered() ? ServerError(r) : r.error;
            return onDone(board);
        }
        // Malformed rows are skipped and do not count towards the limit, which holds even if the
        // server sends more rows than asked for.
        if (auto entries = body.find("entries"); entries != body.end() && entries->is_array())
            for (const json& value : *entries)
                if (auto entry = EntryOf(value);
                    entry && board.entries.size() < static_cast<std::size_t>(kLeaderboardSize))
                    board.entries.push_back(*entry);
        if (auto you = body.find("you"); you != body.end()) board.you = EntryOf(*you);
        onDone(board);
    });
}
