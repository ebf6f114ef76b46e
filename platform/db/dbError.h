// Errors of the database stand-in. Every failure of the database layer (opening, statements,
// posting, locating by a column that does not exist, moving a closed view) is raised as a
// DbError carrying the database engine's own message, so the user reads what SQLite reported
// ("CHECK constraint failed: ...", "unable to open database file", "no such table: fvFoo").
// A post refused because the row is no longer what the view read is a RowChangedError, so a
// caller can offer the choice between the stored text and the typed one.
#pragma once

#include <QString>
#include <QVariant>
#include <stdexcept>

namespace plat::db {

class DbError : public std::runtime_error
{
public:
    // `message` is the text shown to the user; `code` is the engine's result code
    // (an SQLite extended result code) or 0 for errors raised by the layer itself.
    explicit DbError(const QString &message, int code = 0)
        : std::runtime_error(message.toStdString()), m_message(message), m_code(code) {}

    const QString &message() const noexcept { return m_message; }
    int code() const noexcept { return m_code; }

private:
    QString m_message;
    int m_code;
};

// An edit that was not written because its row changed since the view read it: another
// program changed a field the edit sets (`rowGone` false), or deleted the row (`rowGone` true;
// the row's key may meanwhile name a new row, which is never written instead). `column` is
// the first field that differs, `readValue` what the view read there and `currentValue` what
// the row holds now (null when gone); the texts are those values as a field shows them.
class RowChangedError : public DbError
{
public:
    RowChangedError(const QString &message, const QString &table, const QString &column, const QVariant &readValue,
                    const QVariant &currentValue, bool rowGone)
        : DbError(message), m_table(table), m_column(column), m_readValue(readValue),
          m_currentValue(currentValue), m_rowGone(rowGone) {}

    const QString &table() const noexcept { return m_table; }
    const QString &column() const noexcept { return m_column; }
    const QVariant &readValue() const noexcept { return m_readValue; }
    const QVariant &currentValue() const noexcept { return m_currentValue; }
    QString readText() const { return text(m_readValue); }
    QString currentText() const { return text(m_currentValue); }
    bool rowGone() const noexcept { return m_rowGone; }

    // A value as a field shows it (a Boolean as "True"/"False").
    static QString text(const QVariant &value)
    {
        if (value.typeId() == QMetaType::Bool)
            return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        return value.toString();
    }

private:
    QString m_table;
    QString m_column;
    QVariant m_readValue;
    QVariant m_currentValue;
    bool m_rowGone;
};

} // namespace plat::db
