/*
 * Keeps the English texts of the current string set in a hash keyed by IDNo, but only while the
 * column is shown: SetShown reads or drops them, and Refresh and TextEdited read them again only
 * while shown.
 */
#include "translator/controllers/stEnglishColumnController.h"

TstEnglishColumnController::TstEnglishColumnController(TstSession &session, TstSelectionController &selection)
    : FSession(session), FSelection(selection)
{
}

void TstEnglishColumnController::SetShown(bool value)
{
    FShown = value;
    if (value)
        load();
    else
        FTexts.clear();
}

void TstEnglishColumnController::Refresh()
{
    if (FShown)
        load();
}

void TstEnglishColumnController::TextEdited(const QString &language)
{
    // Only an edit to English changes this column, and the language name is compared ignoring
    // letter case.
    if (language.compare(QStringLiteral("lgEnglish"), Qt::CaseInsensitive) == 0)
        Refresh();
}

void TstEnglishColumnController::load()
{
    FTexts.clear();
    // A closed connection leaves the hash empty, so Text answers empty for every number.
    if (!FSession.ADOConnection1->isOpen())
        return;
    const plat::db::StatementResult rows = FSession.ADOConnection1->select(
        QStringLiteral("SELECT \"IDNo\", \"String\" FROM %1 WHERE \"Language\" = ?")
            .arg(plat::db::quoteIdentifier(ppStringSetTable(FSelection.StringSet()))),
        {QStringLiteral("lgEnglish")});
    FTexts.reserve(static_cast<qsizetype>(rows.rows.size()));
    for (const plat::db::ResultRow &row : rows.rows)
        FTexts.insert(row.at(0).toInt(), row.at(1).toString());
}
