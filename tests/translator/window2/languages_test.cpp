// Adding and deleting languages from the main window's context menu.

#include "window2_fixture.h"

#include "translator/stAddLangDlg.h"
#include "translator/stDeleteLangDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

namespace {

// Answers the Add Language dialog as a user does: types both entries and clicks OK.
std::function<void(QWidget *)> typeLanguage(const QString &name, const QString &extension, bool *keptOpen = nullptr)
{
    // Name, extension and the keptOpen pointer are copied in, because the lambda runs later, when
    // the dialog opens, after typeLanguage has returned; the bool the pointer names must still be
    // alive then.
    return [=](QWidget *widget) {
        // Any other widget fails the test; ASSERT_NE returns only from this lambda.
        auto *dialog = dynamic_cast<TstAddLangDialog *>(widget);
        ASSERT_NE(dialog, nullptr);
        dialog->edtLanguageName->setText(name);
        dialog->edtLanguageExt->setText(extension);
        // An accepted entry closes the dialog, so whether it is still visible afterwards tells
        // whether the entry was refused.
        dialog->btnOK->click();
        // A refused entry keeps the dialog open with what was typed; the user then cancels.
        if (keptOpen)
            *keptOpen = dialog->isVisible();
        if (dialog->isVisible()) {
            // The name box keeps no more than its maximum length, so the expected text is cut the
            // same way: with the 40-character limit, a 41-character name is compared by its first
            // 40.
            EXPECT_EQ(dialog->edtLanguageName->text(), name.left(dialog->edtLanguageName->maxLength()));
            dialog->btnCancel->click();
        }
    };
}

} // namespace

TEST_F(Window2Test, DialogsShowTheirTextsAndHandOverWhatWasTyped)
{
    TstAddLangDialog add;
    EXPECT_EQ(add.windowTitle(), "Add Language");
    EXPECT_EQ(add.size(), QSize(286, 172));
    EXPECT_EQ(add.lblLanguageName->text(), "Language Name (ex. English (United States))");
    EXPECT_EQ(add.lblLanguageExt->text(), "Language Extension (ex. eng)");
    EXPECT_EQ(add.btnOK->geometry(), QRect(119, 140, 75, 25));
    EXPECT_EQ(add.btnCancel->geometry(), QRect(200, 140, 75, 25));
    // The boxes take no more than the columns hold.
    add.edtLanguageName->setText(QString(41, 'n'));
    EXPECT_EQ(add.edtLanguageName->text().size(), 40);
    // One past the extension's limit: 256 characters keep 255.
    add.edtLanguageExt->setText(QString(256, 'e'));
    EXPECT_EQ(add.edtLanguageExt->text().size(), 255);
    add.edtLanguageName->setText("Vulcan");
    add.edtLanguageExt->setText("vul");
    EXPECT_EQ(add.LanguageName(), ""); // taken only by OK
    add.btnOK->click();
    // OK accepts the dialog, and only then do LanguageName and LanguageExt return the typed
    // entries.
    EXPECT_EQ(add.result(), QDialog::Accepted);
    EXPECT_EQ(add.LanguageName(), "Vulcan");
    EXPECT_EQ(add.LanguageExt(), "vul");

    TstDeleteLangDialog remove;
    EXPECT_EQ(remove.windowTitle(), "Delete Language");
    EXPECT_EQ(remove.size(), QSize(342, 122));
    EXPECT_EQ(remove.lblLanguage->text(), "Language");
    EXPECT_FALSE(remove.cbxLanguage->isEditable());
    remove.SetLanguageList({"Klingon", "Vulcan"});
    EXPECT_EQ(remove.GetLanguageList(), QStringList({"Klingon", "Vulcan"}));
    remove.cbxLanguage->setCurrentIndex(1);
    // Answering No to the confirmation leaves the dialog rejected, yet DeleteLanguage still names
    // the chosen entry, and the question names it too.
    boxes->answerYesNo(false);
    remove.btnOk->click();
    EXPECT_EQ(remove.result(), QDialog::Rejected);
    EXPECT_EQ(remove.DeleteLanguage(), "Vulcan");
    EXPECT_EQ(boxes->texts(Kind::OkCancel), QStringList({"Permanently Delete Vulcan Language?"}));
}

TEST_F(Window2Test, AddedLanguageCopiesEveryEnglishRowAndBecomesCurrentInTheShownOrder)
{
    openWindow();
    // The set and order are moved off their defaults before adding, so the checks below can show
    // that adding keeps them.
    w->tbcStringSet->setCurrentIndex(ssIDE);
    menuEntry("Order By")->menu()->actions().at(1)->trigger(); // by string text

    triggerWithDialog("Add New Language", typeLanguage("Vulcan", "vul"));

    // Every string set table must hold a copy of the three English rows under the new name, each
    // ending in 0.
    for (const char *table : plat::db::fvlang::stringSetTables)
        EXPECT_EQ(storedRows(table, "Vulcan"), QStringList({"1 Close 0", "2 Print 0", "3 Apply 0"})) << table;
    EXPECT_EQ(w->selection().Language(), "Vulcan");
    ASSERT_NE(w->FCurrentItem, nullptr);
    EXPECT_EQ(w->FCurrentItem->text(), "Vulcan");
    EXPECT_TRUE(w->FCurrentItem->isChecked());
    EXPECT_FALSE(languageEntry("French (France)")->isChecked());
    EXPECT_EQ(w->windowTitle(), "Folvane String Translator [Vulcan, vul]");
    // The set and the order the user chose stay, and the menu still tells the truth.
    EXPECT_EQ(w->selection().StringSet(), ssIDE);
    EXPECT_EQ(w->tbcStringSet->currentIndex(), ssIDE);
    EXPECT_EQ(w->selection().Order(), 1);
    EXPECT_TRUE(w->FOrderMenu->actions().at(1)->isChecked());
    // Sorted by text, Apply, Close, Print gives ids 3, 1, 2, and the first shown row is the
    // current one.
    EXPECT_EQ(gridRows(), QStringList({"3 Apply", "1 Close", "2 Print"}));
    EXPECT_EQ(w->session().tblTranslation->recNo(), 1);
    EXPECT_FALSE(w->session().tblTranslation->controlsDisabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(Window2Test, RefusedLanguageIsShownInAnErrorBoxAndChangesNothing)
{
    // Each case is refused. Names and extensions match without letter case: lgfrench meets
    // lgFrench, and FRA meets fra. A name of blanks only counts as empty.
    const struct {
        const char *name;
        const char *extension;
        const char *message;
    } cases[] = {
        {"lgfrench", "xx", "Language Name: lgfrench already exists."},
        {"Vulcan", "FRA", "Language Extension: FRA already exists."},
        {"", "vul", "Language Name: cannot be empty."},
        {"Vulcan", "", "Language Extension: cannot be empty."},
        {"  ", "vul", "Language Name: cannot be empty."},
        {"Trailing ", "trl", "Language Name: cannot begin or end with a blank."},
        {"Two\nlines", "two", "Language Name: cannot hold line breaks, tabs or other control characters."},
        {"Vulcan", "../../x", "Language Extension: may hold only letters, digits, \"_\" and \"-\"."},
    };
    openWindow();
    // String 2 is made current so that each case can show the current string survives the refusal.
    ASSERT_TRUE(w->session().tblTranslation->locate("IDNo", 2));
    // Rows stored under French, under the refused name Vulcan and under an empty name are summed;
    // the sum must not move in any case, so no partial copy is left.
    const int rowsBefore = storedRowCount("lgFrench") + storedRowCount("Vulcan") + storedRowCount("");
    for (const auto &c : cases) {
        bool keptOpen = false;
        triggerWithDialog("Add New Language", typeLanguage(c.name, c.extension, &keptOpen));
        EXPECT_TRUE(keptOpen) << c.name;
        EXPECT_EQ(takeErrors(), QStringList({c.message})) << c.name;
        EXPECT_EQ(storedRowCount("lgFrench") + storedRowCount("Vulcan") + storedRowCount(""), rowsBefore);
        EXPECT_EQ(w->selection().Language(), "lgFrench");
        EXPECT_EQ(w->languages().LanguageList().size(), 3);
        EXPECT_EQ(currentIDNo(), 2) << c.name;
        EXPECT_FALSE(w->session().tblTranslation->controlsDisabled());
    }
}

TEST_F(Window2Test, CopyFailingPartWayLeavesNoRowAndTheWindowWorksOn)
{
    // The third string set refuses the new language's rows: the first two were copied already.
    db->connection().exec("CREATE TRIGGER refuse_vulcan BEFORE INSERT ON fvQuery WHEN NEW.Language = 'Vulcan' "
                          "BEGIN SELECT RAISE(ABORT, 'fvQuery refuses Vulcan'); END");
    openWindow();
    // Set, order and string are all moved off their defaults, so the checks below can tell a
    // put-back window from a reset one.
    w->tbcStringSet->setCurrentIndex(ssScript);
    w->selection().SetOrder(1);
    ASSERT_TRUE(w->session().tblTranslation->locate("IDNo", 2));

    triggerWithDialog("Add New Language", typeLanguage("Vulcan", "vul"));

    const QStringList errors = takeErrors();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().contains("fvQuery refuses Vulcan")) << errors.front().toStdString();
    // Zero rows overall: the rows already copied into the sets before fvQuery are gone as well.
    EXPECT_EQ(storedRowCount("Vulcan"), 0);
    EXPECT_EQ(languageEntry("Vulcan"), nullptr);
    // Put back as it was: language, set, order, string, controls, cursor.
    EXPECT_EQ(w->selection().Language(), "lgFrench");
    EXPECT_EQ(w->selection().StringSet(), ssScript);
    EXPECT_EQ(w->session().tblTranslation->tableName(), "fvScript");
    EXPECT_EQ(w->selection().Order(), 1);
    // By text within fvScript, Appliquer, Fermer, Imprimer gives ids 3, 1, 2.
    EXPECT_EQ(gridRows(), QStringList({"3 Appliquer", "1 Fermer", "2 Imprimer"}));
    EXPECT_EQ(currentIDNo(), 2);
    EXPECT_EQ(w->dbtEnglishString->text(), "Print");
    EXPECT_FALSE(w->session().tblTranslation->controlsDisabled());
    EXPECT_FALSE(w->session().tblEnglish->controlsDisabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // The window works on: a translation is stored and another language can be added.
    w->dbeTranslationString->setFocus();
    QTest::keyClick(w->dbeTranslationString, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w->dbeTranslationString, "Imprimez");
    QTest::keyClick(w->dbeTranslationString, Qt::Key_Return);
    // The second stored row, string 2, holds the typed text, so posting still works after the
    // failure.
    EXPECT_EQ(storedRows("fvScript", "lgFrench").at(1), "2 Imprimez 0");
    triggerWithDialog("Add New Language", typeLanguage("Romulan", "rom"));
    // Twelve rows: the three English rows copied into each of the four sets.
    EXPECT_EQ(storedRowCount("Romulan"), 12);
    EXPECT_EQ(w->selection().Language(), "Romulan");
}

TEST_F(Window2Test, DeleteOffersOnlyCustomLanguagesAndTheFirstLeftBecomesCurrent)
{
    // A custom language whose name equals lgFrench's caption: the offer must list it while leaving
    // lgFrench itself out.
    db->addLanguage("French (France)", "frx", {{1, "x"}});
    openWindow("Klingon");
    QStringList offered;
    // The inner lambda captures offered and this by reference but confirm by value, because the
    // outer call returns before the dialog runs.
    auto chooseKlingon = [&](bool confirm) {
        return [&, confirm](QWidget *widget) {
            auto *dialog = dynamic_cast<TstDeleteLangDialog *>(widget);
            ASSERT_NE(dialog, nullptr);
            offered = dialog->GetLanguageList();
            dialog->cbxLanguage->setCurrentText("Klingon");
            boxes->answerYesNo(confirm);
            dialog->btnOk->click();
        };
    };

    triggerWithDialog("Delete Language", chooseKlingon(false));
    // Sorted so the check does not depend on the dialog's order.
    offered.sort();
    EXPECT_EQ(offered, QStringList({"French (France)", "Klingon"}));
    // Declined: Klingon keeps all four of its rows.
    EXPECT_EQ(storedRowCount("Klingon"), 4);

    triggerWithDialog("Delete Language", chooseKlingon(true));
    EXPECT_EQ(boxes->texts(Kind::OkCancel).last(), "Permanently Delete Klingon Language?");
    EXPECT_EQ(storedRowCount("Klingon"), 0);
    // Only Klingon's rows go; lgFrench keeps all twelve.
    EXPECT_EQ(storedRowCount("lgFrench"), 12);
    EXPECT_FALSE(w->languages().LanguageList().contains("Klingon"));
    EXPECT_EQ(languageEntry("Klingon"), nullptr);
    ASSERT_FALSE(w->languages().LanguageList().isEmpty());
    // The current language was deleted, so the first language left becomes current, and its menu
    // action, the first one, is the checked one.
    EXPECT_EQ(w->selection().Language(), w->languages().LanguageList().first());
    ASSERT_NE(w->FCurrentItem, nullptr);
    EXPECT_EQ(w->FCurrentItem, w->FLanguageMenu->actions().first());
    EXPECT_TRUE(w->FCurrentItem->isChecked());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Languages another program adds or deletes appear in or leave the menu the next time it
// opens; switching the set of a language deleted meanwhile says so instead of showing an
// empty grid without a word.
TEST_F(Window2Test, LanguageMenuFollowsTheDatabase)
{
    openWindow("Klingon");
    db->addLanguage("Vulcan", "vul", {{1, "Close"}});
    // The database changes behind the window's back: Vulcan is added and every Klingon row, in
    // each set, is removed.
    for (const char *table : plat::db::fvlang::stringSetTables)
        db->connection().exec(QStringLiteral("DELETE FROM %1 WHERE Language = 'Klingon'").arg(table));
    // Emitting aboutToShow rebuilds the entries just as opening the menu would.
    emit w->FPopupMenu->aboutToShow();
    EXPECT_NE(languageEntry("Vulcan"), nullptr);
    EXPECT_EQ(languageEntry("Klingon"), nullptr);
    // Rebuilding the menu warns of nothing, though the current language is gone; the warning comes
    // only when the set is switched.
    EXPECT_TRUE(boxes->texts(Kind::Warning).isEmpty());

    w->tbcStringSet->setCurrentIndex(ssIDE);
    EXPECT_EQ(boxes->texts(Kind::Warning),
              QStringList({"Language Klingon is no longer in the string database: another program has deleted it. "
                           "Choose another language from the Language menu."}));
    EXPECT_TRUE(takeErrors().isEmpty());
}
