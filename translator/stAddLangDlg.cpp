/*
 * Builds the Add Language form with fixed pixel geometry and checks its entries when OK is
 * clicked. The OK handler first copies the edit boxes into FLanguageName and FLanguageExt through
 * btnOKClick, then asks TstLanguageStore::AddProblem about them against the lists given by
 * SetCatalogue. With no problem the dialog is accepted; with one, the problem is shown and the
 * dialog stays open. Without a SetCatalogue call the duplicate check sees empty lists.
 */
#include "translator/stAddLangDlg.h"

#include "translator/stLangDlgCommon.h"
#include "translator/stLanguageStore.h"

#include "platform/db/fvLangSchema.h"
#include "platform/ui/Dialogs.h"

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
    // The length limits come from the database schema, so an accepted name fits its column.
    edtLanguageName->setMaxLength(plat::db::fvlang::languageLength);
    lblLanguageExt = stPlaceLabel(this, 24, 77, QStringLiteral("Language Extension (ex. eng)"));
    edtLanguageExt = new QLineEdit(this);
    edtLanguageExt->setGeometry(24, 96, 233, 21);
    edtLanguageExt->setMaxLength(plat::db::fvlang::extensionLength);
    btnOK = stPlaceButton(this, 119, 140, QStringLiteral("OK"));
    btnOK->setDefault(true);
    btnCancel = stPlaceButton(this, 200, 140, QStringLiteral("Cancel"));
    setTabOrder(edtLanguageName, edtLanguageExt);
    setTabOrder(edtLanguageExt, btnOK);
    setTabOrder(btnOK, btnCancel);

    connect(btnOK, &QPushButton::clicked, this, plat::guarded([this](bool) {
                btnOKClick();
                // AddProblem reads the fields, not the edit boxes, so btnOKClick has to run first.
                const std::optional<QString> problem =
                    TstLanguageStore::AddProblem(FLanguageName, FLanguageExt, FLanguages, FExtensions);
                if (!problem) {
                    accept();
                    return;
                }
                // The dialog stays open with what was typed, on the entry to correct.
                QLineEdit *wrong = problem->startsWith(QStringLiteral("Language Name")) ? edtLanguageName : edtLanguageExt;
                wrong->setFocus();
                wrong->selectAll();
                plat::dialogs().showError(*problem);
            }));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TstAddLangDialog::SetCatalogue(const QStringList &languages, const QStringList &extensions)
{
    FLanguages = languages;
    FExtensions = extensions;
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
