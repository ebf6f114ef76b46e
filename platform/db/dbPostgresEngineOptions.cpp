// The settings every connection to a server is opened with: the setting's own keywords, checked,
// with the connection and statement time limits and the checks on the server's host added where
// the setting has none.
#include "platform/db/dbPostgresEngine.h"

#include "platform/db/dbError.h"
#include "platform/db/dbServerSetting.h"

#include <algorithm>
#include <map>

namespace plat::db {

namespace {

// A server that takes the connection but never answers would hold the program for ever: the
// connection gives up after this many seconds unless the setting says otherwise
// (connect_timeout=N; 0 waits for ever).
constexpr int defaultConnectTimeoutSeconds = 10;
// A statement the server has not answered after this long is cancelled by the server, unless
// the setting's server options set their own (options='-c statement_timeout=N', in
// milliseconds; 0 never cancels). Every statement of a string database runs well within it.
constexpr int defaultStatementTimeoutMs = 30000;

} // namespace

ServerOptions serverConnectOptions(const QString &setting)
{
    std::map<QString, QString> keywords = serverSettingKeywords(setting);
    if (keywords.count(QStringLiteral("password")))
        throw DbError(QStringLiteral("The server setting must not hold a password: the server's password file "
                                     "(~/.pgpass) or PGPASSWORD supplies it"));
    // The driver reads ';' as a separator of its own options.
    for (const auto &[keyword, value] : keywords)
        if (value.contains(QLatin1Char(';')))
            throw DbError(QStringLiteral("The server setting %1 must not contain ';'").arg(keyword));
    // Where the setting is silent, the client library's environment still speaks
    // (PGCONNECT_TIMEOUT, PGOPTIONS): the limits are added to it, never put in its place.
    QString &connectTimeout = keywords[QStringLiteral("connect_timeout")];
    if (connectTimeout.isEmpty())
        connectTimeout = qEnvironmentVariable("PGCONNECT_TIMEOUT", QString::number(defaultConnectTimeoutSeconds));
    QString &serverOptions = keywords[QStringLiteral("options")];
    if (serverOptions.isEmpty())
        serverOptions = qEnvironmentVariable("PGOPTIONS");
    if (!serverOptions.contains(QLatin1String("statement_timeout")))
        serverOptions = (serverOptions + QStringLiteral(" -c statement_timeout=%1").arg(defaultStatementTimeoutMs)).trimmed();
    // Rows are read as UTF-8 and dates in ISO form, whatever the server's or the user's defaults.
    serverOptions += QStringLiteral(" -c DateStyle=ISO");
    keywords[QStringLiteral("client_encoding")] = QStringLiteral("UTF8");
    // The client library waits at least two seconds.
    const int seconds = connectTimeout.trimmed().toInt();
    const int limit = seconds > 0 ? std::max(2, seconds) : 0;
    const int marginMs = (limit > 0 ? limit : defaultConnectTimeoutSeconds) * 1000;
    // A connection that sits idle while the user reads learns from the system's probes that the
    // server's host is gone, and data that host never acknowledges ends the connection after the
    // time the server is given to answer, not after the system's quarter of an hour of retries.
    const std::pair<QString, QString> tcpChecks[] = {
        {QStringLiteral("keepalives"), QStringLiteral("1")},
        {QStringLiteral("keepalives_idle"), QStringLiteral("30")},
        {QStringLiteral("keepalives_interval"), QStringLiteral("10")},
        {QStringLiteral("keepalives_count"), QStringLiteral("3")},
        {QStringLiteral("tcp_user_timeout"), QString::number(marginMs)},
    };
    for (const auto &[keyword, value] : tcpChecks)
        if (keywords[keyword].isEmpty())
            keywords[keyword] = value;
    return {serverKeywordSetting(keywords), limit, marginMs};
}

} // namespace plat::db
