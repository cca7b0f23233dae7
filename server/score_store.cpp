/*
 * Keeps players, submissions and best scores in PostgreSQL and turns rows into typed results. A
 * submission enters as 'queued', claim leases it to a verifier as 'working', and finish records
 * 'verified' or 'refused', raising the player's best in the same transaction. The attempts number
 * that claim hands out must still match in finish, so a verifier that lost its lease to another
 * cannot write a verdict. Ranks are counted from the bests table at each read, not stored. The
 * tables must exist before the other methods are called, so create_schema goes first.
 */
#include "server/score_store.h"

namespace server {

namespace {

// Runs at every start and leaves existing tables as they are, so a column added here does not
// reach a database that already has the table. Two constraints carry queries below: submit's ON
// CONFLICT needs the UNIQUE on player and replay hash, and finish's needs the primary key of
// bests. Without them PostgreSQL refuses those statements.
const char* const kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS players (
  id BIGSERIAL PRIMARY KEY,
  name TEXT NOT NULL UNIQUE,
  key_hash TEXT NOT NULL UNIQUE,
  created_at TIMESTAMPTZ NOT NULL DEFAULT now()
);
CREATE TABLE IF NOT EXISTS submissions (
  id BIGSERIAL PRIMARY KEY,
  player_id BIGINT NOT NULL REFERENCES players(id),
  replay BYTEA NOT NULL,
  replay_sha256 TEXT NOT NULL,
  chart_sha256 TEXT NOT NULL,
  track INT NOT NULL,
  claimed_score BIGINT NOT NULL,
  status TEXT NOT NULL DEFAULT 'queued'
    CHECK (status IN ('queued', 'working', 'verified', 'refused')),
  reason TEXT,
  score BIGINT,
  grade TEXT,
  flags TEXT NOT NULL DEFAULT '',
  attempts INT NOT NULL DEFAULT 0,
  lease_until TIMESTAMPTZ,
  created_at TIMESTAMPTZ NOT NULL DEFAULT now(),
  verified_at TIMESTAMPTZ,
  UNIQUE (player_id, replay_sha256)
);
CREATE INDEX IF NOT EXISTS submissions_open ON submissions (id)
  WHERE status IN ('queued', 'working');
CREATE TABLE IF NOT EXISTS bests (
  chart_sha256 TEXT NOT NULL,
  track INT NOT NULL,
  player_id BIGINT NOT NULL REFERENCES players(id),
  score BIGINT NOT NULL,
  grade TEXT NOT NULL,
  submission_id BIGINT NOT NULL REFERENCES submissions(id),
  achieved_at TIMESTAMPTZ NOT NULL,
  PRIMARY KEY (chart_sha256, track, player_id)
);
CREATE INDEX IF NOT EXISTS bests_board
  ON bests (chart_sha256, track, score DESC, achieved_at, submission_id);
)SQL";

// One key for the schema's advisory lock, so processes starting together create it once.
constexpr long long kSchemaLock = 0x7461706c696e65; // "tapline"

template <class T>
bool failed(const DbResult<T>& result) {
    return std::holds_alternative<DatabaseError>(result);
}
// Call it after `failed` has said true: std::get throws when the variant holds a value.
template <class T>
DatabaseError error_of(DbResult<T>& result) {
    return std::get<DatabaseError>(result);
}
bool is_unique_violation(const DatabaseError& error) {
    return error.sqlState == "23505";
}

// {"a", "b"} gives "a,b", and no parts give an empty string, which the NOT NULL flags column
// accepts.
std::string join(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& part : parts)
        out += (out.empty() ? "" : ",") + part;
    return out;
}

} // namespace

DbResult<bool> ScoreStore::create_schema() {
    return m_db.transaction([](Connection& db) -> std::optional<DatabaseError> {
        // The lock lasts until the transaction ends, by commit or rollback. A second process waits
        // here and then finds the tables made; without it, two running CREATE TABLE IF NOT EXISTS
        // together can collide and one would fail.
        auto locked = db.exec("SELECT pg_advisory_xact_lock($1)", {Integer(kSchemaLock)});
        if (failed(locked)) return error_of(locked);
        auto created = db.exec_script(kSchema);
        if (failed(created)) return error_of(created);
        return std::nullopt;
    });
}

DbResult<std::optional<long long>> ScoreStore::register_player(const std::string& name,
                                                               const std::string& keyHash) {
    // Inserts without looking first, so of two registrations racing for one name the UNIQUE
    // constraint lets a single one through. An empty optional means the name or the key hash is
    // taken, without saying which.
    auto rows = m_db.exec("INSERT INTO players (name, key_hash) VALUES ($1, $2) RETURNING id",
                          {Text(name), Text(keyHash)});
    if (failed(rows)) {
        DatabaseError error = error_of(rows);
        if (is_unique_violation(error)) return std::optional<long long>{};
        return error;
    }
    return std::optional<long long>{std::get<Rows>(rows).integer(0, 0)};
}

DbResult<std::optional<Player>> ScoreStore::player_by_key_hash(const std::string& keyHash) {
    auto rows =
        m_db.exec("SELECT id, name, key_hash FROM players WHERE key_hash = $1", {Text(keyHash)});
    if (failed(rows)) return error_of(rows);
    const Rows& found = std::get<Rows>(rows);
    if (found.empty()) return std::optional<Player>{};
    return std::optional<Player>{Player{found.integer(0, 0), found.text(0, 1), found.text(0, 2)}};
}

DbResult<long long> ScoreStore::submit(const NewSubmission& s) {
    // DO NOTHING returns no row for a duplicate, so an empty result means that this player already
    // sent this replay.
    auto rows =
        m_db.exec("INSERT INTO submissions (player_id, replay, replay_sha256, chart_sha256, track, "
                  "claimed_score) VALUES ($1, $2, $3, $4, $5, $6) "
                  "ON CONFLICT (player_id, replay_sha256) DO NOTHING RETURNING id",
                  {Integer(s.playerId), Bytes(s.replay), Text(s.replaySha256), Text(s.chartSha256),
                   Integer(s.track), Integer(s.claimedScore)});
    if (failed(rows)) return error_of(rows);
    if (!std::get<Rows>(rows).empty()) return std::get<Rows>(rows).integer(0, 0);
    // Sent again (a lost answer, a queue sent twice): the first submission stands.
    auto existing =
        m_db.exec("SELECT id FROM submissions WHERE player_id = $1 AND replay_sha256 = $2",
                  {Integer(s.playerId), Text(s.replaySha256)});
    if (failed(existing)) return error_of(existing);
    return std::get<Rows>(existing).integer(0, 0);
}

DbResult<std::optional<SubmissionStatus>> ScoreStore::status(long long submission) {
    // The rank is one more than the number of bests strictly above this submission's own score,
    // whether or not it is the player's best. Against bests of 900, 800 and 800, a submission of
    // 800 is rank 2 of 3.
    auto rows =
        m_db.exec("SELECT s.status, coalesce(s.reason, ''), b.score IS NOT NULL, "
                  "  (SELECT count(*) + 1 FROM bests o WHERE o.chart_sha256 = s.chart_sha256 "
                  "     AND o.track = s.track AND o.score > s.score), "
                  "  (SELECT count(*) FROM bests o WHERE o.chart_sha256 = s.chart_sha256 "
                  "     AND o.track = s.track) "
                  "FROM submissions s LEFT JOIN bests b ON b.submission_id = s.id WHERE s.id = $1",
                  {Integer(submission)});
    if (failed(rows)) return error_of(rows);
    const Rows& found = std::get<Rows>(rows);
    if (found.empty()) return std::optional<SubmissionStatus>{};
    SubmissionStatus status{found.text(0, 0), found.text(0, 1), std::nullopt, std::nullopt};
    if (status.status == "working") status.status = "queued"; // a verifier holds it: still waiting
    // Before a verdict the score is NULL, the comparison matches nothing and the query would say
    // rank 1, so the rank is passed on for verified submissions alone.
    if (status.status == "verified") {
        status.rank = found.integer(0, 3);
        status.of = found.integer(0, 4);
    }
    return std::optional<SubmissionStatus>{status};
}

DbResult<std::vector<BoardEntry>> ScoreStore::leaderboard(const std::string& chartSha256, int track,
                                                          int limit) {
    // Equal scores share a rank and the next one skips: 900, 800, 800, 700 rank 1, 2, 2, 4, the
    // same as counting higher scores plus one in the other queries. Ranks are computed before
    // LIMIT cuts the list. Within a tie the earlier achievement comes first.
    auto rows = m_db.exec(
        "SELECT rank() OVER (ORDER BY b.score DESC), p.name, b.score, b.grade, b.submission_id "
        "FROM bests b JOIN players p ON p.id = b.player_id "
        "WHERE b.chart_sha256 = $1 AND b.track = $2 "
        "ORDER BY b.score DESC, b.achieved_at, b.submission_id LIMIT $3",
        {Text(chartSha256), Integer(track), Integer(limit)});
    if (failed(rows)) return error_of(rows);
    const Rows& found = std::get<Rows>(rows);
    std::vector<BoardEntry> entries;
    for (int i = 0; i < found.size(); ++i)
        entries.push_back({found.integer(i, 0), found.text(i, 1), found.integer(i, 2),
                           found.text(i, 3), found.integer(i, 4)});
    return entries;
}

DbResult<std::optional<BoardEntry>> ScoreStore::player_entry(const std::string& chartSha256,
                                                             int track, long long playerId) {
    // Looks the player up directly, so the entry is found even when it lies below the part of the
    // board that leaderboard returns.
    auto rows =
        m_db.exec("SELECT (SELECT count(*) + 1 FROM bests o WHERE o.chart_sha256 = b.chart_sha256 "
                  "          AND o.track = b.track AND o.score > b.score), "
                  "       p.name, b.score, b.grade, b.submission_id "
                  "FROM bests b JOIN players p ON p.id = b.player_id "
                  "WHERE b.chart_sha256 = $1 AND b.track = $2 AND b.player_id = $3",
                  {Text(chartSha256), Integer(track), Integer(playerId)});
    if (failed(rows)) return error_of(rows);
    const Rows& found = std::get<Rows>(rows);
    if (found.empty()) return std::optional<BoardEntry>{};
    return std::optional<BoardEntry>{BoardEntry{found.integer(0, 0), found.text(0, 1),
                                                found.integer(0, 2), found.text(0, 3),
                                                found.integer(0, 4)}};
}

DbResult<std::vector<PlayerBest>> ScoreStore::bests(long long playerId) {
    auto rows =
        m_db.exec("SELECT b.chart_sha256, b.track, b.score, b.grade, "
                  "  (SELECT count(*) + 1 FROM bests o WHERE o.chart_sha256 = b.chart_sha256 "
                  "     AND o.track = b.track AND o.score > b.score) "
                  "FROM bests b WHERE b.player_id = $1 ORDER BY b.chart_sha256, b.track",
                  {Integer(playerId)});
    if (failed(rows)) return error_of(rows);
    const Rows& found = std::get<Rows>(rows);
    std::vector<PlayerBest> out;
    for (int i = 0; i < found.size(); ++i)
        out.push_back({found.text(i, 0), static_cast<int>(found.integer(i, 1)), found.integer(i, 2),
                       found.text(i, 3), found.integer(i, 4)});
    return out;
}

DbResult<std::optional<VerificationJob>> ScoreStore::claim(int leaseSeconds) {
    // Takes the oldest submission that is queued or whose lease has run out, so work held by a
    // verifier that died is picked up again. SKIP LOCKED makes verifiers claiming at the same
    // moment pass over each other's row instead of waiting for it. It is one statement, so no
    // transaction stays open while the replay is checked.
    auto rows = m_db.exec(
        "UPDATE submissions SET status = 'working', attempts = attempts + 1, "
        "  lease_until = now() + make_interval(secs => $1) "
        "WHERE id = (SELECT id FROM submissions "
        "            WHERE status = 'queued' OR (status = 'working' AND lease_until < now()) "
        "            ORDER BY id LIMIT 1 FOR UPDATE SKIP LOCKED) "
        "RETURNING id, replay, chart_sha256, track, attempts",
        {Integer(leaseSeconds)});
    if (failed(rows)) return error_of(rows);
    const Rows& found = std::get<Rows>(rows);
    if (found.empty()) return std::optional<VerificationJob>{};
    return std::optional<VerificationJob>{VerificationJob{
        found.integer(0, 0), found.bytes(0, 1), found.text(0, 2),
        static_cast<int>(found.integer(0, 3)), static_cast<int>(found.integer(0, 4))}};
}

// The answer is false, not an error, when the submission is no longer this verifier's and nothing
// was written.
DbResult<bool> ScoreStore::finish(const VerificationJob& job, const Verification& verdict) {
    bool held = false;
    auto done = m_db.transaction([&](Connection& db) -> std::optional<DatabaseError> {
        auto updated =
            db.exec("UPDATE submissions SET status = $2, reason = $3, score = $4, grade = $5, "
                    "  flags = $6, verified_at = now(), lease_until = NULL "
                    "WHERE id = $1 AND status = 'working' AND attempts = $7 "
                    "RETURNING player_id, chart_sha256, track",
                    {Integer(job.id), Text(verdict.verified ? "verified" : "refused"),
                     verdict.verified ? Null() : Text(verdict.reason),
                     verdict.verified ? Integer(verdict.score) : Null(),
                     verdict.verified ? Text(verdict.grade) : Null(), Text(join(verdict.flags)),
                     Integer(job.attempts)});
        if (failed(updated)) return error_of(updated);
        const Rows& row = std::get<Rows>(updated);
        held = !row.empty();
        // Returning no error commits, so a refusal is kept without touching bests.
        if (!held || !verdict.verified) return std::nullopt;
        // The condition after DO UPDATE keeps the old row unless the new score is higher: against
        // a best of 800, another 800 changes nothing and so keeps its earlier time, while 850
        // replaces score, grade, submission and time together.
        auto best = db.exec(
            "INSERT INTO bests (chart_sha256, track, player_id, score, grade, submission_id, "
            "  achieved_at) VALUES ($1, $2, $3, $4, $5, $6, now()) "
            "ON CONFLICT (chart_sha256, track, player_id) DO UPDATE SET score = EXCLUDED.score, "
            "  grade = EXCLUDED.grade, submission_id = EXCLUDED.submission_id, "
            "  achieved_at = EXCLUDED.achieved_at WHERE EXCLUDED.score > bests.score",
            {Text(row.text(0, 1)), Integer(row.integer(0, 2)), Integer(row.integer(0, 0)),
             Integer(verdict.score), Text(verdict.grade), Integer(job.id)});
        if (failed(best)) return error_of(best);
        return std::nullopt;
    });
    if (failed(done)) return error_of(done);
    return held;
}

} // namespace server
