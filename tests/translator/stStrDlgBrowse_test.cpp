// Browsing, marking and ordering: the context menu, the tabs, the order, the keys, the colours.

#include "translator_window.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>
#include <QSplitter>
#include <QTabBar>
#include <QTest>

namespace {

// Lists the menu's entries in order as plain text, with "-" for each separator, so a single list
// comparison checks the names, the order and where the separators fall.
QStringList captions(const QMenu *menu)
{
    QStringList out;
    for (const QAction *a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

} // namespace

TEST_F(TranslatorWindowTest, ContextMenuHoldsEveryEntryInOrder)
{
    openWindow();
    // The expected list fixes every entry and every separator position; adding, renaming or moving
    // an entry in the window's menu means changing this list too.
    EXPECT_EQ(captions(w->FPopupMenu),
              (QStringList{"Mark String", "Next String Not Marked", "-", "Language", "-", "Order By", "-", "Generate RC Files - Ansi",
                           "Generate RC Files - Unicode", "Load RC Files", "-", "Add New Language",
                           "Delete Language", "Print", "-", "Show Tips"}));
    // The order submenu starts with "ID No." checked, so order 0 (by identifier) is in force
    // before anything is chosen.
    EXPECT_EQ(captions(w->FOrderMenu), (QStringList{"ID No.", "String"}));
    EXPECT_TRUE(w->FOrderMenu->actions()[0]->isChecked());
    EXPECT_FALSE(w->FOrderMenu->actions()[1]->isChecked());

    // The menu belongs to the window: a right-click on the grid, which has none, opens it.
    QWidget *viewport = w->dbgTranslation->viewport();
    // The event goes straight to the grid's viewport, not to the window; the menu opening shows
    // that the grid hands the right-click on to the window's menu.
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(20, 20), viewport->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(viewport, &click);
    EXPECT_TRUE(w->FPopupMenu->isVisible());
    // Closed here so the popup does not stay open after the test.
    w->FPopupMenu->close();
}

TEST_F(TranslatorWindowTest, MarkEntryIsDisabledOnAnEmptyLanguage)
{
    openWindow();
    QAction *mark = w->FPopupMenu->actions().first();
    // The entry's enabled state and caption are only refreshed by this handler, so it is called by
    // hand before each check, as opening the menu would call it.
    w->PopupMenuPopupEvent();
    EXPECT_FALSE(mark->isEnabled());
    chooseLanguage("French (France)");
    w->PopupMenuPopupEvent();
    EXPECT_TRUE(mark->isEnabled());
    EXPECT_EQ(mark->text(), "Mark String");
}

TEST_F(TranslatorWindowTest, MarkAndUnmarkToggleTheFlagCaptionAndColour)
{
    openWindow();
    chooseLanguage("French (France)");
    // next() moves from row 0 to row 1; only that row is marked, so the check on IDNo 1 shows no
    // other row changed.
    w->session().tblTranslation->next(); // row 1: IDNo 2
    QAction *mark = w->FPopupMenu->actions().first();
    // Silver is the unselected background of a marked row; a selected marked cell and an unmarked
    // row both keep the palette's Base colour.
    const QColor silver(0xC0, 0xC0, 0xC0);
    const QColor white = w->dbgTranslation->palette().color(QPalette::Base);

    w->PopupMenuPopupEvent();
    mark->trigger();
    EXPECT_EQ(storedValue("fvPrint", "lgFrench", 2, "Translated"), true);
    EXPECT_EQ(storedValue("fvPrint", "lgFrench", 1, "Translated"), false);
    w->PopupMenuPopupEvent();
    EXPECT_EQ(mark->text(), "UnMark String");
    EXPECT_EQ(w->dbgTranslation->cellBackground(1, 1, false), silver);
    EXPECT_EQ(w->dbgTranslation->cellBackground(1, 1, true), white); // selected keeps the standard drawing
    EXPECT_EQ(w->dbgTranslation->cellBackground(0, 1, false), white);

    mark->trigger();
    EXPECT_EQ(storedValue("fvPrint", "lgFrench", 2, "Translated"), false);
    w->PopupMenuPopupEvent();
    EXPECT_EQ(mark->text(), "Mark String");
    EXPECT_EQ(w->dbgTranslation->cellBackground(1, 1, false), white);
}

// Marking a row that another program marked meanwhile, or deleted, is refused; nothing is
// written and the window is not left editing.
TEST_F(TranslatorWindowTest, MarkingARowChangedElsewhereIsRefused)
{
    openWindow();
    chooseLanguage("French (France)");
    // This write goes through another connection, so the window still holds Translated = false for
    // row 0 (IDNo 1); toggling from that stale value is what must be refused, leaving the stored
    // true in place.
    db->connection().exec("UPDATE fvPrint SET Translated = 1 WHERE Language = 'lgFrench' AND IDNo = 1");
    w->FPopupMenu->actions().first()->trigger();
    ASSERT_EQ(boxes->texts(fvtest::RecordingDialogs::Kind::Error).size(), 1);
    EXPECT_TRUE(boxes->texts(fvtest::RecordingDialogs::Kind::Error).front().contains("another program has changed Translated"));
    EXPECT_EQ(w->session().tblTranslation->state(), plat::db::DatasetState::Browse);
    EXPECT_EQ(storedValue("fvPrint", "lgFrench", 1, "Translated"), true);
    boxes->clear();
}

// An empty Translated counts as false: marking sets it.
TEST_F(TranslatorWindowTest, MarkingANullFlagSetsIt)
{
    // Translated is passed as an empty value (null) here; MarkString treats null like false and so
    // writes true.
    db->addStrings("fvPrint", {{"lgGerman", 1, "Schliessen", {}, {}, "deu"}});
    db->addLanguage("lgGerman", "deu", {{1, "x"}}, {"fvIDE"});
    openWindow();
    chooseLanguage("German (Germany)");
    w->browsing().MarkString();
    EXPECT_EQ(storedValue("fvPrint", "lgGerman", 1, "Translated"), true);
}

// The navigation keys, typed into the edit box; the box still receives the key afterwards.
TEST_F(TranslatorWindowTest, NavigationKeysMoveTheTranslationView)
{
    // from and to are zero-based grid rows; setRecNo counts from one, hence from + 1 below.
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int from;
        int to;
    };
    // With four rows (0 to 3): Ctrl+End goes to 3, while End, Home, Ctrl+Up and Ctrl+Return leave
    // the row as it is. Ctrl+Shift+End acts as Ctrl+End, and Alt+Down moves like Down.
    const Case cases[] = {
        {Qt::Key_PageDown, Qt::NoModifier, 1, 2},  {Qt::Key_PageDown, Qt::ControlModifier, 1, 2},
        {Qt::Key_PageUp, Qt::NoModifier, 1, 0},    {Qt::Key_PageUp, Qt::ControlModifier, 1, 0},
        {Qt::Key_End, Qt::ControlModifier, 1, 3},  {Qt::Key_End, Qt::NoModifier, 1, 1},
        {Qt::Key_Home, Qt::ControlModifier, 2, 0}, {Qt::Key_Home, Qt::NoModifier, 2, 2},
        {Qt::Key_Return, Qt::NoModifier, 1, 2},    {Qt::Key_Return, Qt::ControlModifier, 1, 1},
        {Qt::Key_Enter, Qt::KeypadModifier, 1, 2}, {Qt::Key_Down, Qt::NoModifier, 1, 2},
        {Qt::Key_Up, Qt::NoModifier, 1, 0},
        {Qt::Key_Up, Qt::ControlModifier, 1, 1},
        {Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier, 0, 3}, // only Ctrl is examined
        {Qt::Key_Down, Qt::AltModifier, 0, 1},
    };
    openWindow();
    chooseLanguage("French (France)");
    for (const Case &c : cases) {
        // Keys print in hex so a failing case can be matched against Qt's key codes.
        SCOPED_TRACE(testing::Message() << "key " << std::hex << c.key << " modifiers " << c.modifiers);
        w->session().tblTranslation->setRecNo(c.from + 1);
        w->dbeTranslationString->setFocus();
        QTest::keyClick(w->dbeTranslationString, c.key, c.modifiers);
        // Both the dataset's row and the grid's current index are checked, so the view and the
        // data cannot drift apart.
        EXPECT_EQ(currentRow(), c.to);
        EXPECT_EQ(w->dbgTranslation->currentIndex().row(), c.to);
    }
    // Home alone is still the edit box's key: it moves the text cursor.
    w->session().tblTranslation->setRecNo(1);
    // With the cursor at 3, Home without Ctrl must bring it to 0: the key is left to the edit box,
    // not taken for navigation.
    w->dbeTranslationString->setCursorPosition(3);
    QTest::keyClick(w->dbeTranslationString, Qt::Key_Home);
    EXPECT_EQ(w->dbeTranslationString->cursorPosition(), 0);
}

TEST_F(TranslatorWindowTest, EnterPostsTheTypedTextAndMovesOn)
{
    openWindow();
    chooseLanguage("French (France)");
    // Return first posts the typed text to IDNo 1, then moves to row 1, whose fields show IDNo 2
    // with "Print" and "Imprimer".
    typeTranslation("Fermer!");
    QTest::keyClick(w->dbeTranslationString, Qt::Key_Return);
    EXPECT_EQ(storedValue("fvPrint", "lgFrench", 1), "Fermer!");
    EXPECT_EQ(currentRow(), 1);
    EXPECT_EQ(w->dbeTranslationString->text(), "Imprimer");
    EXPECT_EQ(w->dbtEnglishString->text(), "Print");
    EXPECT_EQ(w->dbtIDNo->text(), "2");

    // On the last row Enter cannot move, yet it stores what was typed; the view is at its end.
    w->session().tblTranslation->setRecNo(4);
    typeTranslation("Orphelin!");
    QTest::keyClick(w->dbeTranslationString, Qt::Key_Return);
    EXPECT_EQ(storedValue("fvPrint", "lgFrench", 4), "Orphelin!");
    EXPECT_EQ(currentRow(), 3);
    EXPECT_TRUE(w->session().tblTranslation->eof());
    w->PopupMenuPopupEvent();
    EXPECT_FALSE(w->FPopupMenu->actions().first()->isEnabled());
}

TEST_F(TranslatorWindowTest, OrderByTextSurvivesATabSwitch)
{
    openWindow();
    chooseLanguage("English (United States)");
    // The second entry orders by text, so Order() becomes 1 and the rows sort as Apply, Close,
    // Print.
    w->FOrderMenu->actions()[1]->trigger();
    EXPECT_EQ(w->selection().Order(), 1);
    EXPECT_FALSE(w->FOrderMenu->actions()[0]->isChecked());
    EXPECT_TRUE(w->FOrderMenu->actions()[1]->isChecked());
    EXPECT_EQ(gridRows(), (QStringList{"3 Apply", "1 Close", "2 Print"}));

    // Tab 1 switches to the IDE set; the text order carries over, and the current row returns to
    // the first one, IDNo 3.
    w->tbcStringSet->setCurrentIndex(1);
    EXPECT_EQ(w->selection().StringSet(), ssIDE);
    EXPECT_EQ(w->session().tblTranslation->tableName(), "fvIDE");
    EXPECT_EQ(gridRows(), (QStringList{"3 Apply", "1 Close", "2 Print"}));
    EXPECT_EQ(currentRow(), 0);
    EXPECT_EQ(w->dbtIDNo->text(), "3");

    w->FOrderMenu->actions()[0]->trigger();
    EXPECT_EQ(gridRows(), (QStringList{"1 Close", "2 Print", "3 Apply"}));
}

TEST_F(TranslatorWindowTest, UnknownOrderValueSortsByTextAndChecksNeither)
{
    openWindow();
    chooseLanguage("English (United States)");
    // 7 is neither order the menu offers: the grid still sorts by text, as for 1, but neither
    // entry is checked.
    w->selection().SetOrder(7);
    EXPECT_FALSE(w->FOrderMenu->actions()[0]->isChecked());
    EXPECT_FALSE(w->FOrderMenu->actions()[1]->isChecked());
    EXPECT_EQ(gridRows(), (QStringList{"3 Apply", "1 Close", "2 Print"}));
}

TEST_F(TranslatorWindowTest, SetStringIDNoLocatesTheStringOrStays)
{
    openWindow();
    chooseLanguage("French (France)");
    const struct {
        int id;
        int row;
    } cases[] = {{3, 2}, {-1, 2}, {99, 2}, {1, 0}};
    for (const auto &c : cases) {
        w->selection().SetStringIDNo(c.id);
        EXPECT_EQ(currentRow(), c.row) << c.id;
    }
    EXPECT_EQ(w->selection().StringIDNo(), 1);
}

TEST_F(TranslatorWindowTest, ClickingAGridRowMovesTheViewAndPostsTheEdit)
{
    openWindow();
    chooseLanguage("French (France)");
    typeTranslation("Fermer?");
    // Clicking row 2 posts the edit pending on row 0 (IDNo 1) before the view moves, so the stored
    // text and the new row are both checked.
    QTest::mouseClick(w->dbgTranslation->viewport(), Qt::LeftButton, {},
                      w->dbgTranslation->visualRect(w->dbgTranslation->model()->index(2, 1)).center());
    EXPECT_EQ(currentRow(), 2);
    EXPECT_EQ(storedValue("fvPrint", "lgFrench", 1), "Fermer?");
    EXPECT_EQ(w->dbtEnglishString->text(), "Apply");
}

TEST_F(TranslatorWindowTest, ScreenshotNameFollowsTheStringInEverySet)
{
    // A screenshot row named "ppPreview" for string 2; row 0 (IDNo 1) has none, so its name is
    // empty.
    db->addScreenShots({{"ppPreview", 2, 10, 20, 12, 40}});
    openWindow();
    chooseLanguage("French (France)");
    EXPECT_EQ(w->screenShots().BitmapFileName(), "");
    w->session().tblTranslation->next();
    EXPECT_EQ(w->screenShots().BitmapFileName(), "ppPreview");
    // Tab 3 is the fourth set; the same IDNo 2 row gets the same name there.
    w->tbcStringSet->setCurrentIndex(3);
    w->session().tblTranslation->next();
    EXPECT_EQ(w->screenShots().BitmapFileName(), "ppPreview"); // no set column: the same row serves every set
}

// A row click whose post is refused shows the error and keeps the edited row selected. The
// refusal here: the language was deleted and another added by another program, which hands
// the deleted rows' numbers to the new ones; the typed text must reach neither.
TEST_F(TranslatorWindowTest, RefusedPostOnARowClickKeepsTheRow)
{
    openWindow();
    chooseLanguage("French (France)");
    typeTranslation("Fermer tout");
    // The French rows are deleted and German rows with IDNo 1 to 3 added, reusing the deleted
    // numbers; posting "Fermer tout" must fail rather than land on German IDNo 1.
    db->connection().exec("DELETE FROM fvPrint WHERE Language <> 'lgEnglish'");
    db->addStrings("fvPrint", {{"lgGerman", 1, "Schließen", {}, false, "deu"}, {"lgGerman", 2, "Drucken", {}, false, "deu"},
                               {"lgGerman", 3, "Anwenden", {}, false, "deu"}});
    QTest::mouseClick(w->dbgTranslation->viewport(), Qt::LeftButton, {},
                      w->dbgTranslation->visualRect(w->dbgTranslation->model()->index(2, 1)).center());
    ASSERT_EQ(boxes->texts(fvtest::RecordingDialogs::Kind::Error).size(), 1);
    EXPECT_TRUE(boxes->texts(fvtest::RecordingDialogs::Kind::Error).front().contains("no longer exists"));
    EXPECT_EQ(currentRow(), 0);
    EXPECT_EQ(w->dbgTranslation->currentIndex().row(), 0);
    EXPECT_EQ(w->dbeTranslationString->text(), "Fermer tout");
    boxes->clear();
    // The error leaves the edit open with its text; cancel discards it, after which the German
    // rows must still hold their own strings.
    w->session().tblTranslation->cancel();
    EXPECT_EQ(storedValue("fvPrint", "lgGerman", 1), "Schließen");
    EXPECT_EQ(storedValue("fvPrint", "lgGerman", 2), "Drucken");
}

// A click on a long text in a narrow grid selects the row without scrolling sideways: the
// row numbers stay in view.
TEST_F(TranslatorWindowTest, ClickingALongTextDoesNotScrollTheGridSideways)
{
    // A 150-character text in row 2 (IDNo 3) makes its String column wider than the narrowed grid.
    db->connection().exec("UPDATE fvPrint SET String = ? WHERE Language = 'lgFrench' AND IDNo = 3", {QString(150, 'w')});
    openWindow();
    chooseLanguage("French (France)");
    w->Splitter1->setSizes({120, 700});
    QApplication::processEvents();
    ASSERT_LT(w->dbgTranslation->viewport()->width(), 40 + 200); // the String column does not fit
    // The click lands 5 pixels into column 1 of row 2; afterwards the horizontal scroll must stay
    // at 0 and column 0 at the left edge.
    QTest::mouseClick(w->dbgTranslation->viewport(), Qt::LeftButton, {},
                      QPoint(w->dbgTranslation->columnViewportPosition(1) + 5,
                             w->dbgTranslation->rowViewportPosition(2) + 3));
    EXPECT_EQ(currentRow(), 2);
    EXPECT_EQ(w->dbgTranslation->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(w->dbgTranslation->columnViewportPosition(0), 0);
}
