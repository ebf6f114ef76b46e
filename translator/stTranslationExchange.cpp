/*
 * Moves one language's strings between the database and translation-file structures. Export reads
 * each row of a set joined to its English row. It turns the Translated flag and a comparison of
 * the text with the English into a unit state. Import works in three phases: every file is read
 * and checked for its language, then keys given more than once are collected across all files.
 * Finally, inside one transaction, each unit is checked against rows that are read per table on
 * first use and locked for writing. Accepted changes are gathered per table and written through
 * execBatch once per table, only after every unit has been checked.
 */
#include "translator/stTranslationExchange.h"

#include "translator/stLanguageStore.h"
#include "translator/stPoFile.h"
#include "translator/stXliffFile.h"

#include "platform/db/dbConnection.h"
#include "platform/db/fvLangSchema.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <map>

using plat::db::Connection;
using plat::db::quoteIdentifier;

namespace {

const QString english = QString::fromLatin1(TstLanguageStore::EnglishLanguage);

// Where a string shows, from the first screenshot place of its IDNo.
QHash<int32_t, QString> screenshotNotes(Connection &connection)
{
    // Rows come ordered by IDNo and bitmap file name, so the note kept for each IDNo is the one
    // whose file name sorts first; later places are ignored. Example: "Shown on the window
    // Main.bmp at 10, 20 (80 x 24 pixels of its screenshot)".
    QHash<int32_t, QString> notes;
    const plat::db::StatementResult rows = connection.select(QStringLiteral(
        "SELECT \"StringIDNo\", \"BitmapFileName\", \"Left\", \"Top\", \"Width\", \"Height\" FROM \"fvScreenShot\" "
        "ORDER BY \"StringIDNo\", \"BitmapFileName\""));
    for (const plat::db::ResultRow &row : rows.rows) {
        const int32_t idNo = row.at(0).toInt();
        if (!notes.contains(idNo))
            notes.insert(idNo, QStringLiteral("Shown on the window %1 at %2, %3 (%4 x %5 pixels of its screenshot)")
                                   .arg(row.at(1).toString())
                                   .arg(row.at(2).toInt())
                                   .arg(row.at(3).toInt())
                                   .arg(row.at(4).toInt())
                                   .arg(row.at(5).toInt()));
    }
    return notes;
}

} // namespace

TstTranslationFile stExportUnits(Connection &connection, const QString &table, const QString &language)
{
    TstTranslationFile file;
    file.Table = table;
    const QString quoted = quoteIdentifier(table);
    const bool templateFile = language.isEmpty();
    const QHash<int32_t, QString> notes = screenshotNotes(connection);
    // The English row says whether the string shows on a screenshot: rows of languages added
    // later leave the flag empty.
    const plat::db::StatementResult rows = templateFile
        ? connection.select(QStringLiteral("SELECT \"IDNo\", \"String\", \"Translated\", \"String\", \"ScreenShot\" FROM %1 "
                                           "WHERE \"Language\" = ? ORDER BY \"IDNo\"")
                                .arg(quoted),
                            {english})
        : connection.select(QStringLiteral("SELECT t.\"IDNo\", t.\"String\", t.\"Translated\", e.\"String\", e.\"ScreenShot\" "
                                           "FROM %1 t LEFT JOIN %1 e ON e.\"Language\" = ? AND e.\"IDNo\" = t.\"IDNo\" "
                                           "WHERE t.\"Language\" = ? ORDER BY t.\"IDNo\"")
                                .arg(quoted),
                            {english, language});
    if (!templateFile) {
        file.Language = language;
        const QString extension = TstLanguageStore(connection).GetLanguageExtForName(language);
        file.LanguageCode = stLanguageCode(language, extension, u'_');
    }
    file.Units.reserve(rows.rows.size());
    for (const plat::db::ResultRow &row : rows.rows) {
        TstTranslationUnit unit;
        unit.Table = table;
        unit.IDNo = row.at(0).toInt();
        const QString text = row.at(1).toString();
        // For a template, column 3 is String again, so the source and the text are both English.
        // For a language, the LEFT JOIN leaves it null when the English row is missing, and the
        // source is then empty.
        unit.Source = row.at(3).toString();
        unit.BaseMark = stTextMark(text);
        if (!templateFile) {
            unit.Target = text;
            // With English "Save": a row "Sichern" marked translated is Translated; "Sichern"
            // unmarked is NeedsReview; "Save" unmarked is Untranslated and goes out with an empty
            // target.
            unit.State = row.at(2).toBool()   ? TstUnitState::Translated
                         : text != unit.Source ? TstUnitState::NeedsReview
                                               : TstUnitState::Untranslated;
            if (unit.State == TstUnitState::Untranslated)
                unit.Target.clear();
        }
        // Only strings whose English row sets the ScreenShot flag get the note.
        if (row.at(4).toBool() && notes.contains(unit.IDNo))
            unit.Notes << notes.value(unit.IDNo);
        file.Units.push_back(std::move(unit));
    }
    return file;
}

std::optional<TstTranslationFormat> stTranslationFormatOf(const QString &path)
{
    // "A.PO" gives Po; "a.po.bak" gives none, since only the last suffix counts.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("po") || suffix == QLatin1String("pot"))
        return TstTranslationFormat::Po;
    if (suffix == QLatin1String("xlf") || suffix == QLatin1String("xliff"))
        return TstTranslationFormat::Xliff;
    return std::nullopt;
}

namespace {

// One row of the language with its English text; HasEnglish tells a missing English row from an
// empty one.
struct StoredRow {
    QString Text;
    bool Translated = false;
    QString English;
    bool HasEnglish = false;
};

// The rows of the language in one set, locked for writing until the transaction ends.
std::map<int32_t, StoredRow> storedRows(Connection &connection, const QString &table, const QString &language)
{
    std::map<int32_t, StoredRow> rows;
    const QString quoted = quoteIdentifier(table);
    // Only the language's own rows take the lock clause, since they are the rows the import
    // updates.
    const plat::db::StatementResult own = connection.select(
        QStringLiteral("SELECT \"IDNo\", \"String\", \"Translated\" FROM %1 WHERE \"Language\" = ?%2")
            .arg(quoted, connection.rowLockClause()),
        {language});
    for (const plat::db::ResultRow &row : own.rows)
        rows[row.at(0).toInt()] = StoredRow{row.at(1).toString(), row.at(2).toBool(), {}, false};
    const plat::db::StatementResult source =
        connection.select(QStringLiteral("SELECT \"IDNo\", \"String\" FROM %1 WHERE \"Language\" = ?").arg(quoted), {english});
    // English rows that have no row of the language are skipped, so the map holds exactly the
    // language's IDNos.
    for (const plat::db::ResultRow &row : source.rows) {
        const auto found = rows.find(row.at(0).toInt());
        if (found != rows.end()) {
            found->second.English = row.at(1).toString();
            found->second.HasEnglish = true;
        }
    }
    return rows;
}

// A text in a message of one line: backslash, line breaks and tabs as escapes.
QString quotedText(QString text)
{
    // Backslashes are doubled first, so the backslashes that the later escapes add are not doubled
    // again; a line feed ends up as backslash followed by n.
    text.replace(u'\\', QStringLiteral("\\\\"));
    text.replace(u'\n', QStringLiteral("\\n"));
    text.replace(u'\r', QStringLiteral("\\r"));
    text.replace(u'\t', QStringLiteral("\\t"));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString whereIn(const TstTranslationFile &file, const TstTranslationUnit &unit)
{
    const QString name = QFileInfo(file.FileName).fileName();
    // Gives "de.po:12" when the unit has a line and "de.po" otherwise; the directory is left out.
    return unit.Line > 0 ? name + QLatin1Char(':') + QString::number(unit.Line) : name;
}

// Why a file cannot be imported into the language (stored name and extension); none when it can.
std::optional<QString> languageProblem(const TstTranslationFile &file, const QString &language, const QString &extension)
{
    // A file that names its language is compared with the stored name, ignoring letter case.
    // Otherwise its language code must match the code built from the stored name and extension.
    if (!file.Language.isEmpty()) {
        if (file.Language.compare(language, Qt::CaseInsensitive) != 0)
            return QStringLiteral("the file is for the language %1, not %2").arg(file.Language, language);
        return std::nullopt;
    }
    if (file.LanguageCode.isEmpty())
        return QStringLiteral("the file does not name its language (a template holds no translations)");
    if (!stSameLanguageCode(file.LanguageCode, stLanguageCode(language, extension, u'_')))
        return QStringLiteral("the file is for the language %1, not %2 (%3)")
            .arg(file.LanguageCode, language, stLanguageCode(language, extension, u'_'));
    return std::nullopt;
}

} // namespace

TstImportResult stImportTranslations(Connection &connection, const QString &language, const QStringList &paths,
                                     std::optional<TstTranslationFormat> format, const TstImportOptions &options,
                                     const std::function<void(int64_t, int64_t)> &progress)
{
    TstImportResult result;
    TstLanguageStore store(connection);
    // FindLanguage yields the stored spelling of the name, which all later queries and comparisons
    // use.
    const std::optional<QString> stored = store.FindLanguage(language);
    if (!stored)
        throw ELanguageError(QStringLiteral("Language ") + language + QStringLiteral(" is not in the string database."));
    const QString extension = store.GetLanguageExtForName(*stored);

    // Every file is read whole before the database is touched.
    std::vector<TstTranslationFile> files;
    for (const QString &path : paths) {
        // A format given by the caller applies to every path; otherwise each path's extension
        // decides.
        const std::optional<TstTranslationFormat> fileFormat = format ? format : stTranslationFormatOf(path);
        if (!fileFormat) {
            result.Refused.push_back({path, QStringLiteral("its extension names no translation file format (.po, .pot, .xlf, .xliff)")});
            continue;
        }
        try {
            std::vector<TstTranslationFile> read;
            if (*fileFormat == TstTranslationFormat::Po)
                read.push_back(stReadPoFile(path));
            else
                read = stReadXliffFile(path);
            // A read can give several files, since the XLIFF reader answers a list; each one is
            // checked for its language on its own.
            for (TstTranslationFile &file : read) {
                if (const std::optional<QString> problem = languageProblem(file, *stored, extension))
                    result.Refused.push_back({path, *problem});
                else
                    files.push_back(std::move(file));
            }
        } catch (const ETranslationFileError &error) {
            result.Refused.push_back({{}, error.Message()});
        }
    }

    int64_t total = 0;
    for (const TstTranslationFile &file : files)
        total += static_cast<int64_t>(file.Units.size());

    // Keys given more than once: each place, so the message can name them all. A unit without a
    // key of ours is refused as unknown, however many there are.
    QHash<QString, QStringList> places;
    for (const TstTranslationFile &file : files)
        for (const TstTranslationUnit &unit : file.Units)
            if (!unit.Table.isEmpty())
                places[stUnitKey(unit.Table, unit.IDNo)] << whereIn(file, unit);

    connection.beginTransaction();
    try {
        // tables caches each set's rows on first use, so every set is read and locked once.
        // updates gathers parameter rows per table for one batch each.
        std::map<QString, std::map<int32_t, StoredRow>> tables;
        std::map<QString, std::vector<QVariantList>> updates;
        int64_t done = 0;
        QSet<QString> refusedTwice;
        for (const TstTranslationFile &file : files) {
            for (const TstTranslationUnit &unit : file.Units) {
                // Reported every thousand units checked, then once more after the loop with done
                // equal to total.
                if (progress && ++done % 1000 == 0)
                    progress(done, total);
                const QString key = unit.Key.isEmpty() ? whereIn(file, unit) : unit.Key;
                const auto refuse = [&](const QString &reason) { result.Refused.push_back({key, reason}); };
                const QStringList given = places.value(stUnitKey(unit.Table, unit.IDNo));
                // For a key given in a.po:3 and b.po:7, both units are skipped. When both carry
                // the same key, the refusal naming both places is recorded once.
                if (!unit.Table.isEmpty() && given.size() > 1) {
                    if (!refusedTwice.contains(key)) {
                        refusedTwice.insert(key);
                        refuse(QStringLiteral("the key is given more than once (%1)").arg(given.join(QStringLiteral(", "))));
                    }
                    continue;
                }
                if (!unit.Problem.isEmpty()) {
                    refuse(unit.Problem);
                    continue;
                }
                if (unit.Table.isEmpty()) {
                    refuse(QStringLiteral("unknown key: it names no string (keys are <table>:<IDNo>, e.g. fvPrint:12)"));
                    continue;
                }
                auto table = tables.find(unit.Table);
                if (table == tables.end())
                    table = tables.emplace(unit.Table, storedRows(connection, unit.Table, *stored)).first;
                const auto row = table->second.find(unit.IDNo);
                if (row == table->second.end()) {
                    refuse(QStringLiteral("unknown key: %1 holds no string %2 of %3").arg(unit.Table).arg(unit.IDNo).arg(*stored));
                    continue;
                }
                const StoredRow &current = row->second;
                // This check comes before the untranslated case, so even an empty unit is refused
                // when its English no longer matches.
                if (!current.HasEnglish || current.English != unit.Source) {
                    refuse(QStringLiteral("the English text changed since the export: the file has %1, the database %2")
                               .arg(quotedText(unit.Source), current.HasEnglish ? quotedText(current.English) : QStringLiteral("none")));
                    continue;
                }
                if (unit.State == TstUnitState::Untranslated) {
                    ++result.Unchanged;
                    continue;
                }
                // Sizes are compared in UTF-16 code units, the unit that QString counts.
                if (unit.Target.size() > plat::db::fvlang::stringLength) {
                    refuse(QStringLiteral("the translation is %1 characters long; a string holds at most %2")
                               .arg(unit.Target.size())
                               .arg(plat::db::fvlang::stringLength));
                    continue;
                }
                const bool translated = unit.State == TstUnitState::Translated;
                if (unit.Target == current.Text && translated == current.Translated) {
                    ++result.Unchanged;
                    continue;
                }
                // The file's text replaces the row's only where the row still holds what the file
                // was made from; without a mark in the file, only the untouched English seed.
                const bool changedSince = unit.Target != current.Text
                    && (unit.BaseMark.isEmpty() ? current.Text != current.English : stTextMark(current.Text) != unit.BaseMark);
                // Example: a row exported as "Sichern" now holds "Speichern", whose mark differs
                // from the file's base mark, so a file target of "Ablegen" is a conflict. A unit
                // that only flips the Translated flag keeps the row's text and is never a
                // conflict.
                if (changedSince && !options.Overwrite) {
                    result.Conflicts.push_back(
                        {key, QStringLiteral("the string changed in the database since the export: it holds %1, the file %2")
                                  .arg(quotedText(current.Text), quotedText(unit.Target))});
                    continue;
                }
                result.Changed.push_back({key, current.Text, unit.Target, current.Translated, translated});
                // The values follow the UPDATE's placeholders: String, Translated, Language, IDNo.
                updates[unit.Table].push_back({unit.Target, translated, *stored, unit.IDNo});
            }
        }
        if (progress)
            progress(total, total);
        // Refused also holds the file-level refusals from before the transaction, so an unreadable
        // file blocks the whole import unless it is partial; conflicts never do. Changed still
        // lists what would have been written.
        if (!result.Refused.empty() && !options.Partial) {
            connection.rollback();
            return result;
        }
        for (const auto &[table, rows] : updates)
            connection.execBatch(QStringLiteral("UPDATE %1 SET \"String\" = ?, \"Translated\" = ? WHERE \"Language\" = ? AND \"IDNo\" = ?")
                                     .arg(quoteIdentifier(table)),
                                 rows);
        connection.commit();
        result.Stored = true;
    } catch (...) {
        // Any failure, including one from the batch updates or the commit, undoes the whole
        // transaction before the exception goes on.
        connection.rollback();
        throw;
    }
    return result;
}
