#pragma once
// The Add Language dialog: asks for the name and the extension of a new target language. It
// checks nothing itself; the main window refuses empty and duplicate entries with an error box.
// Created for one use by the main window and freed after it.

#include <QDialog>
#include <QString>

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

    // Copies the edit boxes into LanguageName and LanguageExt; the button closes with OK.
    void btnOKClick();

    QLabel *lblLanguageName = nullptr;
    QLineEdit *edtLanguageName = nullptr;
    QLabel *lblLanguageExt = nullptr;
    QLineEdit *edtLanguageExt = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    QString FLanguageName;
    QString FLanguageExt;
};
