/*
 * Shows one language's dictionary name and word table for editing, and hands back what OK accepted
 * without touching any database. The caller fills the dialog with SetLanguage, runs it, and after
 * an accept reads Words and DictionaryName. btnOKClick checks each row with
 * TstWordList::WordProblem, so the same words pass here as in the store. Add and Remove change
 * only the table on screen.
 */
#include "translator/stWordListDlg.h"

#include "translator/stSpelling.h"

#include "platform/db/fvLangSchema.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <set>

TstWordListDialog::TstWordListDialog(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Word List"));
    resize(460, 380);

    lblLanguage = new QLabel(this);
    cbxDictionary = new QComboBox(this);
    // A dictionary another machine of the team has may be named here too.
    cbxDictionary->setEditable(true);
    // The empty first item lets the user choose no dictionary; the installed ones follow it.
    cbxDictionary->addItem(QString());
    cbxDictionary->addItems(TstSpellChecker::InstalledDictionaries());
    // Typing is capped at the schema's dictionary length, so a typed name fits the stored column.
    cbxDictionary->lineEdit()->setMaxLength(plat::db::fvlang::dictionaryLength);
    cbxDictionary->lineEdit()->setPlaceholderText(QStringLiteral("(none: not checked)"));

    grdWords = new QTableWidget(0, 2, this);
    grdWords->setHorizontalHeaderLabels({QStringLiteral("Word"), QStringLiteral("Why it is right")});
    grdWords->horizontalHeader()->setStretchLastSection(true);
    grdWords->verticalHeader()->hide();
    grdWords->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdWords->setColumnWidth(0, 150);

    btnAdd = new QPushButton(QStringLiteral("&Add"), this);
    btnRemove = new QPushButton(QStringLiteral("&Remove"), this);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Language:"), lblLanguage);
    form->addRow(QStringLiteral("&Dictionary:"), cbxDictionary);
    auto *editing = new QHBoxLayout;
    editing->addWidget(btnAdd);
    editing->addWidget(btnRemove);
    editing->addStretch();
    editing->addWidget(btnOK);
    editing->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(grdWords);
    layout->addLayout(editing);

    // Add, Remove and OK go through plat::guarded. Cancel goes straight to reject, which leaves
    // FWords and FDictionary empty.
    connect(btnAdd, &QPushButton::clicked, this, plat::guarded([this](bool) { btnAddClick(); }));
    connect(btnRemove, &QPushButton::clicked, this, plat::guarded([this](bool) { btnRemoveClick(); }));
    connect(btnOK, &QPushButton::clicked, this, plat::guarded([this](bool) { btnOKClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TstWordListDialog::SetLanguage(const QString &language, const QString &dictionary,
                                    const std::vector<TstListedWord> &words)
{
    lblLanguage->setText(language);
    // On an editable box, setCurrentText shows the name even when that dictionary is not installed
    // on this machine.
    cbxDictionary->setCurrentText(dictionary);
    // Earlier rows are cleared, so a second call replaces the table instead of adding to it.
    grdWords->setRowCount(0);
    for (const TstListedWord &entry : words) {
        const int row = grdWords->rowCount();
        grdWords->insertRow(row);
        grdWords->setItem(row, 0, new QTableWidgetItem(entry.Word));
        grdWords->setItem(row, 1, new QTableWidgetItem(entry.Comment));
    }
}

void TstWordListDialog::btnAddClick()
{
    const int row = grdWords->rowCount();
    grdWords->insertRow(row);
    // Both cells get items, so editing starts on a real item and the comment cell exists when OK
    // reads it.
    grdWords->setItem(row, 0, new QTableWidgetItem);
    grdWords->setItem(row, 1, new QTableWidgetItem);
    grdWords->setCurrentCell(row, 0);
    grdWords->editItem(grdWords->item(row, 0));
}

void TstWordListDialog::btnRemoveClick()
{
    // Rows are ordered highest first by std::greater, so removing one never shifts the index of a
    // row still to be removed. Selected rows 1 and 3 go as 3, then 1.
    std::set<int, std::greater<>> rows;
    for (const QModelIndex &index : grdWords->selectionModel()->selectedRows())
        rows.insert(index.row());
    // When no whole row is selected, the current row is removed, if there is one.
    if (rows.empty() && grdWords->currentRow() >= 0)
        rows.insert(grdWords->currentRow());
    for (int row : rows)
        grdWords->removeRow(row);
}

void TstWordListDialog::btnOKClick()
{
    std::vector<TstListedWord> words;
    std::set<QString> seen;
    const auto text = [this](int row, int column) {
        const QTableWidgetItem *item = grdWords->item(row, column);
        // A cell without an item reads as empty. Texts are trimmed, so " word " is checked and
        // stored as "word".
        return item ? item->text().trimmed() : QString();
    };
    for (int row = 0; row < grdWords->rowCount(); ++row) {
        const TstListedWord entry{text(row, 0), text(row, 1)};
        // A row with neither word nor comment is dropped. A row with a comment but no word reaches
        // WordProblem and is refused as an empty word.
        if (entry.Word.isEmpty() && entry.Comment.isEmpty())
            continue;
        std::optional<QString> problem = TstWordList::WordProblem(entry.Word);
        // Duplicates are tested only for words that pass every other check; the test is exact and
        // keeps letter case.
        if (!problem && !seen.insert(entry.Word).second)
            problem = QStringLiteral("\"%1\" is listed twice.").arg(entry.Word);
        if (problem) {
            // The dialog stays open on the entry to correct.
            grdWords->setCurrentCell(row, 0);
            plat::dialogs().showError(*problem);
            return;
        }
        words.push_back(entry);
    }
    // The results are set only once every row has passed, so a refused OK leaves them as they
    // were.
    FWords = std::move(words);
    // The name is trimmed, and an empty name means no dictionary.
    FDictionary = cbxDictionary->currentText().trimmed();
    accept();
}
