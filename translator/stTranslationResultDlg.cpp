/*
 * Builds the import report window from a TstImportResult. Summary puts the counts of changes,
 * refusals and conflicts into one sentence. The constructor lists every issue and change as a
 * read-only table row below that sentence. The window can only be closed and changes nothing.
 */
#include "translator/stTranslationResultDlg.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// A text in one cell: line breaks and tabs shown as escapes, so each row stays one line.
QString cellText(QString text)
{
    text.replace(u'\r', QStringLiteral("\\r"));
    text.replace(u'\n', QStringLiteral("\\n"));
    text.replace(u'\t', QStringLiteral("\\t"));
    return text;
}

QString plural(size_t count, const char *one, const char *many)
{
    // For example, (1, "conflict", "conflicts") gives "1 conflict", while 0 and 2 take the second
    // form, as in "0 strings changed".
    return QString::number(count) + u' ' + QString::fromLatin1(count == 1 ? one : many);
}

} // namespace

QString TstTranslationResultDialog::Summary(const TstImportResult &result, const QString &language)
{
    QStringList parts;
    // The changed and unchanged counts always show, even at zero; refusals and conflicts show only
    // when there are any. For example, 2 changed, 5 unchanged, stored, for "lgGerman" gives
    // "lgGerman: 2 strings changed, 5 unchanged."
    parts << plural(result.Changed.size(), "string changed", "strings changed")
          << QStringLiteral("%1 unchanged").arg(result.Unchanged);
    if (!result.Refused.empty())
        parts << plural(result.Refused.size(), "refused", "refused");
    if (!result.Conflicts.empty())
        parts << plural(result.Conflicts.size(), "conflict", "conflicts");
    QString summary = language + QStringLiteral(": ") + parts.join(QStringLiteral(", ")) + u'.';
    // When Stored is false, the advice about refusals wins even if there are conflicts; the
    // conflict note appears only after a store.
    if (!result.Stored)
        summary += QStringLiteral(" Nothing was stored: correct the refused entries or import them in part.");
    else if (!result.Conflicts.empty())
        summary += QStringLiteral(" Strings changed in the database since the export were kept as they are.");
    return summary;
}

TstTranslationResultDialog::TstTranslationResultDialog(const TstImportResult &result, const QString &language, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Import Translation"));
    auto *layout = new QVBoxLayout(this);
    lblSummary = new QLabel(Summary(result, language), this);
    lblSummary->setWordWrap(true);
    layout->addWidget(lblSummary);

    // Four columns, matching the four cells that the add lambda fills in each row.
    grdResult = new QTableWidget(0, 4, this);
    grdResult->setHorizontalHeaderLabels({QStringLiteral("What"), QStringLiteral("String"), QStringLiteral("Before / why"),
                                          QStringLiteral("After")});
    grdResult->verticalHeader()->hide();
    grdResult->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdResult->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Appends one row at the end. Only the before and after texts pass through cellText; the what
    // and where cells are shown as given. The grid takes ownership of each new item.
    const auto add = [&](const QString &what, const QString &where, const QString &before, const QString &after) {
        const int row = grdResult->rowCount();
        grdResult->insertRow(row);
        const QStringList cells{what, where, cellText(before), cellText(after)};
        for (int column = 0; column < cells.size(); ++column)
            grdResult->setItem(row, column, new QTableWidgetItem(cells.at(column)));
    };
    // What needs the user first: refusals, then conflicts, then what changed.
    for (const TstImportIssue &issue : result.Refused)
        add(QStringLiteral("Refused"), issue.Where, issue.Reason, {});
    for (const TstImportIssue &issue : result.Conflicts)
        add(QStringLiteral("Conflict"), issue.Where, issue.Reason, {});
    // When nothing was stored, the changes are still listed as what the import would have done,
    // but labelled "Not stored".
    const QString stateWord = result.Stored ? QStringLiteral("Changed") : QStringLiteral("Not stored");
    for (const TstImportChange &change : result.Changed)
        add(stateWord, change.Key, change.OldText + (change.OldTranslated ? QStringLiteral(" [marked]") : QString()),
            change.NewText + (change.NewTranslated ? QStringLiteral(" [marked]") : QString()));
    // Columns are fitted to the rows just added; the last column then takes the width that
    // remains.
    grdResult->resizeColumnsToContents();
    grdResult->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(grdResult);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role, so the dialog always ends as Rejected and gives its caller no
    // result.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(900, 500);
}
