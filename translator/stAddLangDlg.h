#pragma once
// The Add Language dialog: asks for the name and the extension of a new target language. OK
// checks both against the rules of the language store and the catalogue it was given; a refused
// entry is shown in an error box and the dialog stays open with what was typed. The edit boxes
// take no more characters than the database columns hold. Created for one use by the main
// window and freed after it.

#include <QDialog>
#include <QString>
#include <QStringList>

class QLabel;
class QLineEdit;
class QPushButton;

class TstAddLangDialog : public QDialog {
public:
    // Centred on `owner` when it is given.
    explicit TstAddLangDialog(QWidget *owner = nullptr);

    // What the user typed, taken from the edit boxes when OK is clicked.
    const QString &LanguageName() const { return FLanguageName; }
    void SetLanguageName(const QString &value);
    const QString &LanguageExt() const { return FLanguageExt; }
    void SetLanguageExt(const QString &value);

    // The languages and extensions already in the database, for the duplicate check.
    void SetCatalogue(const QStringList &languages, const QStringList &extensions);

    // Copies the edit boxes into LanguageName and LanguageExt; the button then closes with OK
    // unless the entries are refused.
    void btnOKClick();

    QLabel *lblLanguageName = nullptr;
    QLineEdit *edtLanguageName = nullptr;
    QLabel *lblLanguageExt = nullptr;
    QLineEdit *edtLanguageExt = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    QStringList FLanguages;
    QStringList FExtensions;
    QString FLanguageName;
    QString FLanguageExt;
};
