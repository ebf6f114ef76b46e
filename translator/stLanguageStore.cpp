/*
 * Checks proposed language names and extensions, reads the catalogue from the IDE string set, and
 * adds or deletes a language in every string-set table. NameProblem and ExtensionProblem each look
 * at one text; AddProblem adds a duplicate test against lists the caller passes. AddNewLanguage
 * fills those lists under a write lock before copying the English rows. It and DeleteLanguage both
 * run inside inTransaction, so a throw undoes every table's change.
 */
#include "translator/stLanguageStore.h"

#include "platform/db/dbConnection.h"
#include "platform/db/fvLangSchema.h"
#include "report/base/ppLanguageTypes.h"

#include <algorithm>
#include <vector>

using plat::db::Connection;
using plat::db::quoteIdentifier;

namespace {

// A blank-only name or extension would give a language the user can neither see nor pick.
bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

// Other_Control takes tabs, line feeds and the other C0 and C1 codes; the Unicode line and
// paragraph separators belong to other categories, so they are named apart.
bool isControl(QChar c)
{
    return c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// isLetterOrNumber accepts letters and digits of any script, so "pt-BR" and "fr_CA" pass while
// ".", "/" and blanks fail.
bool isFileNamePart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'-';
}

} // namespace

// The checks run in order and only the first failure is answered, so " " is reported as empty, not
// as beginning with a blank.
std::optional<QString> TstLanguageStore::NameProblem(const QString &name)
{
    if (isBlank(name))
        return QStringLiteral("Language Name: cannot be empty.");
    // "Trailing " and "trailing" would look the same in every list, yet be two languages, and
    // the saved state would reopen the wrong one.
    if (name.front().isSpace() || name.back().isSpace())
        return QStringLiteral("Language Name: cannot begin or end with a blank.");
    if (std::any_of(name.begin(), name.end(), isControl))
        return QStringLiteral("Language Name: cannot hold line breaks, tabs or other control characters.");
    // size() counts UTF-16 units, so a character outside the Basic Multilingual Plane counts as
    // two against the limit.
    if (name.size() > plat::db::fvlang::languageLength)
        return QStringLiteral("Language Name: cannot be longer than %1 characters.").arg(plat::db::fvlang::languageLength);
    return std::nullopt;
}

std::optional<QString> TstLanguageStore::AddProblem(const QString &name, const QString &extension,
                                                    const QStringList &languages, const QStringList &extensions)
{
    if (std::optional<QString> problem = NameProblem(name))
        return problem;
    if (std::optional<QString> problem = ExtensionProblem(extension))
        return problem;
    // The duplicate tests are only as current as the lists given, which AddNewLanguage reads again
    // under its lock; "french" is refused when "French" is listed.
    if (languages.contains(name, Qt::CaseInsensitive))
        return QStringLiteral("Language Name: ") + name + QStringLiteral(" already exists.");
    if (extensions.contains(extension, Qt::CaseInsensitive))
        return QStringLiteral("Language Extension: ") + extension + QStringLiteral(" already exists.");
    return std::nullopt;
}

std::optional<QString> TstLanguageStore::ExtensionProblem(const QString &extension)
{
    if (isBlank(extension))
        return QStringLiteral("Language Extension: cannot be empty.");
    // The extension ends the names of the translation modules (fvPrint.<extension>): a path
    // part such as "../x" would put them elsewhere.
    if (!std::all_of(extension.begin(), extension.end(), isFileNamePart))
        return QStringLiteral("Language Extension: may hold only letters, digits, \"_\" and \"-\".");
    if (extension.size() > plat::db::fvlang::extensionLength)
        return QStringLiteral("Language Extension: cannot be longer than %1 characters.")
            .arg(plat::db::fvlang::extensionLength);
    return std::nullopt;
}

TstLanguageStore::TstLanguageStore(Connection &connection) : FConnection(connection) {}

template <typename Work>
auto TstLanguageStore::inTransaction(Work work)
{
    FConnection.beginTransaction();
    try {
        auto result = work();
        // The result is returned only after the commit succeeds; a commit that throws is rolled
        // back below like any other failure.
        FConnection.commit();
        return result;
    } catch (...) {
        FConnection.rollback();
        throw;
    }
}

void TstLanguageStore::UpdateLanguageList(QStringList &languageList, QStringList &extensionList) const
{
    const plat::db::StatementResult result =
        FConnection.select(QStringLiteral("SELECT DISTINCT \"Language\", \"Extension\" FROM \"fvIDE\""));
    // Sorted here rather than in the statement: a server's case-insensitive collation orders
    // accents and punctuation its own way, and a DISTINCT without order comes in any order.
    struct Entry {
        std::vector<char32_t> key; // the name with ASCII capitals lowered, by code point
        QString language;
        QString extension;
    };
    std::vector<Entry> entries;
    entries.reserve(result.rows.size());
    for (const plat::db::ResultRow &row : result.rows) {
        Entry entry{{}, row.at(0).toString(), row.at(1).toString()};
        for (const char32_t c : entry.language.toUcs4())
            entry.key.push_back(c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c);
        entries.push_back(std::move(entry));
    }
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        // Names that differ only in ASCII case share a key, and their extensions then decide the
        // order.
        if (a.key != b.key)
            return a.key < b.key;
        const QList<uint> ea = a.extension.toUcs4(), eb = b.extension.toUcs4();
        return std::lexicographical_compare(ea.begin(), ea.end(), eb.begin(), eb.end());
    });
    // The lists are cleared only after the query has returned, so a select that throws leaves the
    // caller's lists untouched.
    languageList.clear();
    extensionList.clear();
    for (const Entry &entry : entries) {
        languageList.append(entry.language);
        extensionList.append(entry.extension);
    }
}

QString TstLanguageStore::GetLanguageExtForName(const QString &name) const
{
    const plat::db::StatementResult result = FConnection.select(
        QStringLiteral("SELECT \"Extension\" FROM \"fvIDE\" WHERE \"Language\" = ? LIMIT 1"), {name});
    return result.rows.empty() ? QString() : result.rows.front().at(0).toString();
}

std::optional<QString> TstLanguageStore::FindLanguage(const QString &name) const
{
    const plat::db::StatementResult result =
        FConnection.select(QStringLiteral("SELECT \"Language\" FROM \"fvIDE\" WHERE \"Language\" = ? LIMIT 1"), {name});
    if (result.rows.empty())
        return std::nullopt;
    return result.rows.front().at(0).toString();
}

QString TstLanguageStore::DisplayName(const QString &name)
{
    // Walks every built-in type from lgDefault to lgCustom; the match is case-sensitive, so
    // "lgfrench" is shown as it is.
    for (int i = lgDefault; i <= lgCustom; ++i) {
        const auto language = static_cast<TppLanguageType>(i);
        if (name == ppLanguageTypeName(language))
            return ppLanguageDisplayName(language);
    }
    return name;
}

const QStringList &TstLanguageStore::GetDefaultLanguageList()
{
    // Built once on the first call and kept for the program's life, so the returned reference
    // stays valid.
    static const QStringList names = ppLanguageTypeNames();
    return names;
}

void TstLanguageStore::CreateCustomLanguageList(const QStringList &languageList, QStringList &list)
{
    const QStringList &defaults = GetDefaultLanguageList();
    for (const QString &name : languageList) {
        if (!defaults.contains(name, Qt::CaseInsensitive))
            list.append(name);
    }
}

int64_t TstLanguageStore::AddNewLanguage(const QString &name, const QString &extension)
{
    return inTransaction([&] {
        // The catalogue's table is locked for writing before it is read, so another program
        // adding a language at the same moment waits for this one and then finds its name and
        // extension taken, as it would have one after the other.
        FConnection.lockForWriting(QStringLiteral("fvIDE"));
        QStringList languages;
        QStringList extensions;
        // Read after the lock is held, so the duplicate check sees every language committed before
        // this one.
        UpdateLanguageList(languages, extensions);
        if (const std::optional<QString> problem = AddProblem(name, extension, languages, extensions))
            throw ELanguageError(*problem);

        int64_t added = 0;
        // Each table gets an INSERT ... SELECT that copies its English rows, binding the new name,
        // Translated false, the new extension and the English name; table names cannot be bound,
        // so they are quoted instead. With 100 English rows in each of two tables, the answer is
        // 200.
        for (const char *table : plat::db::fvlang::stringSetTables) {
            const QString quoted = quoteIdentifier(QString::fromLatin1(table));
            added += FConnection.exec(
                QStringLiteral("INSERT INTO %1 (\"Language\", \"IDNo\", \"String\", \"Translated\", \"Extension\") "
                               "SELECT ?, \"IDNo\", \"String\", ?, ? FROM %1 WHERE \"Language\" = ? ORDER BY \"IDNo\"")
                    .arg(quoted),
                {name, false, extension, QString::fromLatin1(EnglishLanguage)});
        }
        return added;
    });
}

int64_t TstLanguageStore::DeleteLanguage(const QString &name)
{
    return inTransaction([&] {
        int64_t deleted = 0;
        // Every row of the name goes, whatever its extension, and the row counts of all tables are
        // summed into the answer.
        for (const char *table : plat::db::fvlang::stringSetTables)
            deleted += FConnection.exec(QStringLiteral("DELETE FROM %1 WHERE \"Language\" = ?")
                                            .arg(quoteIdentifier(QString::fromLatin1(table))),
                                        {name});
        return deleted;
    });
}
