/*
 * Builds the Delete Language form and turns OK into a confirmed choice. btnOkClick records the
 * combo box's current text, asks for confirmation and closes with Accepted only on OK, so a caller
 * deletes DeleteLanguage only after an accepted result.
 */
#include "translator/stDeleteLangDlg.h"

#include "translator/stLangDlgCommon.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

TstDeleteLangDialog::TstDeleteLangDialog(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Delete Language"));
    setFont(stLangDialogFont());
    setFixedSize(342, 122);

    lblLanguage = stPlaceLabel(this, 24, 21, QStringLiteral("Language"));
    cbxLanguage = new QComboBox(this);
    // Not editable, so only a language from the list given to SetLanguageList can be chosen.
    cbxLanguage->setEditable(false);
    cbxLanguage->setGeometry(24, 40, 297, 21);
    btnOk = stPlaceButton(this, 159, 89, QStringLiteral("OK"));
    btnOk->setDefault(true);
    Button2 = stPlaceButton(this, 246, 89, QStringLiteral("Cancel"));

    connect(btnOk, &QPushButton::clicked, this, plat::guarded([this](bool) { btnOkClick(); }));
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

QStringList TstDeleteLangDialog::GetLanguageList() const
{
    QStringList items;
    items.reserve(cbxLanguage->count());
    for (int i = 0; i < cbxLanguage->count(); ++i)
        items.append(cbxLanguage->itemText(i));
    return items;
}

void TstDeleteLangDialog::SetLanguageList(const QStringList &value)
{
    // Cleared first, so each call replaces the whole list and the first item becomes current.
    cbxLanguage->clear();
    cbxLanguage->addItems(value);
}

void TstDeleteLangDialog::btnOkClick()
{
    // Empty when the list is empty.
    FDeleteLanguage = cbxLanguage->currentText();
    // A warning with Cancel as the default: Enter twice must not delete a language.
    const bool confirmed = plat::dialogs().askOkCancel(QStringLiteral("Permanently Delete ") + FDeleteLanguage
                                                       + QStringLiteral(" Language?"));
    // A No answer rejects the dialog, but FDeleteLanguage still holds the chosen name.
    done(confirmed ? QDialog::Accepted : QDialog::Rejected);
}
