#include "platform/db/dbServerDatabase.h"

#include "platform/db/dbError.h"
#include "platform/db/dbPostgresEngine.h"
#include "platform/db/dbServerSetting.h"

#include <libpq-fe.h>

#include <QThread>

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <vector>

namespace plat::db {

namespace {

QString quotedName(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// The setting's keywords and the name of the database it names (its dbname, else the user's).
struct NamedDatabase
{
    std::map<QString, QString> keywords;
    QString user;
    QString name;
};

NamedDatabase namedDatabase(const QString &setting)
{
    NamedDatabase named{serverSettingKeywords(setting), {}, {}};
    std::map<QString, QString> &keywords = named.keywords;
    named.user = keywords.count(QStringLiteral("user")) ? keywords[QStringLiteral("user")]
                                                       : qEnvironmentVariable("PGUSER", qEnvironmentVariable("USER"));
    named.name = keywords.count(QStringLiteral("dbname")) ? keywords[QStringLiteral("dbname")]
                                                         : qEnvironmentVariable("PGDATABASE", named.user);
    return named;
}

// A connection to the server's maintenance database, through libpq alone: opening it as a
// string database would add the string database's names to it. Its requests wait for their
// answers as a string database's do: within the statement limit the server keeps plus the time
// the server is given to answer, past which the server is taken for gone.
class Maintenance
{
public:
    Maintenance(const QString &setting, std::map<QString, QString> keywords) : m_setting(setting)
    {
        keywords[QStringLiteral("dbname")] = QStringLiteral("postgres");
        const ServerOptions options = serverConnectOptions(serverKeywordSetting(keywords));
        m_marginMs = options.answerMarginMs;
        m_conn = PQconnectdb(options.keywords.toUtf8().constData());
        if (PQstatus(m_conn) != CONNECTION_OK || PQsetnonblocking(m_conn, 1) != 0)
            return;
        try {
            PGresult *limit = request("SELECT setting FROM pg_settings WHERE name = 'statement_timeout'", {});
            if (PQresultStatus(limit) == PGRES_TUPLES_OK && PQntuples(limit) == 1)
                m_limitMs = QByteArray(PQgetvalue(limit, 0, 0)).toLongLong();
            PQclear(limit);
        } catch (...) {
            PQfinish(m_conn);
            throw;
        }
    }
    ~Maintenance() { PQfinish(m_conn); }
    Maintenance(const Maintenance &) = delete;
    Maintenance &operator=(const Maintenance &) = delete;

    bool connected() const { return PQstatus(m_conn) == CONNECTION_OK; }
    QString lastError() const { return QString::fromUtf8(PQerrorMessage(m_conn)).trimmed(); }

    // The request's last result (null when it could not be sent); the caller clears it.
    // DbError naming the server when no answer came in time.
    PGresult *request(const char *sql, const std::vector<QByteArray> &parameters)
    {
        std::vector<const char *> values;
        for (const QByteArray &parameter : parameters)
            values.push_back(parameter.constData());
        if (PQsendQueryParams(m_conn, sql, static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr, 0)
            != 1)
            return nullptr;
        const int64_t allowedMs = std::max<int64_t>(0, m_limitMs) + m_marginMs;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(allowedMs);
        PGresult *kept = nullptr;
        for (;;) {
            const int unsent = PQflush(m_conn);
            if (unsent < 0)
                break;
            if (unsent == 0 && !PQisBusy(m_conn)) {
                PGresult *next = PQgetResult(m_conn);
                if (!next)
                    break;
                PQclear(kept);
                kept = next;
                continue;
            }
            pollfd ready{PQsocket(m_conn), static_cast<short>(unsent ? POLLIN | POLLOUT : POLLIN), 0};
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            const int polled = ::poll(&ready, 1, static_cast<int>(std::clamp<int64_t>(left.count(), 0, 1 << 30)));
            if (polled == 0) {
                PQclear(kept);
                ::shutdown(PQsocket(m_conn), SHUT_RDWR);
                throw DbError(namedAfter(QStringLiteral("The server did not answer within %1 seconds")
                                             .arg((allowedMs + 999) / 1000),
                                         m_setting));
            }
            if ((polled < 0 && errno != EINTR) || PQconsumeInput(m_conn) == 0)
                break;
        }
        return kept;
    }

private:
    QString m_setting;
    PGconn *m_conn = nullptr;
    int m_marginMs = 0;
    int64_t m_limitMs = 0;
};

struct ResultHolder
{
    explicit ResultHolder(PGresult *r) : result(r) {}
    ~ResultHolder() { PQclear(result); }
    ResultHolder(const ResultHolder &) = delete;
    ResultHolder &operator=(const ResultHolder &) = delete;
    PGresult *result;
};

} // namespace

void dropServerDatabase(const QString &setting)
{
    const NamedDatabase named = namedDatabase(setting);
    Maintenance maintenance(setting, named.keywords);
    if (!maintenance.connected())
        throw DbError(QStringLiteral("Cannot reach the server to remove the database %1: %2")
                          .arg(named.name, maintenance.lastError()));
    const QByteArray drop = (QStringLiteral("DROP DATABASE IF EXISTS ") + quotedName(named.name)).toUtf8();
    // The server may still be ending the sessions that just closed on the database.
    for (int attempt = 0;; ++attempt) {
        const ResultHolder dropped(maintenance.request(drop.constData(), {}));
        const char *state = PQresultErrorField(dropped.result, PG_DIAG_SQLSTATE);
        if (PQresultStatus(dropped.result) == PGRES_COMMAND_OK)
            return;
        if (!state || QByteArray(state) != "55006" || attempt == 50)
            throw DbError(QStringLiteral("Cannot remove the database %1: %2").arg(named.name, maintenance.lastError()));
        QThread::msleep(100);
    }
}

bool createServerDatabase(const QString &setting)
{
    const NamedDatabase named = namedDatabase(setting);
    // A setting with a password is refused when it is opened; it is not used here either.
    if (named.keywords.count(QStringLiteral("password")))
        return false;
    const QString &user = named.user;
    const QString &name = named.name;
    const auto refused = [&](const QString &reason) {
        return DbError(QStringLiteral("The database %1 is not on the server and the role %2 may not create it (%3): "
                                      "fvmkdb needs an existing empty database (CREATE DATABASE %4 OWNER %5, run by "
                                      "the server's administrator) or a role that may create databases")
                           .arg(name, user, reason, quotedName(name), quotedName(user)));
    };
    Maintenance maintenance(setting, named.keywords);
    if (!maintenance.connected()) {
        // The maintenance database may be closed to this role while its own database is there.
        const QString reason = maintenance.lastError();
        PGconn *target = PQconnectdb(serverConnectOptions(setting).keywords.toUtf8().constData());
        const bool there = PQstatus(target) == CONNECTION_OK;
        PQfinish(target);
        if (there)
            return false;
        throw refused(reason);
    }
    const ResultHolder found(maintenance.request("SELECT 1 FROM pg_database WHERE datname = $1", {name.toUtf8()}));
    if (PQresultStatus(found.result) != PGRES_TUPLES_OK)
        throw DbError(QStringLiteral("Cannot look for the database %1 on the server: %2").arg(name, maintenance.lastError()));
    if (PQntuples(found.result) > 0)
        return false;
    const QByteArray create = (QStringLiteral("CREATE DATABASE ") + quotedName(name)).toUtf8();
    const ResultHolder created(maintenance.request(create.constData(), {}));
    if (PQresultStatus(created.result) != PGRES_COMMAND_OK)
        throw refused(maintenance.lastError());
    return true;
}

} // namespace plat::db
