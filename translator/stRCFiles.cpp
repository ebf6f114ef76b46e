#include "translator/stRCFiles.h"

#include "translator/stLanguageStore.h"

#include "platform/db/dbConnection.h"
#include "platform/db/fvLangSchema.h"
#include "platform/resources/RcFile.h"
#include "platform/resources/RcReader.h"

#include <QDir>

#include <optional>

using plat::db::Connection;
using plat::db::quoteIdentifier;

namespace {

QString inFolder(const QString &folder, const QString &fileName)
{
    return QDir(folder.isEmpty() ? QStringLiteral(".") : folder).filePath(fileName);
}

QString whatFailed(const std::exception &error)
{
    return QString::fromStdString(error.what());
}

} // namespace

QString stRCFileName(const QString &table)
{
    return table + QStringLiteral(".rc");
}

TstRCFileWritten GenerateRCFile(Connection &connection, const QString &table, const QString &language,
                                TstStringOrder order, plat::RcFlavour flavour, const QString &path)
{
    // The same order as the window's views: equal keys keep table order (rowid).
    const QString orderBy = order == soString
        ? QStringLiteral("\"String\" COLLATE %1, rowid").arg(QLatin1String(Connection::caseInsensitiveCollation))
        : QStringLiteral("\"IDNo\", rowid");
    const plat::db::StatementResult rows = connection.select(
        QStringLiteral("SELECT \"IDNo\", \"String\" FROM %1 WHERE \"Language\" = ? ORDER BY %2")
            .arg(quoteIdentifier(table), orderBy),
        {language});

    QList<plat::RcString> strings;
    strings.reserve(static_cast<qsizetype>(rows.rows.size()));
    for (const plat::db::ResultRow &row : rows.rows)
        strings.append({row.at(0).toInt(), row.at(1).toString()});

    const plat::RcScript script = plat::writeRcScript(strings, flavour);
    try {
        plat::saveFileSafely(path, script.bytes);
    } catch (const plat::RcFileError &error) {
        throw ERCFileError(whatFailed(error));
    }
    return {path, static_cast<int32_t>(strings.size()), script.lossyIDNos};
}

std::vector<TstRCFileWritten> GenerateRCFiles(Connection &connection, const QString &language, TstStringOrder order,
                                              plat::RcFlavour flavour, const QString &folder)
{
    // The rows are read under the catalogue's spelling of the name, as the window re-applies
    // the catalogue entry; a language the catalogue does not hold writes nothing.
    const std::optional<QString> stored = TstLanguageStore(connection).FindLanguage(language);
    if (!stored)
        throw ERCFileError(QStringLiteral("Language ") + language + QStringLiteral(" is not in the string database; no RC file was generated."));

    std::vector<TstRCFileWritten> written;
    for (const char *table : plat::db::fvlang::stringSetTables) {
        const QString name = QString::fromLatin1(table);
        written.push_back(
            GenerateRCFile(connection, name, *stored, order, flavour, inFolder(folder, stRCFileName(name))));
    }
    return written;
}

TstRCFileLoaded LoadFromRC(Connection &connection, const QString &table, const QString &language, const QString &path)
{
    TstRCFileLoaded loaded;
    loaded.FileName = path;
    QByteArray bytes;
    try {
        bytes = plat::readWholeFile(path);
    } catch (const plat::RcFileError &error) {
        throw ERCFileError(whatFailed(error));
    }
    const plat::RcDecodedScript decoded = plat::decodeRcScript(bytes);
    loaded.Encoding = decoded.encoding;
    if (bytes.isEmpty())
        return loaded;

    // The entries up to the first malformed one; those before it are still stored.
    std::vector<QVariantList> updates;
    std::vector<int32_t> identifiers;
    std::optional<QString> formatError;
    qsizetype position = 0;
    try {
        while (std::optional<plat::RcEntry> entry = plat::readRcEntry(decoded.text, position)) {
            const int32_t idNo = entry->identifier - plat::kRcIdentifierBase;
            updates.push_back({entry->text, language, idNo, entry->text});
            identifiers.push_back(entry->identifier);
        }
    } catch (const plat::RcFormatError &error) {
        formatError = whatFailed(error);
    }
    loaded.EntryCount = static_cast<int32_t>(updates.size());

    // One statement prepared once and run per entry, each finding its row through the unique
    // index on (Language, IDNo): the cost grows with the entries, not with the table.
    std::optional<QString> storeError;
    connection.beginTransaction();
    try {
        const uint64_t statementsBefore = connection.statementCount();
        try {
            loaded.RowsChanged = static_cast<int32_t>(connection.execBatch(
                // A row that already holds the text is left alone, so the count says what changed.
                QStringLiteral("UPDATE %1 SET \"String\" = ? WHERE \"Language\" = ? AND \"IDNo\" = ? AND \"String\" IS NOT ?")
                    .arg(quoteIdentifier(table)),
                updates));
        } catch (const plat::db::DbError &error) {
            // Every run counts one statement before it executes, so the count tells which entry
            // failed; the entries before it are committed below.
            const uint64_t failed = connection.statementCount() - statementsBefore - 1;
            storeError = QStringLiteral("entry ")
                + (failed < identifiers.size() ? QString::number(identifiers.at(failed)) : QStringLiteral("?"))
                + QStringLiteral(": ") + error.message();
        }
        connection.commit();
    } catch (...) {
        connection.rollback();
        throw;
    }
    if (storeError)
        throw ERCFileError(path + QStringLiteral(": ") + *storeError);
    if (formatError)
        throw ERCFileError(path + QStringLiteral(": ") + *formatError);
    return loaded;
}

std::vector<TstRCFileLoaded> LoadRCFiles(Connection &connection, const QString &language, const QString &folder)
{
    std::vector<TstRCFileLoaded> loaded;
    for (const char *table : plat::db::fvlang::stringSetTables) {
        const QString name = QString::fromLatin1(table);
        loaded.push_back(LoadFromRC(connection, name, language, inFolder(folder, stRCFileName(name))));
    }
    return loaded;
}
