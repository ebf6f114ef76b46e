/*
 * Reads every translated string of one language from all the string sets, each joined with the
 * English row of the same IDNo, and reports two kinds of finding about them. Strings are grouped
 * by English text, and each string of the asked set whose English has a differently worded
 * translation elsewhere gets an "inconsistent" finding that names the others. When the memory
 * exists, each such string is then looked up among the memory units that carry no string set. If
 * none of those units gives its translation, it gets a "memory match" finding. Findings are sorted
 * by set and IDNo at the end.
 */
#include "translator/stMemoryChecks.h"

#include "translator/stMemory.h"

#include "platform/db/dbConnection.h"

#include <QStringList>

#include <algorithm>
#include <map>

namespace {

struct Translated {
    TppStringSetType set;
    int32_t id;
    QString english;
    QString translation;
};

// The text as read, the accelerator marks left out.
QString plain(const QString &text)
{
    QString out = text;
    // A doubled "&" is a literal ampersand. It is parked as \x01 while the single marks are
    // removed, then put back as one "&", so "Save &&&As" becomes "Save &As".
    out.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    out.remove(u'&');
    out.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return out;
}

QString quoted(const QString &text)
{
    return u'"' + text + u'"';
}

} // namespace

std::vector<TstMemoryFinding> CheckConsistency(plat::db::Connection &connection, const QString &language,
                                               std::optional<TppStringSetType> stringSet)
{
    std::vector<Translated> strings;
    // Every set is read even when only one is asked for, since a string is compared with the
    // translations of its English in all sets.
    for (int i = 0; i < ppStringSetCount; ++i) {
        const auto set = static_cast<TppStringSetType>(i);
        const QString table = plat::db::quoteIdentifier(ppStringSetTable(set));
        const plat::db::StatementResult rows = connection.select(
            QStringLiteral("SELECT t.\"IDNo\", e.\"String\", t.\"String\", t.\"Translated\" FROM %1 t JOIN %1 e "
                           "ON e.\"Language\" = 'lgEnglish' AND e.\"IDNo\" = t.\"IDNo\" WHERE t.\"Language\" = ? ORDER BY t.\"IDNo\"")
                .arg(table),
            {language});
        for (const plat::db::ResultRow &row : rows.rows) {
            const QString english = row.at(1).toString();
            const QString translation = row.at(2).toString();
            // Untranslated rows are left out: either text is empty, or the translation equals the
            // English and is not marked translated.
            if (english.isEmpty() || translation.isEmpty() || (translation == english && row.at(3).toInt() == 0))
                continue;
            strings.push_back({set, static_cast<int32_t>(row.at(0).toInt()), english, translation});
        }
    }

    std::vector<TstMemoryFinding> findings;
    // The pointers are taken only after `strings` is complete, so no later push_back can move what
    // they point to.
    std::map<QString, std::vector<const Translated *>> byEnglish;
    for (const Translated &s : strings)
        byEnglish[s.english].push_back(&s);
    for (const Translated &s : strings) {
        if (stringSet && *stringSet != s.set)
            continue;
        // Each other translation once, with the strings that have it.
        QStringList translations;
        std::map<QString, QStringList> where;
        for (const Translated *other : byEnglish[s.english]) {
            // Translations that are equal up to accelerator marks count as the same, which also
            // skips the string itself.
            if (plain(other->translation) == plain(s.translation))
                continue;
            // The list keeps each differing translation once, in the order first met, while
            // `where` collects every set and IDNo that gives it.
            if (!where.count(other->translation))
                translations << other->translation;
            where[other->translation] << QStringLiteral("%1 %2").arg(ppStringSetName(other->set)).arg(other->id);
        }
        QStringList others;
        for (const QString &translation : translations)
            others << QStringLiteral("%1 in %2").arg(quoted(translation), where[translation].join(QStringLiteral(", ")));
        if (!others.isEmpty())
            findings.push_back({s.set, s.id, s.english, s.translation, QStringLiteral("inconsistent"),
                                QStringLiteral("also translated ") + others.join(QStringLiteral(", "))});
    }

    if (TstTranslationMemory::Exists(connection)) {
        for (const Translated &s : strings) {
            if (stringSet && *stringSet != s.set)
                continue;
            const plat::db::StatementResult units = connection.select(
                QStringLiteral("SELECT u.\"Target\", u.\"Origin\" FROM \"fvMemoryUnit\" u JOIN \"fvMemoryText\" x "
                               "ON x.\"TextID\" = u.\"TextID\" WHERE x.\"Source\" = ? AND u.\"Language\" = ? "
                               "AND u.\"StringSet\" IS NULL ORDER BY u.\"UnitID\""),
                {s.english, language});
            // An English text the memory holds no unit for gives no finding.
            if (units.rows.empty())
                continue;
            QStringList offered;
            QStringList seen;
            bool followed = false;
            for (const plat::db::ResultRow &row : units.rows) {
                const QString target = row.at(0).toString();
                // Every unit is checked for a match, while at most three distinct targets are
                // quoted in the reason.
                followed = followed || plain(target) == plain(s.translation);
                if (offered.size() < 3 && !seen.contains(target)) {
                    seen << target;
                    offered << QStringLiteral("%1 (%2)").arg(quoted(target), row.at(1).toString());
                }
            }
            if (!followed)
                findings.push_back({s.set, s.id, s.english, s.translation, QStringLiteral("memory match"),
                                    QStringLiteral("the memory translates it ") + offered.join(QStringLiteral(", "))});
        }
    }
    // The sort is stable, so a string with both findings keeps its inconsistent one first, since
    // all of those were pushed before any memory match.
    std::stable_sort(findings.begin(), findings.end(), [](const TstMemoryFinding &a, const TstMemoryFinding &b) {
        return a.StringSet != b.StringSet ? a.StringSet < b.StringSet : a.IDNo < b.IDNo;
    });
    return findings;
}
