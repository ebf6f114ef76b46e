/*
 * Builds a read-only table with one row per language, in the order given, one column per string
 * set and a last column that sums them, each cell written by CellText. The row of the current
 * language is bold, and the window is sized to the table but capped at 1000 by 600.
 */
#include "translator/stProgressDlg.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

TstProgressDialog::TstProgressDialog(const std::vector<TstLanguageProgress> &progress, const QString &currentLanguage,
                                     const std::function<QString(const QString &)> &displayName, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Progress"));
    auto *layout = new QVBoxLayout(this);
    // The columns are the language name, one per string set, and the "All sets" total.
    grdProgress = new QTableWidget(static_cast<int>(progress.size()), ppStringSetCount + 2, this);
    QStringList titles{QStringLiteral("Language")};
    for (int i = 0; i < ppStringSetCount; ++i)
        titles << ppStringSetName(static_cast<TppStringSetType>(i));
    titles << QStringLiteral("All sets");
    grdProgress->setHorizontalHeaderLabels(titles);
    grdProgress->verticalHeader()->hide();
    grdProgress->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdProgress->setSelectionBehavior(QAbstractItemView::SelectRows);

    for (size_t row = 0; row < progress.size(); ++row) {
        const TstLanguageProgress &language = progress[row];
        // Compared without letter case, so the current language is bolded whatever the spelling
        // stored in the database.
        const bool current = language.Language.compare(currentLanguage, Qt::CaseInsensitive) == 0;
        TstProgressCounts all;
        // Items are gathered first so the bold font can be applied to all of them in one loop;
        // setItem then hands each item to the table.
        std::vector<QTableWidgetItem *> items{new QTableWidgetItem(displayName(language.Language))};
        // Sets is iterated in set order, which matches the column titles built above.
        for (const TstProgressCounts &set : language.Sets) {
            items.push_back(new QTableWidgetItem(CellText(set)));
            all.Total += set.Total;
            all.Marked += set.Marked;
            all.Empty += set.Empty;
        }
        items.push_back(new QTableWidgetItem(CellText(all)));
        for (size_t column = 0; column < items.size(); ++column) {
            if (current) {
                QFont bold = items[column]->font();
                bold.setBold(true);
                items[column]->setFont(bold);
            }
            grdProgress->setItem(static_cast<int>(row), static_cast<int>(column), items[column]);
        }
    }
    grdProgress->resizeColumnsToContents();
    layout->addWidget(grdProgress);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button emits rejected, so the dialog ends through reject.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Wide enough for the whole table, as far as the screen allows.
    int width = grdProgress->verticalHeader()->width() + 4;
    for (int column = 0; column < grdProgress->columnCount(); ++column)
        width += grdProgress->columnWidth(column);
    // Height is 120 plus the rows at the first row's height: for example, 5 rows of 30 pixels give
    // 270.
    resize(std::min(width + 40, 1000), std::min(120 + grdProgress->rowCount() * grdProgress->rowHeight(0), 600));
}

QString TstProgressDialog::CellText(const TstProgressCounts &counts)
{
    // The All sets column uses the same text, built from the summed counts.
    QString text = QStringLiteral("%1/%2 marked").arg(counts.Marked).arg(counts.Total);
    if (counts.Empty > 0)
        text += QStringLiteral(", %1 empty").arg(counts.Empty);
    return text;
}
