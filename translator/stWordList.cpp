/*
 * Reads and writes a language's dictionary name and its accepted words in two schema tables,
 * through the connection passed in. A read treats a missing table as empty. Each change first
 * creates the tables with createSpellingTables. The replacing changes run their delete and insert
 * in one transaction, which is rolled back and rethrown on any exception. WordProblem is the
 * single word check, and the dialog uses it too.
 */
#include "translator/stWordList.h"

#include "platform/db/dbConnection.h"
#include "platform/db/fvLangSchema.h"
#include "report/base/ppTypes.h"

#include <algorithm>
#include <set>

using plat::db::quoteIdentifier;
namespace fvlang = plat::db::fvlang;

namespace {

QString dictionaries()
{
    // Table names are quoted so the SQL names them exactly as the schema spells them.
    return quoteIdentifier(QString::fromLatin1(fvlang::dictionaryTable));
}

QString words()
{
    return quoteIdentifier(QString::fromLatin1(fvlang::wordListTable));
}

} // namespace

TstWordList::TstWordList(plat::db::Connection &connection) : FConnection(connection) {}

std::optional<QString> TstWordList::WordProblem(const QString &word)
{
    // The checks run in order: blank, then any white space, then length. "  " fails the first
    // check and "two words" fails the second.
    if (word.trimmed().isEmpty())
        return QStringLiteral("A word cannot be empty.");
    if (std::any_of(word.begin(), word.end(), [](QChar c) { return c.isSpace(); }))
        return QStringLiteral("\"%1\" is more than one word: a word holds no blanks.").arg(word);
    if (word.size() > fvlang::wordLength)
        return QStringLiteral("\"%1...\" is longer than %2 characters.").arg(word.left(20)).arg(fvlang::wordLength);
    return std::nullopt;
}

std::optional<QString> TstWordList::Dictionary(const QString &language) const
{
    // A database made before the table existed answers none here instead of raising an SQL error.
    if (!FConnection.hasTable(QString::fromLatin1(fvlang::dictionaryTable)))
        return std::nullopt;
    const plat::db::StatementResult result = FConnection.select(
        QStringLiteral("SELECT \"Dictionary\" FROM %1 WHERE \"Language\" = ?").arg(dictionaries()), {language});
    // A row holding an empty name counts as naming none, the same as having no row.
    if (result.rows.empty() || result.rows.front().at(0).toString().isEmpty())
        return std::nullopt;
    return result.rows.front().at(0).toString();
}

void TstWordList::SetDictionary(const QString &language, const QString &dictionary)
{
    // The tables are created before the transaction begins, so the DELETE below always finds its
    // table.
    fvlang::createSpellingTables(FConnection);
    FConnection.beginTransaction();
    try {
        FConnection.exec(QStringLiteral("DELETE FROM %1 WHERE \"Language\" = ?").arg(dictionaries()), {language});
        // An empty name leaves no row at all, which Dictionary then reads as none.
        if (!dictionary.isEmpty())
            FConnection.exec(QStringLiteral("INSERT INTO %1 (\"Language\", \"Dictionary\") VALUES (?, ?)").arg(dictionaries()),
                             {language, dictionary});
        FConnection.commit();
    } catch (...) {
        FConnection.rollback();
        throw;
    }
}

std::vector<TstListedWord> TstWordList::Words(const QString &language) const
{
    std::vector<TstListedWord> list;
    if (!FConnection.hasTable(QString::fromLatin1(fvlang::wordListTable)))
        return list;
    const plat::db::StatementResult result = FConnection.select(
        QStringLiteral("SELECT \"Word\", \"Comment\" FROM %1 WHERE \"Language\" = ?").arg(words()), {language});
    // One entry per row, with Word and Comment taken from the two selected columns in that order.
    list.reserve(result.rows.size());
    for (const plat::db::ResultRow &row : result.rows)
        list.push_back({row.at(0).toString(), row.at(1).toString()});
    // Ordered here: a server's collation would order accents and letter case its own way.
    std::sort(list.begin(), list.end(), [](const TstListedWord &a, const TstListedWord &b) { return a.Word < b.Word; });
    return list;
}

void TstWordList::AddWord(const QString &language, const QString &word, const QString &comment)
{
    // The word is checked before any database work, so a refused word does not even create the
    // tables.
    if (const std::optional<QString> problem = WordProblem(word))
        throw EFolvaneError(*problem);
    fvlang::createSpellingTables(FConnection);
    // Two translators adding the same word at once both succeed: the second finds it listed.
    FConnection.exec(QStringLiteral("INSERT INTO %1 (\"Language\", \"Word\", \"Comment\") SELECT ?, ?, ? "
                                    "WHERE NOT EXISTS (SELECT 1 FROM %1 WHERE \"Language\" = ? AND \"Word\" = ?)")
                         .arg(words()),
                     {language, word, comment, language, word});
}

void TstWordList::SetWords(const QString &language, const std::vector<TstListedWord> &list)
{
    // The whole list is checked before the database is touched, so a refusal leaves the stored
    // list as it was. Duplicates compare exactly, with letter case, so "Word" and "word" are two
    // entries.
    std::set<QString> seen;
    for (const TstListedWord &entry : list) {
        if (const std::optional<QString> problem = WordProblem(entry.Word))
            throw EFolvaneError(*problem);
        if (!seen.insert(entry.Word).second)
            throw EFolvaneError(QStringLiteral("\"%1\" is listed twice.").arg(entry.Word));
    }
    fvlang::createSpellingTables(FConnection);
    FConnection.beginTransaction();
    try {
        FConnection.exec(QStringLiteral("DELETE FROM %1 WHERE \"Language\" = ?").arg(words()), {language});
        std::vector<fvlang::WordRow> rows;
        rows.reserve(list.size());
        for (const TstListedWord &entry : list)
            rows.push_back({language, entry.Word, entry.Comment});
        // An empty list only deletes, which clears every word of the language.
        if (!rows.empty())
            fvlang::insertWordRows(FConnection, rows);
        FConnection.commit();
    } catch (...) {
        // Rolling back before rethrowing leaves the old list in place, and the caller sees the
        // original error.
        FConnection.rollback();
        throw;
    }
}
