#include "translator/stAddLangDlg.h"

#include "translator/stLangDlgCommon.h"

#include "platform/ui/Guard.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TstAddLangDialog::TstAddLangDialog(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Add Language"));
    setFont(stLangDialogFont());
    setFixedSize(286, 172);

    lblLanguageName = stPlaceLabel(this, 24, 21, QStringLiteral("Language Name (ex. English (United States))"));
    edtLanguageName = new QLineEdit(this);
    edtLanguageName->setGeometry(24, 40, 233, 21);
    lblLanguageExt = stPlaceLabel(this, 24, 77, QStringLiteral("Language Extension (ex. eng)"));
    edtLanguageExt = new QLineEdit(this);
    edtLanguageExt->setGeometry(24, 96, 233, 21);
    btnOK = stPlaceButton(this, 119, 140, QStringLiteral("OK"));
    btnOK->setDefault(true);
    btnCancel = stPlaceButton(this, 200, 140, QStringLiteral("Cancel"));
    setTabOrder(edtLanguageName, edtLanguageExt);
    setTabOrder(edtLanguageExt, btnOK);
    setTabOrder(btnOK, btnCancel);

    connect(btnOK, &QPushButton::clicked, this, plat::guarded([this](bool) {
                btnOKClick();
                accept();
            }));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TstAddLangDialog::SetLanguageName(const QString &value)
{
    FLanguageName = value;
}

void TstAddLangDialog::SetLanguageExt(const QString &value)
{
    FLanguageExt = value;
}

void TstAddLangDialog::btnOKClick()
{
    SetLanguageName(edtLanguageName->text());
    SetLanguageExt(edtLanguageExt->text());
}
