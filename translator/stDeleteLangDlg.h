#pragma once
// The Delete Language dialog: offers the languages a user may delete (those added by users,
// never the built-in ones) and asks before one is deleted. Created for one use by the main
// window and freed after it.

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class QPushButton;

class TstDeleteLangDialog : public QDialog {
public:
    // Centred on `owner` when it is given.
    explicit TstDeleteLangDialog(QWidget *owner = nullptr);

    // The language chosen when OK was clicked; empty until then.
    const QString &DeleteLanguage() const { return FDeleteLanguage; }

    // The languages offered, in the order of the drop-down list.
    QStringList GetLanguageList() const;
    void SetLanguageList(const QStringList &value);

    // Takes the chosen language and asks "Permanently Delete <language> Language?"; the answer
    // closes the dialog, with OK (Yes) or Cancel (No).
    void btnOkClick();

    QLabel *lblLanguage = nullptr;
    QComboBox *cbxLanguage = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *Button2 = nullptr;

private:
    QString FDeleteLanguage;
};
