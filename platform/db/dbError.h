// Errors of the database stand-in. Every failure of the database layer (opening, statements,
// posting, locating by a column that does not exist, moving a closed view) is raised as a
// DbError carrying the database engine's own message, so the user reads what SQLite reported
// ("CHECK constraint failed: ...", "unable to open database file", "no such table: fvFoo").
#pragma once

#include <QString>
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

} // namespace plat::db
