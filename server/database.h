#pragma once
// A connection to PostgreSQL through libpq, and the one way queries are run: text parameters
// bound apart from the statement ($1, $2, ...), never spliced into it.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/result.h"

struct pg_conn;
struct pg_result;

namespace server {

// The rows of one statement, every value as text (or absent for NULL).
class Rows {
public:
    Rows() = default;
    explicit Rows(pg_result* result);
    ~Rows();
    Rows(Rows&& other) noexcept;
    Rows& operator=(Rows&& other) noexcept;
    Rows(const Rows&) = delete;
    Rows& operator=(const Rows&) = delete;

    int size() const;
    bool empty() const { return size() == 0; }
    bool is_null(int row, int column) const;
    std::string text(int row, int column) const;
    long long integer(int row, int column) const;
    // A bytea column, decoded.
    std::string bytes(int row, int column) const;

private:
    pg_result* m_result = nullptr;
};

// A parameter: text, or NULL. Binary values (a replay) go as bytea text through `Bytes`.
struct Param {
    std::optional<std::string> text;
    bool binary = false;
};
Param Text(std::string value);
Param Integer(long long value);
Param Bytes(std::string value);
Param Null();

// How a failed statement failed: the database could not be reached (the caller answers 503
// and retries later), or the statement itself was refused (a constraint, a bad query).
enum class Failure { Unavailable, Refused };

struct DatabaseError {
    Failure failure;
    std::string message;
    std::string sqlState; // e.g. "23505" for a unique violation
};

template <class T>
using DbResult = std::variant<T, DatabaseError>;

class Connection {
public:
    // `conninfo` is a libpq connection string ("host=/path user=tapline dbname=tapline").
    explicit Connection(std::string conninfo);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs one statement; on a lost connection it reconnects once and tries again, so a
    // database that came back is used at once.
    DbResult<Rows> exec(const std::string& sql, const std::vector<Param>& params = {});
    // Several statements without parameters (a schema).
    DbResult<Rows> exec_script(const std::string& sql);
    // Several statements in one transaction: `body` runs them through `exec`; a failure in any
    // rolls all back.
    template <class F>
    DbResult<bool> transaction(F&& body);

private:
    bool connect();
    DbResult<Rows> outcome(pg_result* raw);

    std::string m_conninfo;
    pg_conn* m_conn = nullptr;
    // Inside a transaction a lost connection is not retried: the statements before it are gone.
    bool m_inTransaction = false;
};

template <class F>
DbResult<bool> Connection::transaction(F&& body) {
    if (auto begun = exec("BEGIN"); std::holds_alternative<DatabaseError>(begun))
        return std::get<DatabaseError>(begun);
    m_inTransaction = true;
    std::optional<DatabaseError> failed = body(*this);
    if (failed) {
        (void)exec("ROLLBACK");
        m_inTransaction = false;
        return *failed;
    }
    auto committed = exec("COMMIT");
    m_inTransaction = false;
    if (std::holds_alternative<DatabaseError>(committed)) return std::get<DatabaseError>(committed);
    return true;
}

} // namespace server
