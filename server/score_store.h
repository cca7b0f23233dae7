#pragma once
// Everything the server keeps, in PostgreSQL: players (a name and the hash of the key their
// device made), submitted replays and their verification, and each player's best verified
// score per chart and track, which the leaderboards read through their own index.

#include <optional>
#include <string>
#include <vector>

#include "server/database.h"

namespace server {

struct Player {
    long long id = 0;
    std::string name;
    std::string keyHash;
};

struct NewSubmission {
    long long playerId = 0;
    std::string replay;
    std::string replaySha256;
    std::string chartSha256;
    int track = 0;
    long long claimedScore = 0;
};

struct SubmissionStatus {
    std::string status; // queued, working, verified, refused
    std::string reason;
    std::optional<long long> rank, of;
};

struct BoardEntry {
    long long rank = 0;
    std::string player;
    long long score = 0;
    std::string grade;
    long long submission = 0;
};

struct PlayerBest {
    std::string chartSha256;
    int track = 0;
    long long score = 0;
    std::string grade;
    long long rank = 0;
};

// A job a verifier holds until its lease runs out.
struct VerificationJob {
    long long id = 0;
    std::string replay;
    std::string chartSha256;
    int track = 0;
    int attempts = 0; // including this one
};

struct Verification {
    bool verified = false;
    std::string reason; // when refused
    long long score = 0;
    std::string grade;
    std::vector<std::string> flags;
};

class ScoreStore {
public:
    explicit ScoreStore(Connection& connection) : m_db(connection) {}

    // Creates the tables and indexes that are missing; several processes may start at once.
    DbResult<bool> create_schema();

    // The player's id, or nullopt when the name (or the key) is taken.
    DbResult<std::optional<long long>> register_player(const std::string& name,
                                                       const std::string& keyHash);
    DbResult<std::optional<Player>> player_by_key_hash(const std::string& keyHash);
    // The id of the submission; the same replay from the same player gives the first one's id.
    DbResult<long long> submit(const NewSubmission& submission);
    DbResult<std::optional<SubmissionStatus>> status(long long submission);
    DbResult<std::vector<BoardEntry>> leaderboard(const std::string& chartSha256, int track,
                                                  int limit);
    // The rank of a player's best on a board, and how many are on it.
    DbResult<std::optional<BoardEntry>> player_entry(const std::string& chartSha256, int track,
                                                     long long playerId);
    DbResult<std::vector<PlayerBest>> bests(long long playerId);

    // Takes the oldest queued job, or one whose verifier's lease ran out.
    DbResult<std::optional<VerificationJob>> claim(int leaseSeconds);
    // Stores the verdict of a job this verifier still holds; false when the lease was lost
    // and another verifier has the job now (its verdict will count, not this one).
    DbResult<bool> finish(const VerificationJob& job, const Verification& verdict);

private:
    Connection& m_db;
};

} // namespace server
