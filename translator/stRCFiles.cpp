#include "translator/stRCFiles.h"

#include "translator/stLanguageStore.h"

#include "platform/db/dbConnection.h"
#include "platform/db/fvLangSchema.h"
#include "platform/resources/RcFile.h"
#include "platform/resources/RcReader.h"

#include <QDir>
#include <QFileInfo>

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

namespace {

// One script read completely, before anything is stored.
struct TstReadScript {
    TstRCFileLoaded Result;
    QString Table;
    std::vector<QVariantList> Updates; // String, Language, IDNo per entry
    std::vector<int32_t> Identifiers;  // the identifier as written, per entry
};

const QString nothingStored = QStringLiteral(" Nothing was stored.");

// Reads and checks the whole script at `path`; a file that cannot be read or a damaged script
// raises ERCFileError naming the file (and line and column).
TstReadScript readScript(const QString &table, const QString &language, const QString &path)
{
    TstReadScript script;
    script.Table = table;
    script.Result.FileName = path;
    QByteArray bytes;
    try {
        bytes = plat::readWholeFile(path);
    } catch (const plat::RcFileError &error) {
        throw ERCFileError(whatFailed(error));
    }
    const plat::RcDecodedScript decoded = plat::decodeRcScript(bytes);
    script.Result.Encoding = decoded.encoding;
    try {
        for (plat::RcEntry &entry : plat::readRcEntries(decoded.text)) {
            const QVariant text(std::move(entry.text));
            script.Updates.push_back({text, language, entry.identifier - plat::kRcIdentifierBase, text});
            script.Identifiers.push_back(entry.identifier);
        }
    } catch (const plat::RcFormatError &error) {
        throw ERCFileError(path + QStringLiteral(": ") + whatFailed(error));
    }
    script.Result.EntryCount = static_cast<int32_t>(script.Updates.size());
    return script;
}

// Writes the entries of a read script; must run inside the caller's transaction. A failing
// entry raises ERCFileError naming the file and the entry.
void storeScript(Connection &connection, TstReadScript &script)
{
    // One statement prepared once and run per entry, each finding its row through the unique
    // index on (Language, IDNo): the cost grows with the entries, not with the table.
    const uint64_t statementsBefore = connection.statementCount();
    try {
        script.Result.RowsChanged = static_cast<int32_t>(connection.execBatch(
            // A row that already holds the text is left alone, so the count says what changed.
            QStringLiteral("UPDATE %1 SET \"String\" = ? WHERE \"Language\" = ? AND \"IDNo\" = ? AND \"String\" IS DISTINCT FROM ?")
                .arg(quoteIdentifier(script.Table)),
            script.Updates));
    } catch (const plat::db::DbError &error) {
        // Every run counts one statement before it executes, so the count tells which entry failed.
        const uint64_t failed = connection.statementCount() - statementsBefore - 1;
        throw ERCFileError(script.Result.FileName + QStringLiteral(": entry ")
                           + (failed < script.Identifiers.size() ? QString::number(script.Identifiers.at(failed))
                                                                 : QStringLiteral("?"))
                           + QStringLiteral(": ") + error.message());
    }
}

// Stores every script in one transaction: all of them, or (on any failure) none.
void storeScripts(Connection &connection, std::vector<TstReadScript> &scripts)
{
    try {
        connection.beginTransaction();
    } catch (const plat::db::DbError &error) {
        QStringList names;
        for (const TstReadScript &script : scripts)
            names << script.Result.FileName;
        throw ERCFileError(QStringLiteral("Cannot load %1: %2.").arg(names.join(QStringLiteral(", ")), error.message())
                           + nothingStored);
    }
    try {
        for (TstReadScript &script : scripts)
            storeScript(connection, script);
        connection.commit();
    } catch (const ERCFileError &error) {
        connection.rollback();
        throw ERCFileError(error.Message() + QLatin1Char('.') + nothingStored);
    } catch (...) {
        connection.rollback();
        throw;
    }
}

} // namespace

TstRCFileLoaded LoadFromRC(Connection &connection, const QString &table, const QString &language, const QString &path)
{
    std::vector<TstReadScript> scripts;
    try {
        scripts.push_back(readScript(table, language, path));
    } catch (const ERCFileError &error) {
        throw ERCFileError(error.Message() + QLatin1Char('.') + nothingStored);
    }
    storeScripts(connection, scripts);
    return scripts.front().Result;
}

std::vector<TstRCFileLoaded> LoadRCFiles(Connection &connection, const QString &language, const QString &folder)
{
    std::vector<TstRCFileLoaded> loaded;
    std::vector<TstReadScript> scripts;
    QStringList absent;
    for (const char *table : plat::db::fvlang::stringSetTables) {
        const QString name = QString::fromLatin1(table);
        const QString path = inFolder(folder, stRCFileName(name));
        if (!QFileInfo::exists(path)) {
            absent << stRCFileName(name);
            continue;
        }
        try {
            scripts.push_back(readScript(name, language, path));
        } catch (const ERCFileError &error) {
            throw ERCFileError(error.Message() + QLatin1Char('.') + nothingStored);
        }
    }
    if (scripts.empty())
        throw ERCFileError(QStringLiteral("No resource script to load in %1: %2 are all missing.")
                               .arg(QDir::toNativeSeparators(folder.isEmpty() ? QDir::currentPath() : folder),
                                    absent.join(QStringLiteral(", "))));
    storeScripts(connection, scripts);
    // The report lists every set in order, the skipped ones included.
    auto next = scripts.begin();
    for (const char *table : plat::db::fvlang::stringSetTables) {
        const QString name = QString::fromLatin1(table);
        if (next != scripts.end() && next->Table == name) {
            loaded.push_back(next->Result);
            ++next;
        } else {
            TstRCFileLoaded skipped;
            skipped.FileName = inFolder(folder, stRCFileName(name));
            skipped.Found = false;
            loaded.push_back(skipped);
        }
    }
    return loaded;
}
