#include "platform/db/dbPostgresEngine.h"

#include "platform/db/dbPostgresEngineSql.h"
#include "platform/db/dbPostgresEngineValues.h"

#include <QDateTime>
#include <QRegularExpression>

#include <libpq-fe.h>

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>

namespace plat::db {

namespace {

using postgres::BoundParameters;
using postgres::fileTypeName;
using postgres::isSchemaChange;
using postgres::NameMap;
using postgres::parameterType;
using postgres::RowCells;
using postgres::rowKeyColumn;
using postgres::serverPlaceholders;
using postgres::withRowKey;

// Result codes of the file's engine for the errors both engines report alike.
constexpr int codeError = 1;
constexpr int codeBusy = 5;
constexpr int codeCheck = 275;
constexpr int codeNotNull = 1299;
constexpr int codeUnique = 2067;

// Rows sent before the pipeline is synchronised and its results read: small enough that the
// server's replies never fill the socket while this side is still sending.
constexpr size_t pipelineChunk = 500;
constexpr size_t preparedCapacity = 128;

QString resultField(const PGresult *result, int field)
{
    const char *text = PQresultErrorField(result, field);
    return text ? QString::fromUtf8(text) : QString();
}

// The first double-quoted name of a server message ('relation "fvFoo" does not exist').
QString quotedName(const QString &message)
{
    const qsizetype open = message.indexOf(QLatin1Char('"'));
    const qsizetype close = open < 0 ? -1 : message.indexOf(QLatin1Char('"'), open + 1);
    return close < 0 ? QString() : message.mid(open + 1, close - open - 1);
}

struct ResultHolder
{
    explicit ResultHolder(PGresult *r = nullptr) : result(r) {}
    ~ResultHolder() { PQclear(result); }
    ResultHolder(const ResultHolder &) = delete;
    ResultHolder &operator=(const ResultHolder &) = delete;
    PGresult *result;
};

// What the server said about a failed statement, kept beyond its result.
struct ServerFailure
{
    ServerFailure() = default;
    explicit ServerFailure(const PGresult *result)
        : state(resultField(result, PG_DIAG_SQLSTATE)),
          primary(resultField(result, PG_DIAG_MESSAGE_PRIMARY)),
          detail(resultField(result, PG_DIAG_MESSAGE_DETAIL)),
          table(resultField(result, PG_DIAG_TABLE_NAME)),
          column(resultField(result, PG_DIAG_COLUMN_NAME)),
          constraint(resultField(result, PG_DIAG_CONSTRAINT_NAME))
    {
        if (primary.isEmpty())
            primary = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
    }
    QString state, primary, detail, table, column, constraint;
};

struct ColumnMeta
{
    QString name;
    QString declaredType;
    bool noCase = false;
    bool notNull = false;
    bool hasDefault = false;
    bool key = false; // names the row for good (see Connection::ColumnInfo)
    int number = 0;
};

struct TableMeta
{
    QString name;
    std::vector<ColumnMeta> columns; // without the rowid column
    const ColumnMeta *column(int number) const
    {
        for (const ColumnMeta &c : columns) {
            if (c.number == number)
                return &c;
        }
        return nullptr;
    }
};

class PostgresSession final : public EngineSession
{
public:
    PostgresSession(PGconn *connection, int answerMarginMs) : m_conn(connection), m_answerMarginMs(answerMarginMs) {}

    ~PostgresSession() override { PQfinish(m_conn); }

    void configure(Connection::OpenMode mode, int busyTimeout)
    {
        // Nothing sent may wait for the server unseen: the waits below keep their deadlines.
        if (PQsetnonblocking(m_conn, 1) != 0)
            raiseConnectionError();
        m_cancel.reset(PQgetCancel(m_conn), PQfreeCancel);
        // The statement limit the server keeps, which this side's waits add their margin to.
        const char *limit = "SELECT setting FROM pg_settings WHERE name = 'statement_timeout'";
        ResultHolder limitSetting(exec(limit));
        check(limitSetting.result, QString::fromLatin1(limit));
        m_statementLimitMs = QByteArray(PQgetvalue(limitSetting.result, 0, 0)).toLongLong();
        setBusyTimeout(busyTimeout);
        // The names the schema uses: created once per schema, by whoever connects first.
        const char *missing =
            "SELECT n FROM unnest(ARRAY['nocase', 'unicode_nocase']) AS n WHERE to_regcollation(n) IS NULL "
            "UNION ALL SELECT n FROM unnest(ARRAY['datetime', 'currency', 'blob']) AS n WHERE to_regtype(n) IS NULL "
            "UNION ALL SELECT n FROM unnest(ARRAY['instr', 'fv_search_fold']) AS n "
            "WHERE to_regprocedure(n || CASE n WHEN 'instr' THEN '(text,text)' ELSE '(text)' END) IS NULL";
        ResultHolder names(exec(missing));
        check(names.result, QString::fromLatin1(missing));
        for (int r = 0; r < PQntuples(names.result); ++r) {
            const QByteArray name(PQgetvalue(names.result, r, 0));
            QByteArray create;
            if (name == "nocase" || name == "unicode_nocase")
                create = "CREATE COLLATION IF NOT EXISTS " + name
                    + " (provider = icu, locale = 'und-u-ks-level2', deterministic = false)";
            else if (name == "datetime")
                create = "CREATE DOMAIN datetime AS timestamp(3)";
            else if (name == "currency")
                create = "CREATE DOMAIN currency AS numeric(19, 4)";
            // The text search of the file's engine (see dbSearch.h): position of a text in another,
            // and the case- and accent-free form of a text (canonical decomposition, combining marks
            // dropped, lower case).
            else if (name == "instr")
                create = "CREATE FUNCTION instr(text, text) RETURNS integer LANGUAGE sql IMMUTABLE STRICT "
                         "AS 'SELECT strpos($1, $2)'";
            else if (name == "fv_search_fold")
                create = "CREATE FUNCTION fv_search_fold(text) RETURNS text LANGUAGE sql IMMUTABLE STRICT "
                         "AS $$SELECT lower(regexp_replace(normalize($1, NFD), '[\\u0300-\\u036f]', '', 'g'))$$";
            else
                create = "CREATE DOMAIN blob AS bytea";
            // Another program may create it at the same moment: that is no failure.
            ResultHolder created(exec(create.constData()));
            if (PQresultStatus(created.result) != PGRES_COMMAND_OK
                && resultField(created.result, PG_DIAG_SQLSTATE) != QLatin1String("42710")
                && resultField(created.result, PG_DIAG_SQLSTATE) != QLatin1String("42723")
                && resultField(created.result, PG_DIAG_SQLSTATE) != QLatin1String("23505"))
                check(created.result, QString::fromUtf8(create));
        }
        if (mode == Connection::OpenMode::CreateNew) {
            const StatementResult tables = run(
                QStringLiteral("SELECT count(*) FROM pg_tables WHERE schemaname = current_schema()"), {}, true, {});
            if (tables.rows.at(0).at(0).toLongLong() != 0)
                throw DbError(QStringLiteral("The database holds tables already"));
        }
        if (mode == Connection::OpenMode::ReadOnly) {
            ResultHolder readOnly(exec("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"));
            check(readOnly.result, QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"));
        }
    }

    StatementResult run(const QString &sql, const QVariantList &params, bool requireRows,
                        const std::function<void()> &counted) override
    {
        const Prepared &stmt = prepare(sql, params);
        if (requireRows && stmt.fields == 0)
            throw DbError(QStringLiteral("The statement does not return rows: %1").arg(sql));
        const BoundParameters bound(params);
        const QByteArray name = stmt.name;
        const bool schemaChange = stmt.schemaChange;
        StatementGuard guard(*this, sql);
        if (counted)
            counted();
        ResultHolder result(request([&] {
            return PQsendQueryPrepared(m_conn, name.constData(), bound.count(), bound.values(), nullptr, nullptr, 0);
        }));
        if (result.result && !succeeded(result.result)) {
            // Undone first: explaining the failure may ask the server again.
            const ServerFailure failure(result.result);
            guard.abandon();
            raise(failure, sql);
        }
        check(result.result, sql);
        guard.release();
        if (schemaChange)
            forgetSchema();
        return readResult(result.result);
    }

    // The rows travel one at a time (the server's single-row mode) and go to the receiver as they
    // arrive: the first is there before the last is read, and the result is never held whole. A
    // receiver that waits for its taker holds the server at its next row.
    void runInto(const QString &sql, const QVariantList &params, const std::function<void()> &counted,
                 RowReceiver &receiver) override
    {
        const Prepared &stmt = prepare(sql, params);
        if (stmt.fields == 0)
            throw DbError(QStringLiteral("The statement does not return rows: %1").arg(sql));
        const QByteArray name = stmt.name;
        const std::shared_ptr<const PGresult> description = stmt.description;
        StatementResult columns;
        describeColumns(description.get(), columns);
        receiver.describe(columns);
        const BoundParameters bound(params);
        ServerTime serverTime(*this);
        StatementGuard guard(*this, sql);
        if (counted)
            counted();
        if (m_givenUp || PQsendQueryPrepared(m_conn, name.constData(), bound.count(), bound.values(), nullptr, nullptr, 0) != 1)
            raiseConnectionError();
        PQsetSingleRowMode(m_conn);
        if (!flush(answerDeadline()))
            raiseConnectionError();
        RowCells cells;
        std::unique_ptr<ServerFailure> failure;
        try {
            // A result holds one row, or (the end) none; an error ends the rows where it happened.
            while (PGresult *next = nextResult(serverTime)) {
                const ResultHolder result(next);
                if (PQresultStatus(result.result) != PGRES_SINGLE_TUPLE && !succeeded(result.result)) {
                    failure = std::make_unique<ServerFailure>(result.result);
                    continue; // the null that follows ends the statement
                }
                for (int r = 0; r < PQntuples(result.result); ++r) {
                    cells.read(result.result, r);
                    receiver.row(cells.cells(), cells.count());
                }
            }
        } catch (...) {
            // The receiver stops taking rows: the rest are not waited for.
            abandonResults();
            throw;
        }
        if (m_givenUp || (PQstatus(m_conn) == CONNECTION_BAD && !failure))
            raiseConnectionError();
        if (failure) {
            if (serverTime.expired() && failure->state == QLatin1String("57014"))
                failure->primary = QStringLiteral("canceling statement due to statement timeout");
            // Undone first: explaining the failure may ask the server again.
            guard.abandon();
            raise(*failure, sql);
        }
        guard.release();
    }

    int64_t runBatch(const QString &sql, const std::vector<QVariantList> &paramRows,
                     const std::function<void()> &counted) override
    {
        if (paramRows.empty())
            return 0;
        for (const QVariantList &params : paramRows) {
            if (params.size() != paramRows.front().size())
                throw DbError(QStringLiteral("The statement takes %1 parameters, %2 were given")
                                  .arg(paramRows.front().size())
                                  .arg(params.size()));
        }
        const QByteArray name = prepare(sql, paramRows.front()).name;
        StatementGuard guard(*this, sql);
        size_t done = 0;
        int64_t changed = 0;
        const QString failure = sendPipelined(name, paramRows, 0, paramRows.size(), counted, done, changed);
        if (failure.isEmpty()) {
            guard.release();
            return changed;
        }
        // The rows before the failing one stay written, as they do in the file: the server undid
        // the whole batch, so they are sent again (they were counted when they first ran).
        const ServerFailure serverFailure = m_pipelineFailure;
        guard.rollback();
        size_t again = 0;
        int64_t ignored = 0;
        if (done == 0 || sendPipelined(name, paramRows, 0, done, {}, again, ignored).isEmpty())
            guard.release();
        if (serverFailure.state.isEmpty())
            throw DbError(failure, codeError);
        raise(serverFailure, sql);
    }

    int64_t insertReturningKey(const QString &sql, const QVariantList &params,
                               const std::function<void()> &counted) override
    {
        const StatementResult result =
            run(sql + QStringLiteral(" RETURNING ") + QLatin1String(rowKeyColumn), params, false, counted);
        return result.rows.empty() ? 0 : result.rows.front().front().toLongLong();
    }

    QString beginTransactionSql() const override { return QStringLiteral("BEGIN"); }

    QString rowLockClause() const override { return QStringLiteral(" FOR UPDATE"); }

    // Conflicts with itself and with every row change, not with reading.
    QString tableWriteLockSql(const QString &table) const override
    {
        return QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(quoteIdentifier(table));
    }

    bool inTransaction() const override
    {
        // A connection given up has no transaction left to end: the server undoes it.
        if (m_givenUp)
            return false;
        const PGTransactionStatusType status = PQtransactionStatus(m_conn);
        return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
    }

    void setBusyTimeout(int milliseconds) override
    {
        // 0 waits for ever on the server, while the file then fails at once: 1 ms is as close.
        const QByteArray value = QByteArray::number(std::max(1, milliseconds));
        const char *values[] = {value.constData()};
        ResultHolder result(request([&] {
            return PQsendQueryParams(m_conn, "SELECT set_config('lock_timeout', $1, false)", 1, nullptr, values,
                                     nullptr, nullptr, 0);
        }));
        check(result.result, QStringLiteral("SET lock_timeout"));
    }

    void interrupt() override
    {
        // A cancel request travels on a connection of its own: safe beside the running statement,
        // from any thread (the request's details were taken when the connection was set up). A
        // server that stopped answering may take that connection and never close it, so the
        // request goes from a thread of its own that the caller waits for at most the margin; the
        // statement's own deadline ends the statement then.
        if (!m_cancel || m_givenUp)
            return;
        struct Request
        {
            std::mutex mutex;
            std::condition_variable done;
            bool sent = false;
        };
        const auto request = std::make_shared<Request>();
        std::thread([request, cancel = m_cancel] {
            char reason[256];
            (void)PQcancel(cancel.get(), reason, sizeof reason);
            const std::lock_guard lock(request->mutex);
            request->sent = true;
            request->done.notify_all();
        }).detach();
        std::unique_lock lock(request->mutex);
        request->done.wait_for(lock, std::chrono::milliseconds(m_answerMarginMs), [&] { return request->sent; });
    }

    // Commits of other sessions leave no mark a session can read cheaply.
    QString changeMark(const std::function<void(const QString &)> &) override { return {}; }

    std::vector<Connection::ColumnInfo> tableColumns(const QString &table) override
    {
        const TableMeta *meta = tableByName(table);
        if (!meta)
            throw DbError(QStringLiteral("no such table: %1").arg(table), codeError);
        std::vector<Connection::ColumnInfo> columns;
        for (const ColumnMeta &c : meta->columns)
            columns.push_back({c.name, c.declaredType, c.noCase, c.notNull, c.hasDefault, c.key});
        return columns;
    }

    bool hasTable(const QString &table) override { return tableOid(table) != 0; }

    void prepareNewDatabase() override {}

private:
    // Inside a transaction a failing statement must not take the statements before it down
    // with it (the server aborts the whole transaction, the file only the statement): each
    // statement there runs under a savepoint that a failure rolls back to.
    class StatementGuard
    {
    public:
        StatementGuard(PostgresSession &session, const QString &sql) : m_session(session)
        {
            static const QRegularExpression control(QStringLiteral(R"(^\s*(BEGIN|COMMIT|ROLLBACK|END|SAVEPOINT|RELEASE)\b)"),
                                                    QRegularExpression::CaseInsensitiveOption);
            m_active = PQtransactionStatus(session.m_conn) == PQTRANS_INTRANS && !control.match(sql).hasMatch();
            if (m_active)
                session.plain("SAVEPOINT fv_statement");
        }
        ~StatementGuard() { abandon(); }

        // Undoes the statement and lets go of its savepoint.
        void abandon()
        {
            if (!m_active)
                return;
            m_active = false;
            try {
                m_session.plain("ROLLBACK TO SAVEPOINT fv_statement");
                m_session.plain("RELEASE SAVEPOINT fv_statement");
            } catch (const DbError &) {
                // The connection broke; the transaction's end reports it.
            }
        }
        StatementGuard(const StatementGuard &) = delete;
        StatementGuard &operator=(const StatementGuard &) = delete;

        void release()
        {
            if (m_active)
                m_session.plain("RELEASE SAVEPOINT fv_statement");
            m_active = false;
        }
        // Undoes the statement; the savepoint stays for a retry.
        void rollback()
        {
            if (m_active)
                m_session.plain("ROLLBACK TO SAVEPOINT fv_statement");
        }

    private:
        PostgresSession &m_session;
        bool m_active = false;
    };

    void plain(const char *sql)
    {
        ResultHolder result(exec(sql));
        check(result.result, QString::fromLatin1(sql));
    }

    using Clock = std::chrono::steady_clock;

    // When a wait for the server ends on this side; no time means the server is waited for as
    // long as it works (a statement limit of 0), the connection's keepalives still telling when
    // its host is gone.
    struct Deadline
    {
        std::optional<Clock::time_point> at;
        int64_t totalMs = 0;
    };

    // The deadline of a request sent now: the statement limit the server keeps (unknown while
    // the connection is set up, when none is counted), then the margin for the server to answer.
    Deadline answerDeadline() const
    {
        if (m_statementLimitMs == 0)
            return {};
        return withinMs(std::max<int64_t>(0, m_statementLimitMs) + m_answerMarginMs);
    }

    static Deadline withinMs(int64_t milliseconds)
    {
        return {Clock::now() + std::chrono::milliseconds(milliseconds), milliseconds};
    }

    // Waits until the connection's socket is ready for `events`. False when the deadline passed
    // first: the server is then given up.
    bool await(short events, const Deadline &deadline)
    {
        for (;;) {
            const int socket = PQsocket(m_conn);
            if (socket < 0)
                return true; // the client library reports the broken connection
            int wait = -1;
            if (deadline.at) {
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline.at - Clock::now()).count();
                wait = static_cast<int>(std::clamp<int64_t>(left, 0, 1 << 30));
            }
            pollfd ready{socket, events, 0};
            const int polled = ::poll(&ready, 1, wait);
            if (polled > 0 || (polled < 0 && errno != EINTR))
                return true;
            if (polled == 0) {
                giveUp(deadline.totalMs);
                return false;
            }
        }
    }

    // The server did not answer in time. Its answers, should they still come, could no longer be
    // told apart from those of later requests: the connection is shut for good (so nothing waits
    // on it again), and every later request fails at once for the same reason.
    void giveUp(int64_t waitedMs)
    {
        m_lostReason = QStringLiteral("The server did not answer within %1 seconds; the connection to it was closed")
                           .arg((waitedMs + 999) / 1000);
        m_givenUp = true;
        ::shutdown(PQsocket(m_conn), SHUT_RDWR);
    }

    // Sends what the client library holds for the server, taking in its answers meanwhile so
    // that it never waits on this side. False when the connection broke or was given up.
    bool flush(const Deadline &deadline)
    {
        for (;;) {
            const int unsent = PQflush(m_conn);
            if (unsent <= 0)
                return unsent == 0;
            if (!await(POLLIN | POLLOUT, deadline) || PQconsumeInput(m_conn) == 0)
                return false;
        }
    }

    // The next result of what was sent, null at its end, when the connection broke (its error
    // message tells) or when the deadline passed (the connection is given up).
    PGresult *nextResult(const Deadline &deadline)
    {
        for (;;) {
            const int unsent = PQflush(m_conn);
            if (unsent < 0 || (unsent == 0 && !PQisBusy(m_conn)))
                break;
            if (!await(unsent ? POLLIN | POLLOUT : POLLIN, deadline))
                return nullptr;
            if (PQconsumeInput(m_conn) == 0)
                break;
        }
        return PQgetResult(m_conn);
    }

    // Sends one request (`send` answers the client library's 1 for sent) and waits for its
    // results: the last, or its first error, as a blocking call would answer. Null when the
    // request could not go or its answer did not come (see raiseConnectionError).
    template <class Send>
    PGresult *request(Send send)
    {
        if (m_givenUp || send() != 1)
            return nullptr;
        const Deadline deadline = answerDeadline();
        PGresult *kept = nullptr;
        while (PGresult *next = nextResult(deadline)) {
            if (kept && !succeeded(kept)) {
                PQclear(next);
            } else {
                PQclear(kept);
                kept = next;
            }
        }
        if (m_givenUp) {
            PQclear(kept);
            return nullptr;
        }
        return kept;
    }

    PGresult *exec(const char *sql)
    {
        return request([&] { return PQsendQuery(m_conn, sql); });
    }

    PGresult *execParams(const char *sql, int count, const char *const *values)
    {
        return request([&] { return PQsendQueryParams(m_conn, sql, count, nullptr, values, nullptr, nullptr, 0); });
    }

    // The server's time limit on a statement whose rows go to a receiver. The receiver may wait
    // for its taker with the statement open (a reader ahead of a cursor that a user holds still),
    // and the server would count that wait too, cancelling a read that never kept it busy: the
    // server's limit is lifted for the statement and put back after it, and this side keeps the
    // same limit on the time it waits for the server.
    class ServerTime
    {
    public:
        explicit ServerTime(PostgresSession &session) : m_session(session)
        {
            // The limit in force is read in the same statement that lifts it.
            const char *lift = "SELECT s.setting, set_config('statement_timeout', '0', false) FROM "
                               "(SELECT setting FROM pg_settings WHERE name = 'statement_timeout' OFFSET 0) s";
            ResultHolder result(session.exec(lift));
            session.check(result.result, QString::fromLatin1(lift));
            m_setting = QByteArray(PQgetvalue(result.result, 0, 0));
            m_leftMs = m_setting.toLongLong();
        }
        ~ServerTime()
        {
            if (m_setting.toLongLong() == 0)
                return;
            const char *values[] = {m_setting.constData()};
            // A broken connection reports itself with the next statement.
            ResultHolder restored(
                m_session.execParams("SELECT set_config('statement_timeout', $1, false)", 1, values));
        }
        ServerTime(const ServerTime &) = delete;
        ServerTime &operator=(const ServerTime &) = delete;

        // Milliseconds the statement may still wait for the server; -1 without a limit.
        int waitMs() const
        {
            return m_leftMs <= 0 || m_expired ? -1 : static_cast<int>(std::min<int64_t>(m_leftMs, 1 << 30));
        }
        void spend(int64_t milliseconds) { m_leftMs = std::max<int64_t>(1, m_leftMs - milliseconds); }
        // The limit is spent: the statement is being cancelled, whose answer is due by `deadline`.
        void expire(const Deadline &deadline)
        {
            m_expired = true;
            m_cancelDeadline = deadline;
        }
        bool expired() const { return m_expired; }
        const Deadline &cancelDeadline() const { return m_cancelDeadline; }

    private:
        PostgresSession &m_session;
        QByteArray m_setting;
        int64_t m_leftMs = 0;
        bool m_expired = false;
        Deadline m_cancelDeadline;
    };

    // The statement's next result, null once it has ended. Only the time spent here waiting for
    // the server counts against its limit; when that is spent the statement is cancelled, and
    // the server answers the cancel with an error within the margin, or is given up.
    PGresult *nextResult(ServerTime &time)
    {
        while (PQisBusy(m_conn)) {
            if (time.expired()) {
                if (!await(POLLIN, time.cancelDeadline()))
                    return nullptr;
            } else {
                const int socket = PQsocket(m_conn);
                if (socket < 0)
                    break;
                pollfd ready{socket, POLLIN, 0};
                const int wait = time.waitMs();
                const auto start = Clock::now();
                const int polled = ::poll(&ready, 1, wait);
                if (wait >= 0)
                    time.spend(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
                if (polled < 0 && errno != EINTR)
                    break;
                if (polled == 0) {
                    time.expire(withinMs(m_answerMarginMs));
                    interrupt();
                    continue;
                }
            }
            if (PQconsumeInput(m_conn) == 0)
                break; // the connection broke: the result says so
        }
        return PQgetResult(m_conn);
    }

    // Ends a statement whose rows are still coming: the server is asked to stop, and what it sent
    // meanwhile is read and dropped, so the connection serves the next statement at once.
    void abandonResults()
    {
        interrupt();
        const Deadline deadline = withinMs(m_answerMarginMs);
        while (PGresult *rest = nextResult(deadline))
            PQclear(rest);
    }

    // Sends rows [first, last) through a pipeline in chunks. `counted` runs for each row as its
    // result arrives, up to and including a failing one, so a caller's count names the row that
    // failed. Answers the failure (empty when none); `done` is the number of rows that ran.
    QString sendPipelined(const QByteArray &name, const std::vector<QVariantList> &paramRows, size_t first,
                          size_t last, const std::function<void()> &counted, size_t &done, int64_t &changed)
    {
        if (PQenterPipelineMode(m_conn) != 1)
            raiseConnectionError();
        QString failure;
        m_pipelineFailure = ServerFailure();
        done = 0;
        for (size_t start = first; start < last && failure.isEmpty(); start += pipelineChunk) {
            const size_t end = std::min(last, start + pipelineChunk);
            size_t sent = 0;
            for (size_t r = start; r < end; ++r, ++sent) {
                const BoundParameters bound(paramRows[r]);
                if (PQsendQueryPrepared(m_conn, name.constData(), bound.count(), bound.values(), nullptr, nullptr, 0)
                    != 1) {
                    failure = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
                    break;
                }
            }
            PQpipelineSync(m_conn);
            // Every query answers a result and a null; the synchronisation point ends the chunk.
            const Deadline deadline = answerDeadline();
            int idle = 0;
            for (;;) {
                PGresult *result = nextResult(deadline);
                if (!result) {
                    // One null follows each query; two in a row mean the connection broke.
                    if (m_givenUp || ++idle > 1) {
                        if (failure.isEmpty())
                            failure = connectionFailure();
                        break;
                    }
                    continue;
                }
                idle = 0;
                ResultHolder holder(result);
                const ExecStatusType status = PQresultStatus(result);
                if (status == PGRES_PIPELINE_SYNC)
                    break;
                if (status == PGRES_PIPELINE_ABORTED || !failure.isEmpty())
                    continue;
                if (counted)
                    counted();
                if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
                    ++done;
                    changed += QByteArray(PQcmdTuples(result)).toLongLong();
                } else {
                    // Explained once the pipeline is left: the explanation may ask the server.
                    m_pipelineFailure = ServerFailure(result);
                    failure = m_pipelineFailure.primary.isEmpty() ? QStringLiteral("the statement failed")
                                                                  : m_pipelineFailure.primary;
                }
            }
        }
        PQexitPipelineMode(m_conn);
        return failure;
    }

    struct Prepared
    {
        QByteArray name;
        int parameters = 0;
        int fields = 0;
        bool schemaChange = false;
        // The columns the statement reads, as the server describes them before it runs.
        std::shared_ptr<const PGresult> description;
    };

    QString connectionFailure() const
    {
        return m_givenUp ? m_lostReason : QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
    }

    [[noreturn]] void raiseConnectionError() { throw DbError(connectionFailure(), codeError); }

    static bool succeeded(const PGresult *result)
    {
        const ExecStatusType status = PQresultStatus(result);
        return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY;
    }

    // Raises the failure a result reports, in the file's words where both engines mean the same.
    void check(const PGresult *result, const QString &sql)
    {
        if (!result)
            raiseConnectionError();
        if (!succeeded(result))
            raise(ServerFailure(result), sql);
    }

    [[noreturn]] void raise(const ServerFailure &failure, const QString &sql)
    {
        const QString &state = failure.state;
        const QString &table = failure.table;
        if (state == QLatin1String("23514"))
            throw DbError(QStringLiteral("CHECK constraint failed: ") + failure.constraint, codeCheck);
        if (state == QLatin1String("23502"))
            throw DbError(QStringLiteral("NOT NULL constraint failed: %1.%2").arg(table, failure.column), codeNotNull);
        if (state == QLatin1String("23505")) {
            // "Key ("Language", "IDNo")=(lgEnglish, 1) already exists."
            const QString &detail = failure.detail;
            const qsizetype open = detail.indexOf(QLatin1Char('('));
            const qsizetype close = detail.indexOf(QLatin1String(")="));
            QStringList columns;
            if (open >= 0 && close > open) {
                for (QString column : detail.mid(open + 1, close - open - 1).split(QStringLiteral(", ")))
                    columns << table + QLatin1Char('.') + column.remove(QLatin1Char('"'));
            }
            throw DbError(QStringLiteral("UNIQUE constraint failed: ") + columns.join(QStringLiteral(", ")),
                          codeUnique);
        }
        if (state == QLatin1String("42P01"))
            throw DbError(QStringLiteral("no such table: ") + quotedName(failure.primary), codeError);
        if (state == QLatin1String("42703"))
            throw DbError(QStringLiteral("no such column: ") + quotedName(failure.primary), codeError);
        if (state == QLatin1String("55P03") || state == QLatin1String("40P01"))
            throw DbError(QStringLiteral("database is locked"), codeBusy);
        if (state == QLatin1String("22001"))
            throw DbError(lengthFailure(sql, failure.primary), codeCheck);
        if (state == QLatin1String("42601") && failure.primary.contains(QLatin1String("multiple commands")))
            throw DbError(QStringLiteral("The statement text holds more than one statement"), codeError);
        throw DbError(failure.primary, codeError);
    }

    // The server checks a declared text length before any CHECK constraint runs; the message
    // then names the constraint that guards the column of that length, as the file reports it.
    QString lengthFailure(const QString &sql, const QString &primary)
    {
        static const QRegularExpression target(
            QStringLiteral(R"(^\s*(?:INSERT\s+INTO|UPDATE)\s+("(?:[^"]|"")*"|\w+))"),
            QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression declared(QStringLiteral(R"(character varying\((\d+)\))"));
        const QRegularExpressionMatch table = target.match(sql);
        const QRegularExpressionMatch length = declared.match(primary);
        if (!table.hasMatch() || !length.hasMatch())
            return primary;
        QString name = table.captured(1);
        if (name.startsWith(QLatin1Char('"')))
            name = name.mid(1, name.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
        const Oid oid = tableOid(name);
        const TableMeta *meta = oid ? tableMeta(oid) : nullptr;
        if (!meta)
            return primary;
        const QString wanted = QStringLiteral("VARCHAR(%1)").arg(length.captured(1));
        const ColumnMeta *column = nullptr;
        for (const ColumnMeta &c : meta->columns) {
            if (c.declaredType == wanted) {
                if (column)
                    return primary; // two columns of that length: the server does not say which
                column = &c;
            }
        }
        if (!column)
            return primary;
        const QByteArray oidText = QByteArray::number(oid);
        const QByteArray number = QByteArray::number(column->number);
        const char *values[] = {oidText.constData(), number.constData()};
        ResultHolder constraint(execParams("SELECT conname FROM pg_constraint WHERE conrelid = $1::oid AND contype = 'c' "
                                           "AND conkey = ARRAY[$2::int2] ORDER BY conname LIMIT 1",
                                           2, values));
        if (PQresultStatus(constraint.result) != PGRES_TUPLES_OK || PQntuples(constraint.result) == 0)
            return primary;
        return QStringLiteral("CHECK constraint failed: ") + QString::fromUtf8(PQgetvalue(constraint.result, 0, 0));
    }

    const Prepared &prepare(const QString &sql, const QVariantList &params)
    {
        QString key = sql;
        key += QLatin1Char('\x1f');
        for (const QVariant &value : params)
            key += QString::number(parameterType(value)) + QLatin1Char(',');
        const auto found = m_prepared.find(key);
        if (found != m_prepared.end()) {
            if (found->second.parameters != params.size())
                throw DbError(QStringLiteral("The statement takes %1 parameters, %2 were given")
                                  .arg(found->second.parameters)
                                  .arg(params.size()));
            return found->second;
        }
        if (m_prepared.size() >= preparedCapacity)
            forgetStatements();
        int count = 0;
        const QString serverSql = serverPlaceholders(withRowKey(sql), count, declaredNames());
        if (count != params.size())
            throw DbError(QStringLiteral("The statement takes %1 parameters, %2 were given").arg(count).arg(params.size()));
        std::vector<Oid> types;
        for (const QVariant &value : params)
            types.push_back(parameterType(value));
        Prepared stmt;
        stmt.name = "fv" + QByteArray::number(++m_serial);
        stmt.parameters = count;
        stmt.schemaChange = isSchemaChange(sql);
        const QByteArray serverText = serverSql.toUtf8();
        ResultHolder prepared(request([&] {
            return PQsendPrepare(m_conn, stmt.name.constData(), serverText.constData(), count,
                                 types.empty() ? nullptr : types.data());
        }));
        check(prepared.result, sql);
        stmt.description.reset(request([&] { return PQsendDescribePrepared(m_conn, stmt.name.constData()); }), PQclear);
        check(stmt.description.get(), sql);
        stmt.fields = PQnfields(stmt.description.get());
        return m_prepared.emplace(key, stmt).first->second;
    }

    void forgetStatements()
    {
        ResultHolder result(exec("DEALLOCATE ALL"));
        m_prepared.clear();
    }

    // Tables and columns named with capitals in the schemas the connection searches.
    const NameMap &declaredNames()
    {
        if (m_namesRead)
            return m_names;
        const char *sql = "SELECT c.relname FROM pg_class c WHERE c.relkind IN ('r', 'v', 'p') "
                          "AND c.relnamespace IN (SELECT oid FROM pg_namespace WHERE nspname = ANY(current_schemas(false))) "
                          "UNION SELECT a.attname FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
                          "WHERE c.relkind IN ('r', 'v', 'p') AND a.attnum > 0 AND NOT a.attisdropped "
                          "AND c.relnamespace IN (SELECT oid FROM pg_namespace WHERE nspname = ANY(current_schemas(false)))";
        ResultHolder result(exec(sql));
        check(result.result, QString::fromLatin1(sql));
        for (int r = 0; r < PQntuples(result.result); ++r) {
            const QString name = QString::fromUtf8(PQgetvalue(result.result, r, 0));
            if (name != name.toLower())
                m_names.emplace(name.toLower(), name);
        }
        m_namesRead = true;
        return m_names;
    }

    // After a schema change, statements may read other columns and tables other types.
    void forgetSchema()
    {
        m_names.clear();
        m_namesRead = false;
        m_tables.clear();
        forgetStatements();
    }

    // Names, declared types, letter case and origin of a result's columns (or a statement's).
    void describeColumns(const PGresult *result, StatementResult &out)
    {
        const int fields = PQnfields(result);
        for (int c = 0; c < fields; ++c) {
            out.columns.push_back(QString::fromUtf8(PQfname(result, c)));
            const Oid table = PQftable(result, c);
            const TableMeta *meta = table == InvalidOid ? nullptr : tableMeta(table);
            const ColumnMeta *column = meta ? meta->column(PQftablecol(result, c)) : nullptr;
            out.declaredTypes.push_back(column ? column->declaredType : QString());
            out.noCase.push_back(column && column->noCase);
            out.originTables.push_back(column ? meta->name : QString());
        }
    }

    StatementResult readResult(const PGresult *result)
    {
        StatementResult out;
        describeColumns(result, out);
        const int rows = PQntuples(result);
        out.rows.reserve(static_cast<size_t>(rows));
        RowCells cells;
        for (int r = 0; r < rows; ++r) {
            cells.read(result, r);
            out.rows.push_back(cells.values());
        }
        out.rowsChanged = QByteArray(PQcmdTuples(const_cast<PGresult *>(result))).toLongLong();
        return out;
    }

    Oid tableOid(const QString &table)
    {
        const QByteArray name = quoteIdentifier(table).toUtf8();
        const char *values[] = {name.constData()};
        ResultHolder result(execParams("SELECT to_regclass($1)::oid", 1, values));
        check(result.result, QStringLiteral("to_regclass"));
        return PQgetisnull(result.result, 0, 0) ? 0 : static_cast<Oid>(QByteArray(PQgetvalue(result.result, 0, 0)).toUInt());
    }

    const TableMeta *tableByName(const QString &table)
    {
        const Oid oid = tableOid(table);
        return oid ? tableMeta(oid) : nullptr;
    }

    // Columns of a table by its identifier, read once until the schema changes.
    const TableMeta *tableMeta(Oid oid)
    {
        const auto found = m_tables.find(oid);
        if (found != m_tables.end())
            return &found->second;
        const QByteArray oidText = QByteArray::number(oid);
        const char *values[] = {oidText.constData()};
        ResultHolder result(execParams("SELECT c.relname, a.attnum, a.attname, format_type(a.atttypid, a.atttypmod), "
                                       "coalesce(co.collname, ''), a.attnotnull, a.atthasdef "
                                       "FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
                                       "LEFT JOIN pg_collation co ON co.oid = a.attcollation "
                                       "WHERE a.attrelid = $1::oid AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum",
                                       1, values));
        check(result.result, QStringLiteral("pg_attribute"));
        TableMeta meta;
        for (int r = 0; r < PQntuples(result.result); ++r) {
            meta.name = QString::fromUtf8(PQgetvalue(result.result, r, 0));
            ColumnMeta column;
            column.number = QByteArray(PQgetvalue(result.result, r, 1)).toInt();
            column.name = QString::fromUtf8(PQgetvalue(result.result, r, 2));
            column.declaredType = fileTypeName(QString::fromUtf8(PQgetvalue(result.result, r, 3)));
            column.noCase = QString::fromUtf8(PQgetvalue(result.result, r, 4)) == QLatin1String("nocase");
            column.notNull = PQgetvalue(result.result, r, 5)[0] == 't';
            column.hasDefault = PQgetvalue(result.result, r, 6)[0] == 't';
            if (column.name != QLatin1String(rowKeyColumn))
                meta.columns.push_back(std::move(column));
        }
        markKey(oid, meta);
        return &m_tables.emplace(oid, std::move(meta)).first->second;
    }

    // The key columns: the primary key, or else the narrowest unique index on plain columns
    // without a condition; the rowid column added here is no key of the table's own.
    void markKey(Oid oid, TableMeta &meta)
    {
        const QByteArray oidText = QByteArray::number(oid);
        const char *values[] = {oidText.constData()};
        ResultHolder result(execParams("SELECT indisprimary, indkey::text FROM pg_index WHERE indrelid = $1::oid "
                                       "AND indisunique AND indpred IS NULL AND indexprs IS NULL",
                                       1, values));
        check(result.result, QStringLiteral("pg_index"));
        std::vector<int> best;
        bool bestPrimary = false;
        for (int r = 0; r < PQntuples(result.result); ++r) {
            const bool primary = PQgetvalue(result.result, r, 0)[0] == 't';
            std::vector<int> numbers;
            bool own = true;
            for (const QByteArray &part : QByteArray(PQgetvalue(result.result, r, 1)).split(' ')) {
                const int number = part.toInt();
                own = own && meta.column(number);
                numbers.push_back(number);
            }
            if (!own || numbers.empty())
                continue;
            if (best.empty() || (primary && !bestPrimary) || (primary == bestPrimary && numbers.size() < best.size())) {
                best = numbers;
                bestPrimary = primary;
            }
        }
        for (ColumnMeta &column : meta.columns)
            column.key = std::find(best.begin(), best.end(), column.number) != best.end();
    }

    PGconn *m_conn;
    const int m_answerMarginMs;
    int64_t m_statementLimitMs = -1; // the server's limit on a statement; -1 until it is read
    // Shared with a cancel request still on its way when the session ends.
    std::shared_ptr<PGcancel> m_cancel;
    std::atomic<bool> m_givenUp{false};
    QString m_lostReason; // why the connection was given up
    std::unordered_map<QString, Prepared> m_prepared;
    uint64_t m_serial = 0;
    std::unordered_map<Oid, TableMeta> m_tables;
    NameMap m_names;
    bool m_namesRead = false;
    ServerFailure m_pipelineFailure;
};

} // namespace

std::unique_ptr<EngineSession> openPostgresServer(const QString &setting, Connection::OpenMode mode, int busyTimeout)
{
    const ServerOptions options = serverConnectOptions(setting);
    // The client library alone makes the connection: a driver that set it up with statements of
    // its own would wait for their answers with no deadline.
    PGconn *conn = PQconnectdb(options.keywords.toUtf8().constData());
    if (!conn)
        throw DbError(namedAfter(QStringLiteral("out of memory"), setting));
    if (PQstatus(conn) != CONNECTION_OK) {
        const QString failure = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        PQfinish(conn);
        // "timeout expired" alone does not tell the user how long the program waited, nor that the
        // server was reached but never answered.
        if (options.connectTimeout > 0 && failure.contains(QLatin1String("timeout expired")))
            throw DbError(namedAfter(QStringLiteral("The server did not answer within %1 seconds").arg(options.connectTimeout),
                                     setting));
        throw DbError(namedAfter(failure, setting));
    }
    // The server's notices ("drop cascades to ...") are no message for the user: standard error
    // carries the program's own messages only.
    PQsetNoticeProcessor(conn, [](void *, const char *) {}, nullptr);
    auto session = std::make_unique<PostgresSession>(conn, options.answerMarginMs);
    namingDatabase(setting, [&] { session->configure(mode, busyTimeout); });
    return session;
}

} // namespace plat::db
