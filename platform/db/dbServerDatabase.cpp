#include "platform/db/dbServerDatabase.h"

#include "platform/db/dbError.h"
#include "platform/db/dbServerSetting.h"

#include <libpq-fe.h>

#include <QThread>

#include <map>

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

} // namespace

void dropServerDatabase(const QString &setting)
{
    NamedDatabase named = namedDatabase(setting);
    named.keywords[QStringLiteral("dbname")] = QStringLiteral("postgres");
    PGconn *maintenance = PQconnectdb(serverKeywordSetting(named.keywords).toUtf8().constData());
    struct Closer {
        PGconn *conn;
        ~Closer() { PQfinish(conn); }
    } closer{maintenance};
    const auto lastError = [&] { return QString::fromUtf8(PQerrorMessage(maintenance)).trimmed(); };
    if (PQstatus(maintenance) != CONNECTION_OK)
        throw DbError(QStringLiteral("Cannot reach the server to remove the database %1: %2").arg(named.name, lastError()));
    const QByteArray drop = (QStringLiteral("DROP DATABASE IF EXISTS ") + quotedName(named.name)).toUtf8();
    // The server may still be ending the sessions that just closed on the database.
    for (int attempt = 0;; ++attempt) {
        PGresult *dropped = PQexec(maintenance, drop.constData());
        const bool ok = PQresultStatus(dropped) == PGRES_COMMAND_OK;
        const char *state = PQresultErrorField(dropped, PG_DIAG_SQLSTATE);
        const bool inUse = state && QByteArray(state) == "55006";
        PQclear(dropped);
        if (ok)
            return;
        if (!inUse || attempt == 50)
            throw DbError(QStringLiteral("Cannot remove the database %1: %2").arg(named.name, lastError()));
        QThread::msleep(100);
    }
}

bool createServerDatabase(const QString &setting)
{
    NamedDatabase named = namedDatabase(setting);
    std::map<QString, QString> &keywords = named.keywords;
    // A setting with a password is refused when it is opened; it is not used here either.
    if (keywords.count(QStringLiteral("password")))
        return false;
    const QString &user = named.user;
    const QString &name = named.name;
    const auto refused = [&](const QString &reason) {
        return DbError(QStringLiteral("The database %1 is not on the server and the role %2 may not create it (%3): "
                                      "fvmkdb needs an existing empty database (CREATE DATABASE %4 OWNER %5, run by "
                                      "the server's administrator) or a role that may create databases")
                           .arg(name, user, reason, quotedName(name), quotedName(user)));
    };
    // Databases are created from the server's maintenance database, through libpq alone: opening
    // it as a string database would add the string database's names to it.
    keywords[QStringLiteral("dbname")] = QStringLiteral("postgres");
    PGconn *maintenance = PQconnectdb(serverKeywordSetting(keywords).toUtf8().constData());
    const auto lastError = [&] { return QString::fromUtf8(PQerrorMessage(maintenance)).trimmed(); };
    struct Closer {
        PGconn *conn;
        ~Closer() { PQfinish(conn); }
    } closer{maintenance};
    if (PQstatus(maintenance) != CONNECTION_OK) {
        // The maintenance database may be closed to this role while its own database is there.
        const QString reason = lastError();
        PGconn *target = PQconnectdb(serverKeywordSetting(serverSettingKeywords(setting)).toUtf8().constData());
        const bool there = PQstatus(target) == CONNECTION_OK;
        PQfinish(target);
        if (there)
            return false;
        throw refused(reason);
    }
    const QByteArray wanted = name.toUtf8();
    const char *values[] = {wanted.constData()};
    PGresult *found = PQexecParams(maintenance, "SELECT 1 FROM pg_database WHERE datname = $1", 1, nullptr, values, nullptr,
                                   nullptr, 0);
    const bool queried = PQresultStatus(found) == PGRES_TUPLES_OK;
    const bool exists = queried && PQntuples(found) > 0;
    PQclear(found);
    if (!queried)
        throw DbError(QStringLiteral("Cannot look for the database %1 on the server: %2").arg(name, lastError()));
    if (exists)
        return false;
    PGresult *created = PQexec(maintenance, (QStringLiteral("CREATE DATABASE ") + quotedName(name)).toUtf8().constData());
    const bool ok = PQresultStatus(created) == PGRES_COMMAND_OK;
    PQclear(created);
    if (!ok)
        throw refused(lastError());
    return true;
}

} // namespace plat::db
