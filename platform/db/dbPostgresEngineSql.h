// The file's SQL as the server reads it, for the server's session: placeholders numbered, names
// declared with capitals quoted, texts ordered as the file orders them, created tables given the
// row key column, and the server's type names read back as the file's.
#pragma once

#include <QString>

#include <unordered_map>

namespace plat::db::postgres {

// The identity column a created table gets as its last, hidden from the table's columns.
inline constexpr const char *rowKeyColumn = "rowid";

using NameMap = std::unordered_map<QString, QString>; // lower case -> as declared

// The statement with `$N` placeholders; `count` receives how many it has.
QString serverPlaceholders(const QString &sql, int &count, const NameMap &names);
// The file's name for a type the server writes out.
QString fileTypeName(const QString &serverType);
// Whether the statement creates, alters or drops something (the schema read so far is stale).
bool isSchemaChange(const QString &sql);
// A CREATE TABLE statement with the row key column added; other statements as they are.
QString withRowKey(const QString &sql);

} // namespace plat::db::postgres
