/*
 * Builds one SELECT that narrows the view's rows by the typed text and returns their IDNo values
 * in the grid's order. The view's filter expression comes first in the WHERE clause, so its bound
 * values lead the parameter list and the search values follow in placeholder order.
 */
#include "translator/stStringFind.h"

#include "platform/db/dbConnection.h"
#include "platform/db/dbSearch.h"

QList<int32_t> FindStrings(plat::db::Connection &connection, TppStringSetType stringSet, const plat::db::Filter &rows,
                           TstStringOrder order, const QString &text)
{
    QList<int32_t> hits;
    if (text.isEmpty())
        return hits;
    const QString table = plat::db::quoteIdentifier(ppStringSetTable(stringSet));
    const QString fold = QString::fromLatin1(plat::db::searchFoldFunction);
    bool isNumber = false;
    // A typed "12" also matches the row whose IDNo is 12. Text that is no number binds NULL, and
    // "IDNo" = NULL is never true in SQL.
    const int number = text.trimmed().toInt(&isNumber);
    const QString needle = plat::db::foldForSearch(text);

    QString sql = QStringLiteral("SELECT \"IDNo\" FROM %1 WHERE ").arg(table);
    QVariantList params;
    if (!rows.isEmpty()) {
        sql += QLatin1Char('(') + rows.expression + QStringLiteral(") AND ");
        params = rows.values;
    }
    // The correlated subquery fetches the English row with the same IDNo, so a translation also
    // matches on its English text.
    sql += QStringLiteral("(instr(%2(\"String\"), ?) > 0 OR instr(%2((SELECT e.\"String\" FROM %1 AS e WHERE "
                          "e.\"Language\" = ? AND e.\"IDNo\" = %1.\"IDNo\")), ?) > 0 OR \"IDNo\" = ?)")
               .arg(table, fold);
    params << needle << QStringLiteral("lgEnglish") << needle << (isNumber ? QVariant(number) : QVariant());
    // The view's own order, so that the hits come in the order the grid shows them.
    sql += order == soIDNo ? QStringLiteral(" ORDER BY \"IDNo\", rowid")
                           : QStringLiteral(" ORDER BY \"String\" COLLATE %1, rowid")
                                 .arg(QLatin1String(plat::db::Connection::caseInsensitiveCollation));
    const plat::db::StatementResult result = connection.select(sql, params);
    hits.reserve(static_cast<qsizetype>(result.rows.size()));
    for (const plat::db::ResultRow &row : result.rows)
        hits << static_cast<int32_t>(row.front().toInt());
    return hits;
}
