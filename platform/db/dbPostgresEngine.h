// A PostgreSQL server behind a connection, for a team that shares one string database. The
// client library opens the connection and runs its statements, as the SQLite file's go through
// its engine handle, so parameters are bound, statements stay prepared and batches travel in
// pipelines. No wait for the server is without end: each request's answer is due within the
// statement limit the server keeps plus the time the server is given to answer at all (the
// connection's limit); past that the server is taken for gone, the connection is closed and the
// error names the server. The server is made to read like the file:
//   - `?` placeholders (and `?N`) become the server's numbered ones;
//   - a created table gets a `rowid` identity column as its last column, hidden from the
//     table's columns, so the same statements address rows by rowid on both engines;
//   - the collations NOCASE (declared on columns) and UNICODE_NOCASE are ICU collations that
//     ignore letter case; a name ordered by UNICODE_NOCASE is ordered as the file orders it
//     (lower case, character by character), so a list reads in one order on both engines;
//   - the domains DATETIME, CURRENCY and BLOB stand for the file's declared types; a
//     connection creates them and the collations in its schema when they are missing, so
//     schema statements are written once;
//   - declared types read back as the file's names (VARCHAR(40), BOOLEAN, INTEGER ...),
//     Boolean values as 0 and 1;
//   - constraint, missing-table, missing-column and lock errors carry the file's messages;
//   - rows read into a receiver come one at a time as the server sends them, as the file's come
//     as its engine steps; their time limit counts the server's work, not the receiver's.
#pragma once

#include "platform/db/dbEngine.h"

#include <memory>

namespace plat::db {

struct ServerOptions
{
    QString keywords;   // for the client library
    int connectTimeout; // seconds the connection waits for the server's answer, 0 for ever
    // Milliseconds the server is given to answer a request beyond the statement's own limit,
    // which the server keeps: past both, this side gives the server up.
    int answerMarginMs;
};

// Keyword settings for the client library from a URI or keyword setting, as every connection
// to a server uses them: the connection and statement time limits and the checks on the
// server's host are added where the setting has none. DbError when it holds a password.
ServerOptions serverConnectOptions(const QString &setting);

// `setting` is a URI (postgresql://user@host:port/dbname) or keyword settings (host=... dbname=...).
// Throws DbError with the server's message, or when the setting holds a password.
std::unique_ptr<EngineSession> openPostgresServer(const QString &setting, Connection::OpenMode mode, int busyTimeout);

} // namespace plat::db
