#pragma once
// The game's side of the online leaderboards: it registers the device with the score server,
// sends each finished game's replay there, and asks how it was ranked once the server has
// re-played it. Off while the player's online name or server address is blank.
//
// Nothing waits on the server. A replay goes first to the outbox on disk (ScoreOutbox), then to
// the server in the background, one request at a time; while the server cannot be reached the
// outbox keeps it and a later try (or a later run) sends it. Answers arrive on later frames
// through the engine's HttpClient.

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "online/device_identity.h"
#include "online/score_outbox.h"
#include "platform/engine.h"

struct ReplayData;
class SongData;

struct OnlineAccount {
    std::string name;
    std::string server; // "http://host:port", without a trailing '/'
    bool enabled() const { return !name.empty() && !server.empty(); }
    bool operator==(const OnlineAccount&) const = default;
};

// What became of one game sent to the server.
struct OnlineVerdict {
    enum class State {
        None,     // not sent: online is off, or the game is not one the server ranks
        Waiting,  // in the outbox, or sent and not yet re-played by the server
        Verified, // ranked: `rank` of `of`
        Refused,  // `reason` says why
    };
    State state = State::None;
    int rank = 0;
    int of = 0;
    std::string reason;
};

struct LeaderboardEntry {
    int rank = 0;
    std::string player;
    int score = 0;
    std::string grade;
};

struct Leaderboard {
    std::vector<LeaderboardEntry> entries;
    std::optional<LeaderboardEntry> you; // the player's own entry, when ranked
    std::string error;                   // empty when the server answered
};

class OnlineModule : public platform::EngineModule {
public:
    static constexpr int kLeaderboardSize = 10;

    explicit OnlineModule(platform::Engine& engine);
    static OnlineModule& Of(platform::Engine& engine) { return engine.module<OnlineModule>(); }

    // The player's choice, from the record. A new name or server registers anew.
    void SetAccount(OnlineAccount account);
    const OnlineAccount& Account() const { return m_account; }

    // Queues the replay of a game that just ended; answers its ticket, or 0 when the server
    // would not rank it (online off, the player's own song, the autoplayer, a game not played
    // to its result). The outbox file is written before this returns.
    int Submit(const ReplayData& replay, const SongData& song);
    OnlineVerdict VerdictOf(int ticket) const;

    // Top kLeaderboardSize of a chart's track and the player's own rank.
    void RequestLeaderboard(const std::string& chartSha256, int track,
                            std::function<void(const Leaderboard&)> onDone);

    // One line for the player: off, registering, online as NAME, the name taken, the server
    // unreachable, scores waiting.
    std::string StatusText() const;
    int WaitingCount() const;

    // The folder of the outbox and the identity (the data folder's "online").
    void SetFolder(std::filesystem::path folder);
    // How long after a failed try the next one waits (tests shorten it).
    void SetRetryDelay(std::chrono::milliseconds first, std::chrono::milliseconds most);

    void after_time_advance(float dt) override;

private:
    enum class Stage { Off, Register, NameTaken, Ready };
    struct Ticket {
        std::filesystem::path file; // in the outbox until sent
        std::string submission;     // once the server has queued it
        OnlineVerdict verdict;
    };

    void Step();
    void Register();
    void CheckOwnKey();
    void SendOldest();
    void Poll(int ticket);
    void Failed(const std::string& why);
    void Succeeded();
    std::vector<std::pair<std::string, std::string>> KeyHeader() const;
    void SaveIdentity();
    int TicketOf(const std::filesystem::path& file);
    // Takes a sent or refused game out of the outbox.
    void Forget(const std::filesystem::path& file);

    platform::Engine& m_engine;
    std::filesystem::path m_folder;
    OnlineAccount m_account;
    std::optional<DeviceIdentity> m_identity;
    Stage m_stage = Stage::Off;
    bool m_busy = false;       // a request of the chain is out
    int m_generation = 0;      // an answer for an older account is dropped
    std::string m_lastProblem; // why the last try failed; empty after a success
    std::chrono::steady_clock::time_point m_nextTry{};
    std::chrono::milliseconds m_retry{2000}, m_firstRetry{2000}, m_mostRetry{60000};
    std::chrono::steady_clock::time_point m_nextPoll{};
    // The outbox's files, oldest first: read when the account is set, kept up to date after, so
    // no frame lists a folder.
    std::vector<std::filesystem::path> m_outbox;
    std::map<int, Ticket> m_tickets;
    int m_nextTicket = 1;
};
