// Making (and unmaking) the database a server setting names, for the tool that builds a new string database:
// a role that may create databases gets it made; any other role must be given an existing, empty
// database by the server's administrator, and the error says so.
#pragma once

#include <QString>

namespace plat::db {

// Creates the database the server setting names (its dbname, else the user's name) when the
// server does not hold it yet; true when it was created, false when it was there already.
// DbError naming the database and the role when it is missing and cannot be made.
bool createServerDatabase(const QString &setting);

// Removes the database the server setting names, once its sessions have ended: for the builder,
// undoing a database it created and could not fill. DbError naming the database when it cannot.
void dropServerDatabase(const QString &setting);

} // namespace plat::db
