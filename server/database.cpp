/*
 * Wraps libpq so that results, parameters and errors are plain C++ values. A statement goes from
 * exec or exec_script through connect, which opens or resets the connection on demand, to libpq,
 * and its raw result through outcome, which sorts it into rows, a refusal or a lost database. The
 * one connection is shared state, and m_inTransaction decides whether exec may reconnect.
 */
#include "server/database.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <utility>

namespace server {

Rows::Rows(pg_result* result) : m_result(result) {}
Rows::~Rows() {
    if (m_result) PQclear(m_result);
}
Rows::Rows(Rows&& other) noexcept : m_result(std::exchange(other.m_result, nullptr)) {}
Rows& Rows::operator=(Rows&& other) noexcept {
    if (this != &other) {
        if (m_result) PQclear(m_result);
        m_result = std::exchange(other.m_result, nullptr);
    }
    return *this;
}

int Rows::size() const {
    return m_result ? PQntuples(m_result) : 0;
}
// The value readers need a row and column that exist, so check size() or empty() first.
bool Rows::is_null(int row, int column) const {
    return PQgetisnull(m_result, row, column) != 0;
}
std::string Rows::text(int row, int column) const {
    return std::string(PQgetvalue(m_result, row, column),
                       static_cast<std::size_t>(PQgetlength(m_result, row, column)));
}
// libpq gives an empty string for NULL, which reads as 0 here; use is_null where the two differ.
long long Rows::integer(int row, int column) const {
    return std::strtoll(PQgetvalue(m_result, row, column), nullptr, 10);
}
// Results are requested as text, so bytea arrives escaped: \x6869 becomes the two bytes "hi".
std::string Rows::bytes(int row, int column) const {
    std::size_t length = 0;
    unsigned char* raw = PQunescapeBytea(
        reinterpret_cast<const unsigned char*>(PQgetvalue(m_result, row, column)), &length);
    if (!raw) return {};
    std::string out(reinterpret_cast<const char*>(raw), length);
    PQfreemem(raw);
    return out;
}

Param Text(std::string value) {
    return Param{std::move(value), false};
}
Param Integer(long long value) {
    return Param{std::to_string(value), false};
}
// Sent in binary format, so the bytes need no escaping and zeros among them survive: the length
// counts, not a terminator.
Param Bytes(std::string value) {
    return Param{std::move(value), true};
}
Param Null() {
    return Param{};
}

namespace {

DatabaseError unavailable(pg_conn* conn) {
    std::string message = conn ? PQerrorMessage(conn) : "";
    if (message.empty()) message = "cannot connect to the database";
    return DatabaseError{Failure::Unavailable, message, ""};
}

} // namespace

Connection::Connection(std::string conninfo) : m_conninfo(std::move(conninfo)) {}
Connection::~Connection() {
    if (m_conn) PQfinish(m_conn);
}

bool Connection::connect() {
    // PQstatus reports the last known state without asking the server, so a dropped connection
    // shows after a statement has failed on it.
    if (m_conn && PQstatus(m_conn) == CONNECTION_OK) return true;
    if (m_conn) {
        PQreset(m_conn);
    } else {
        m_conn = PQconnectdb(m_conninfo.c_str());
        // "already exists, skipping" and the like are for a person at psql, not for the log.
        PQsetNoticeProcessor(
            m_conn, [](void*, const char*) {}, nullptr);
    }
    return PQstatus(m_conn) == CONNECTION_OK;
}

DbResult<Rows> Connection::exec(const std::string& sql, const std::vector<Param>& params) {
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    for (const Param& p : params) {
        values.push_back(p.text ? p.text->data() : nullptr);
        lengths.push_back(p.text ? static_cast<int>(p.text->size()) : 0);
        formats.push_back(p.binary ? 1 : 0);
    }
    // BEGIN still gets two attempts because the flag is set after it; COMMIT gets one because the
    // flag is cleared after it.
    const int attempts = m_inTransaction ? 1 : 2;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (m_inTransaction ? PQstatus(m_conn) != CONNECTION_OK : !connect()) continue;
        auto result = outcome(PQexecParams(m_conn, sql.c_str(), static_cast<int>(params.size()),
                                           nullptr, values.data(), lengths.data(), formats.data(),
                                           /*text results*/ 0));
        if (std::holds_alternative<Rows>(result) ||
            std::get<DatabaseError>(result).failure == Failure::Refused)
            return result;
    }
    return unavailable(m_conn);
}

// PQexecParams accepts one statement at a time, so a script needs PQexec.
DbResult<Rows> Connection::exec_script(const std::string& sql) {
    if (!connect()) return unavailable(m_conn);
    return outcome(PQexec(m_conn, sql.c_str()));
}

DbResult<Rows> Connection::outcome(pg_result* raw) {
    // Takes ownership first, so each return below frees the result; `state` points into it and is
    // copied before that.
    Rows rows(raw);
    ExecStatusType status = raw ? PQresultStatus(raw) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return rows;
    // A statement that failed on a healthy connection was refused; on a broken one the
    // database went away.
    if (PQstatus(m_conn) != CONNECTION_OK) return unavailable(m_conn);
    const char* state = raw ? PQresultErrorField(raw, PG_DIAG_SQLSTATE) : nullptr;
    return DatabaseError{Failure::Refused, PQerrorMessage(m_conn), state ? state : ""};
}

} // namespace server
