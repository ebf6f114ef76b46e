/*
 * Converts a libpq connection setting to a keyword map and back. PQconninfoParse reads the
 * setting, and only options that carry a value are kept. serverKeywordSetting writes them back as
 * keyword='value' pairs joined by spaces, in the map's sorted keyword order.
 */
#include "platform/db/dbServerSetting.h"

#include "platform/db/dbError.h"

#include <QStringList>

#include <libpq-fe.h>

namespace plat::db {

std::map<QString, QString> serverSettingKeywords(const QString &setting)
{
    char *failure = nullptr;
    PQconninfoOption *options = PQconninfoParse(setting.toUtf8().constData(), &failure);
    if (!options) {
        // PQconninfoParse leaves `failure` null when it runs out of memory; the message is freed
        // before the throw.
        const QString reason = failure ? QString::fromUtf8(failure).trimmed() : QStringLiteral("out of memory");
        PQfreemem(failure);
        throw DbError(QStringLiteral("The server setting is not valid: %1").arg(reason));
    }
    std::map<QString, QString> keywords;
    for (const PQconninfoOption *option = options; option->keyword; ++option)
        if (option->val)
            keywords[QString::fromUtf8(option->keyword)] = QString::fromUtf8(option->val);
    PQconninfoFree(options);
    return keywords;
}

QString serverKeywordSetting(const std::map<QString, QString> &keywords)
{
    QStringList parts;
    for (const auto &[keyword, value] : keywords) {
        QString escaped = value;
        // Backslashes are doubled before quotes are escaped, so the backslash put before a quote
        // is not doubled again: O'Brien becomes 'O\'Brien'.
        escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
        parts << keyword + QStringLiteral("='") + escaped + QLatin1Char('\'');
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace plat::db
