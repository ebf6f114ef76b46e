// A server connection setting (a URI or keywords) as the client library reads it, and back.
#pragma once

#include <QString>

#include <map>

namespace plat::db {

// The setting's keywords and their values; DbError when the client library cannot read it.
std::map<QString, QString> serverSettingKeywords(const QString &setting);

// Keywords and values as one keyword setting, each value quoted for the client library.
QString serverKeywordSetting(const std::map<QString, QString> &keywords);

} // namespace plat::db
