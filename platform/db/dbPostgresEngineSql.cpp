#include "platform/db/dbPostgresEngineSql.h"

#include "platform/db/dbConnection.h"

#include <QRegularExpression>

namespace plat::db::postgres {

namespace {

bool isWordStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isWordPart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// The order of texts without regard to letter case, as the file's collation has it: the lower
// case texts compared character by character (punctuation before letters, "Ä" after "Z"). The
// server's linguistic collation of that name would put "(blank)" before "&All" and "Ä" beside
// "A", so the same list would read in two orders, one on the file and one on the server.
QString fileTextOrder(const QString &name)
{
    return QStringLiteral("lower(%1 COLLATE %2) COLLATE \"C\"")
        .arg(name, QString::fromLatin1(Connection::caseInsensitiveCollation).toLower());
}

} // namespace

// `?` and `?N` placeholders become `$N`; quoted texts, quoted names and comments are kept.
// An unquoted name of a table or column declared with capitals is quoted as declared: the
// file's names ignore letter case, the server's quoted ones do not. A word before "(" is a
// function and a word in capitals only a keyword (LEFT JOIN, LANGUAGE); they are left alone.
// A name followed by COLLATE UNICODE_NOCASE in an ORDER BY list is ordered as the file orders
// it (fileTextOrder).
QString serverPlaceholders(const QString &sql, int &count, const NameMap &names)
{
    QString out;
    out.reserve(sql.size() + 8);
    count = 0;
    int next = 0;
    // Where the last name written to `out` begins (with its qualifier: t."String") and ends.
    qsizetype nameStart = -1;
    qsizetype nameEnd = -1;
    // Within an ORDER BY list, where the collation orders; elsewhere it compares, as the
    // server's collation does too.
    bool ordering = false;
    QString previousWord;
    const auto writeName = [&](const QString &name) {
        const bool qualified = nameEnd >= 0 && nameEnd + 1 == out.size() && out.endsWith(QLatin1Char('.'));
        if (!qualified)
            nameStart = out.size();
        out += name;
        nameEnd = out.size();
    };
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('"')) {
            qsizetype end = i + 1;
            while (end < n && sql.at(end) != c)
                ++end;
            writeName(sql.mid(i, end - i + 1));
            i = end; // a doubled quote reads as two quoted runs: the same name
        } else if (c == QLatin1Char('\'')) {
            qsizetype end = i + 1;
            while (end < n && sql.at(end) != c)
                ++end;
            out += sql.mid(i, end - i + 1);
            i = end; // a doubled quote reads as two quoted runs: the same text
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            if (end < 0)
                end = n - 1;
            out += sql.mid(i, end - i + 1);
            i = end;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            end = end < 0 ? n - 1 : end + 1;
            out += sql.mid(i, end - i + 1);
            i = end;
        } else if (isWordStart(c) && (i == 0 || !isWordPart(sql.at(i - 1)))) {
            qsizetype end = i + 1;
            while (end < n && isWordPart(sql.at(end)))
                ++end;
            const QString word = sql.mid(i, end - i);
            qsizetype after = end;
            while (after < n && sql.at(after).isSpace())
                ++after;
            if (word.compare(QLatin1String("BY"), Qt::CaseInsensitive) == 0)
                ordering = ordering || previousWord.compare(QLatin1String("ORDER"), Qt::CaseInsensitive) == 0;
            else if (QStringList{QStringLiteral("LIMIT"), QStringLiteral("OFFSET"), QStringLiteral("FETCH"),
                                 QStringLiteral("FOR"), QStringLiteral("UNION"), QStringLiteral("EXCEPT"),
                                 QStringLiteral("INTERSECT")}
                         .contains(word, Qt::CaseInsensitive))
                ordering = false;
            previousWord = word;
            if (ordering && word.compare(QLatin1String("COLLATE"), Qt::CaseInsensitive) == 0 && nameEnd >= 0
                && out.mid(nameEnd).trimmed().isEmpty()) {
                qsizetype collationEnd = after;
                while (collationEnd < n && isWordPart(sql.at(collationEnd)))
                    ++collationEnd;
                if (sql.mid(after, collationEnd - after).compare(QLatin1String(Connection::caseInsensitiveCollation),
                                                                  Qt::CaseInsensitive)
                    == 0) {
                    const QString name = out.mid(nameStart, nameEnd - nameStart);
                    out.truncate(nameStart);
                    out += fileTextOrder(name);
                    nameEnd = -1;
                    i = collationEnd - 1;
                    continue;
                }
            }
            const auto declared = names.find(word.toLower());
            if (after < n && sql.at(after) == QLatin1Char('('))
                out += word;
            else if (declared == names.end() || word == word.toUpper())
                writeName(word);
            else
                writeName(quoteIdentifier(declared->second));
            i = end - 1;
        } else if (c == QLatin1Char(')') || c == QLatin1Char(';')) {
            ordering = false; // the ORDER BY of a subquery, or of the statement, has ended
            out += c;
        } else if (c == QLatin1Char('?')) {
            qsizetype digits = i + 1;
            while (digits < n && sql.at(digits).isDigit())
                ++digits;
            const int number = digits > i + 1 ? sql.mid(i + 1, digits - i - 1).toInt() : ++next;
            next = std::max(next, number);
            count = std::max(count, number);
            out += QLatin1Char('$') + QString::number(number);
            i = digits - 1;
        } else {
            out += c;
        }
    }
    return out;
}

// The file's name for a declared type the server writes out ("character varying(40)").
QString fileTypeName(const QString &serverType)
{
    static const QRegularExpression sized(QStringLiteral(R"(^([a-z ]+?)(\(.*\))?(\[\])?$)"));
    const QRegularExpressionMatch match = sized.match(serverType);
    if (!match.hasMatch())
        return serverType.toUpper();
    const QString base = match.captured(1);
    const QString size = match.captured(2);
    static const std::unordered_map<QString, QString> names = {
        {QStringLiteral("character varying"), QStringLiteral("VARCHAR")},
        {QStringLiteral("character"), QStringLiteral("CHAR")},
        {QStringLiteral("double precision"), QStringLiteral("DOUBLE")},
        {QStringLiteral("bytea"), QStringLiteral("BLOB")},
        {QStringLiteral("timestamp without time zone"), QStringLiteral("DATETIME")},
        {QStringLiteral("timestamp with time zone"), QStringLiteral("DATETIME")},
    };
    const auto it = names.find(base);
    return (it == names.end() ? base.toUpper() : it->second) + size;
}

bool isSchemaChange(const QString &sql)
{
    static const QRegularExpression ddl(QStringLiteral(R"(^\s*(CREATE|ALTER|DROP)\b)"),
                                        QRegularExpression::CaseInsensitiveOption);
    return ddl.match(sql).hasMatch();
}

// A created table gets the rowid column the file's tables have, as its last column.
QString withRowKey(const QString &sql)
{
    static const QRegularExpression createTable(
        QStringLiteral(R"(^\s*CREATE\s+(TEMP\s+|TEMPORARY\s+)?TABLE\s[^(]*\()"), QRegularExpression::CaseInsensitiveOption);
    if (!createTable.match(sql).hasMatch())
        return sql;
    QString trimmed = sql.trimmed();
    if (trimmed.endsWith(QLatin1Char(';')))
        trimmed.chop(1);
    const qsizetype close = trimmed.lastIndexOf(QLatin1Char(')'));
    if (close < 0 || close != trimmed.size() - 1)
        return sql;
    // UNIQUE, not PRIMARY KEY: the table may declare a primary key of its own.
    return trimmed.left(close) + QStringLiteral(", %1 BIGINT GENERATED ALWAYS AS IDENTITY UNIQUE)")
                                     .arg(QLatin1String(rowKeyColumn));
}

} // namespace plat::db::postgres
