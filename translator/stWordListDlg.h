#pragma once
// The Word List dialog (Languages > Word List...): the spelling dictionary a language is checked
// with and the words accepted beyond it, each with why, to add, edit and remove. The dialog
// knows no database: the window gives it the language's settings and stores what OK leaves.
// OK refuses an empty word, a word with a blank or one listed twice, naming it in an error box,
// and the dialog stays open with everything typed. Created for one use and freed after it.

#include "translator/stWordList.h"

#include <QDialog>
#include <QString>

#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

class TstWordListDialog : public QDialog {
public:
    // Centred on `owner` when it is given.
    explicit TstWordListDialog(QWidget *owner = nullptr);

    // The language, its dictionary (empty: none) and its words, shown as they are given.
    void SetLanguage(const QString &language, const QString &dictionary, const std::vector<TstListedWord> &words);

    // What OK accepted: the words in the table's order (rows left empty are dropped) and the
    // dictionary's name.
    const std::vector<TstListedWord> &Words() const { return FWords; }
    const QString &DictionaryName() const { return FDictionary; }

    // Adds an empty row and starts editing its word.
    void btnAddClick();
    // Removes the selected rows.
    void btnRemoveClick();
    // Reads the table; closes with OK unless an entry is refused.
    void btnOKClick();

    QLabel *lblLanguage = nullptr;
    QComboBox *cbxDictionary = nullptr;
    QTableWidget *grdWords = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnRemove = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    std::vector<TstListedWord> FWords;
    QString FDictionary;
};
