// Start-up, layout rules, the string views and editing of the main window.

#include "translator_window.h"

#include "platform/ui/dbcontrols/DbNavigator.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <functional>

using Kind = fvtest::RecordingDialogs::Kind;

TEST_F(TranslatorWindowTest, OpensOnTheDatabaseAndShowsThePrintStrings)
{
    openWindow();
    chooseLanguage("French (France)");
    EXPECT_EQ(w->tbcStringSet->currentIndex(), 0);
    EXPECT_EQ(gridRows(), (QStringList{"1 Fermer", "2 Imprimer", "3 Appliquer", "4 Orphelin"}));
    EXPECT_EQ(w->dbtIDNo->text(), "1");
    EXPECT_EQ(w->dbtEnglishString->text(), "Close");
    EXPECT_EQ(w->dbeTranslationString->text(), "Fermer");
    // The English text sits exactly above the edit box.
    EXPECT_EQ(w->dbtEnglishString->x(), w->dbeTranslationString->x());
}

// The window's first start selects each view once: no re-reading for filter, set and order.
TEST_F(TranslatorWindowTest, StartUpSelectsEachViewOnce)
{
    writeSettings("[Form State]\nLanguage=lgFrench\nOrder By=1\n");
    w = std::make_unique<TstStringTranslatorDialog>(db->programDir(), TstStringTranslatorDialog::Start::Later);
    QStringList selects;
    w->session().ADOConnection1->OnStatement = [&](const QString &sql) {
        if (sql.startsWith("SELECT rowid"))
            selects << sql;
    };
    w->FormCreate();
    EXPECT_EQ(selects.filter("FROM \"fvPrint\"").size(), 2) << selects.join('\n').toStdString(); // English, translation
    EXPECT_EQ(selects.filter("FROM \"fvScreenShot\"").size(), 1) << selects.join('\n').toStdString();
    EXPECT_EQ(selects.size(), 3);
}

TEST_F(TranslatorWindowTest, PostButtonStoresTheTypedTranslation)
{
    openWindow();
    chooseLanguage("French (France)");
    typeTranslation("Fermer tout");
    EXPECT_EQ(storedValue("fvPrint", "lgFrench", 1), "Fermer"); // not yet posted
    QToolButton *post = w->DBNavigator2->button(plat::DbNavigator::nbPost);
    ASSERT_TRUE(post->isEnabled());
    QTest::mouseClick(post, Qt::LeftButton);
    EXPECT_EQ(storedValue("fvPrint", "lgFrench", 1), "Fermer tout");
    EXPECT_EQ(storedValue("fvPrint", "lgFrench", 1, "Translated"), false); // posting does not mark
    EXPECT_FALSE(post->isEnabled());
}

TEST_F(TranslatorWindowTest, CancelButtonDropsTheTypedTranslation)
{
    openWindow();
    chooseLanguage("French (France)");
    typeTranslation("Nope");
    QTest::mouseClick(w->DBNavigator2->button(plat::DbNavigator::nbCancel), Qt::LeftButton);
    EXPECT_EQ(w->dbeTranslationString->text(), "Fermer");
    w.reset();
    EXPECT_EQ(storedValue("fvPrint", "lgFrench", 1), "Fermer");
}

// A typed translation is never lost: closing the window, switching set or language posts it.
TEST_F(TranslatorWindowTest, PendingTranslationIsPostedBeforeTheViewChanges)
{
    struct Case {
        const char *name;
        std::function<void(TstStringTranslatorDialog &)> change;
    };
    const Case cases[] = {
        {"close window", [](TstStringTranslatorDialog &d) { d.close(); }},
        {"switch tab", [](TstStringTranslatorDialog &d) { d.tbcStringSet->setCurrentIndex(1); }},
        {"switch language", [this](TstStringTranslatorDialog &) { chooseLanguage("Klingon's"); }},
        {"order by text", [](TstStringTranslatorDialog &d) { d.FOrderMenu->actions()[1]->trigger(); }},
        {"destroy window", [this](TstStringTranslatorDialog &) { w.reset(); }},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        openWindow();
        chooseLanguage("French (France)");
        const QString text = QStringLiteral("Fermer %1").arg(++n);
        typeTranslation(text);
        c.change(*w);
        EXPECT_EQ(storedValue("fvPrint", "lgFrench", 1), text);
    }
}

// A refused post (another program changed the row meanwhile) is shown, and the switch does not
// happen; the other program's text is not overwritten.
TEST_F(TranslatorWindowTest, RefusedPostAsksTheirsOrMineBeforeTheSetChanges)
{
    openWindow();
    chooseLanguage("French (France)");
    const QString typed = QStringLiteral("Fermer la fenetre");
    typeTranslation(typed);
    db->connection().exec("UPDATE fvPrint SET String = 'Fermez' WHERE Language = 'lgFrench' AND IDNo = 1");
    boxes->answerYesNo(true); // keep mine, knowingly
    w->tbcStringSet->setCurrentIndex(2);
    ASSERT_EQ(boxes->texts(Kind::Question).size(), 1);
    EXPECT_TRUE(boxes->texts(Kind::Question).front().contains("Theirs: \"Fermez\"")) << boxes->texts(Kind::Question).front().toStdString();
    EXPECT_TRUE(boxes->texts(Kind::Question).front().contains("Yours: \"" + typed + "\""));
    EXPECT_EQ(storedValue("fvPrint", "lgFrench", 1), typed);
    EXPECT_EQ(w->selection().StringSet(), ssQuery);
    boxes->clear();
}

TEST_F(TranslatorWindowTest, TranslationWithoutEnglishRowShowsNoEnglishText)
{
    openWindow();
    chooseLanguage("French (France)");
    w->session().tblTranslation->last();
    EXPECT_EQ(w->dbeTranslationString->text(), "Orphelin");
    EXPECT_EQ(w->dbtEnglishString->text(), "");
    w->session().tblTranslation->first();
    EXPECT_EQ(w->dbtEnglishString->text(), "Close");
}

// An empty view (a language without rows in the set) keeps the first English string in sight.
TEST_F(TranslatorWindowTest, EmptyLanguageShowsAnEmptyGridAndTheFirstEnglishString)
{
    openWindow(); // the first start targets "lgCustom", which has no rows
    EXPECT_TRUE(gridRows().isEmpty());
    EXPECT_EQ(w->dbtEnglishString->text(), "Close");
    EXPECT_EQ(w->windowTitle(), "Folvane String Translator [Custom, ]");
    EXPECT_TRUE(w->dbeTranslationString->isReadOnly());
}

namespace {

// After a start-up without a database: the controls on it are disabled and the context menu
// holds "Show Error" and "Close" only; answers those entries (none when that is not so).
QList<QAction *> onlyTheErrorAndClosing(TstStringTranslatorDialog &window)
{
    EXPECT_FALSE(window.tbcStringSet->isEnabled());
    EXPECT_FALSE(window.dbeTranslationString->isEnabled());
    if (!window.FPopupMenu) {
        ADD_FAILURE() << "no context menu";
        return {};
    }
    const QList<QAction *> entries = window.FPopupMenu->actions();
    const QStringList texts = [&] {
        QStringList all;
        for (const QAction *entry : entries)
            all << entry->text();
        return all;
    }();
    EXPECT_EQ(texts, (QStringList{"Show Error", "Close"}));
    return texts == QStringList{"Show Error", "Close"} ? entries : QList<QAction *>{};
}

} // namespace

TEST(TranslatorStartUp, MissingDatabaseShowsTheErrorAndAnEmptyWindow)
{
    fvtest::RecordingDialogs boxes;
    QTemporaryDir dir;
    {
        TstStringTranslatorDialog window(dir.path());
        window.show();
        QApplication::processEvents();
        const QStringList errors = boxes.texts(Kind::Error);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_FALSE(errors[0].isEmpty());
        EXPECT_EQ(window.dbgTranslation->gridModel().rowCount(), 0);
        EXPECT_EQ(window.dbtEnglishString->text(), "");
        EXPECT_TRUE(window.isVisible());
        // Only what can work is offered: the controls on the database are disabled, and the
        // context menu shows the error again or closes.
        const QList<QAction *> entries = onlyTheErrorAndClosing(window);
        ASSERT_EQ(entries.size(), 2);
        entries[0]->trigger();
        ASSERT_EQ(boxes.texts(Kind::Error).size(), 2);
        EXPECT_EQ(boxes.texts(Kind::Error).at(1), errors[0]);
        EXPECT_TRUE(errors[0].contains(dir.path())) << errors[0].toStdString(); // names the file
        entries[1]->trigger();
        EXPECT_FALSE(window.isVisible());
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("Databases/fvLang.mdb")));
    EXPECT_FALSE(QDir(dir.path()).exists("Databases"));
}

// A file that is no string database fails the start-up like a missing one: the message names
// the file, and only showing the error again and closing are offered.
TEST(TranslatorStartUp, BrokenDatabaseFileShowsTheDatabaseMessage)
{
    struct Case {
        const char *what;
        std::function<void(const QString &path)> make;
        const char *message;
    };
    const Case cases[] = {
        {"no database at all",
         [](const QString &path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("this is not a database, just some text long enough to have a header\n");
         },
         "file is not a database"},
        {"a database without the string tables",
         [](const QString &path) {
             plat::db::Connection creator;
             creator.open(path, plat::db::Connection::OpenMode::CreateNew);
             creator.exec(QStringLiteral("CREATE TABLE t (x INTEGER)"));
         },
         "no such table"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fvtest::RecordingDialogs boxes;
        QTemporaryDir dir;
        QDir(dir.path()).mkpath("Databases");
        const QString path = dir.filePath("Databases/fvLang.mdb");
        c.make(path);
        TstStringTranslatorDialog window(dir.path());
        window.show();
        QApplication::processEvents();
        const QStringList errors = boxes.texts(Kind::Error);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].contains(c.message)) << errors[0].toStdString();
        EXPECT_TRUE(errors[0].contains(path)) << errors[0].toStdString();
        onlyTheErrorAndClosing(window);
        EXPECT_FALSE(window.session().ADOConnection1->isOpen()); // nothing is left to half work on
    }
}

// Narrowing the window moves the navigators, the IDNo text and "Tips" with the right edge;
// "Tips" stops at 495.
TEST_F(TranslatorWindowTest, ResizeKeepsRightAnchoredControlsAtTheRightEdge)
{
    openWindow();
    chooseLanguage("French (France)");
    const int tipsWidth = QFontMetrics(w->Label8->font()).horizontalAdvance("Tips");
    for (int windowWidth : {1100, 875, 700, 560}) {
        SCOPED_TRACE(windowWidth);
        w->resize(windowWidth, 690);
        QApplication::processEvents();
        const int panel = w->pnlEntry->width();
        ASSERT_EQ(w->pnlTips->width(), panel);
        // The edit box ends 8 pixels left of the navigator, however far the label pushed it.
        EXPECT_EQ(w->dbeTranslationString->x() + w->dbeTranslationString->width(), panel - 40 - 8 - 8);
        EXPECT_EQ(w->DBNavigator1->x(), panel - 40 - 8);
        EXPECT_EQ(w->DBNavigator2->x(), w->DBNavigator1->x());
        const int idWidth = QFontMetrics(w->dbtIDNo->font()).horizontalAdvance(w->dbtIDNo->text());
        EXPECT_EQ(w->dbtIDNo->x(), panel - 40 - 8 - idWidth - 8); // left of the navigator, not under it
        EXPECT_EQ(w->Label8->x(), std::max(495, panel - tipsWidth - 4));
    }
    EXPECT_EQ(w->Label8->x(), 495); // the narrowest case reached the stop
}

TEST_F(TranslatorWindowTest, HidingTipsMovesTheEntryPanelToTheTop)
{
    openWindow();
    EXPECT_EQ(w->pnlEntry->y(), 153);
    QAction *showTips = w->FPopupMenu->actions().last();
    EXPECT_EQ(showTips->text(), "Show Tips");
    EXPECT_TRUE(showTips->isChecked());
    showTips->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(w->FShowTips);
    EXPECT_FALSE(showTips->isChecked());
    EXPECT_FALSE(w->pnlTips->isVisible());
    EXPECT_EQ(w->pnlEntry->y(), 0);
    showTips->trigger();
    QApplication::processEvents();
    EXPECT_EQ(w->pnlEntry->y(), 153);
}

// Batch work suspends the bound controls; resuming puts the translation view on its first row.
TEST_F(TranslatorWindowTest, DisabledTablesDoNotFollowTheCursor)
{
    openWindow();
    chooseLanguage("French (France)");
    w->session().DisableTables();
    w->session().tblTranslation->next();
    w->session().tblTranslation->next();
    EXPECT_EQ(w->dbeTranslationString->text(), "Fermer");
    EXPECT_EQ(w->dbtEnglishString->text(), "Close");
    w->session().EnableTables();
    EXPECT_EQ(currentRow(), 0);
    EXPECT_EQ(w->dbeTranslationString->text(), "Fermer");
    w->session().tblTranslation->next();
    EXPECT_EQ(w->dbtEnglishString->text(), "Print");
}

// The window opens at its designed size, the left panel as wide as designed (the four tabs fit).
TEST_F(TranslatorWindowTest, OpensAtTheDesignedSize)
{
    openWindow();
    EXPECT_EQ(w->size(), QSize(875, 690));
    EXPECT_EQ(w->Panel3->width(), 169);
    EXPECT_EQ(w->Panel2->x(), 169 + 3);
    EXPECT_LE(w->tbcStringSet->sizeHint().width(), 169);
    EXPECT_EQ(w->pnlTips->height(), 153);
    EXPECT_EQ(w->pnlEntry->height(), 65);
    EXPECT_EQ(w->font().pixelSize(), 11);
    EXPECT_EQ(QFontInfo(w->font()).family(), "Liberation Sans");
}

// A database the user cannot change (the check stands in for a folder the tests, running as
// root, cannot make unwritable; fvlang's tests mount one read-only) is browsed, never changed:
// the edit box takes no typing, the changing commands are disabled with the reason, and the
// caption says why.
TEST_F(TranslatorWindowTest, ReadOnlyDatabaseIsBrowsedButNotChanged)
{
    const QString reason = "the folder " + db->programDir() + "Databases cannot be written to";
    plat::db::Connection::setWriteCheck([&](const QString &) { return reason; });
    openWindow();
    plat::db::Connection::setWriteCheck({});
    ASSERT_TRUE(w->session().ADOConnection1->isReadOnly());
    chooseLanguage("French (France)");
    EXPECT_TRUE(w->windowTitle().endsWith(" - read-only: " + reason)) << w->windowTitle().toStdString();
    EXPECT_EQ(gridRows(), QStringList({"1 Fermer", "2 Imprimer", "3 Appliquer", "4 Orphelin"}));
    w->session().tblTranslation->next();
    EXPECT_EQ(w->dbeTranslationString->text(), "Imprimer");
    EXPECT_TRUE(w->dbeTranslationString->isReadOnly());
    typeTranslation("Imprimez");
    EXPECT_EQ(w->session().tblTranslation->state(), plat::db::DatasetState::Browse);
    chooseLanguage("Klingon's");
    EXPECT_EQ(gridRows(), QStringList({"1 Qapla'"}));

    emit w->FPopupMenu->aboutToShow();
    QStringList disabled;
    for (QAction *entry : w->FPopupMenu->actions()) {
        if (entry->isSeparator() || entry->menu() || entry->isEnabled())
            continue;
        disabled << entry->text();
        EXPECT_EQ(entry->toolTip(), "read-only: " + reason);
    }
    // Printing only reads: it stays available.
    EXPECT_EQ(disabled, QStringList({"Mark String", "Load RC Files", "Add New Language", "Delete Language"}));
    EXPECT_TRUE(w->FPopupMenu->actions().last()->isEnabled()); // tips still switch
    EXPECT_EQ(storedValue("fvPrint", "lgFrench", 2), "Imprimer");
}
