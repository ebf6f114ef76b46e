// The translator's workbench in the main window: find bar, filter, marking and jumping under a
// filter, the progress figures and window, the checks beside the edit box, the English column.

#include "window2_fixture.h"

#include "translator/stProgressDlg.h"
#include "translator/stStringFilter.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace {

class WorkbenchTest : public Window2Test {
protected:
    void SetUp() override
    {
        Window2Test::SetUp();
        // Print also holds a string with an accent, one with a problem and an empty one; Close is marked.
        db->addStrings("fvPrint", {{"lgEnglish", 4, "Due date", {}, false, "eng"},
                                   {"lgEnglish", 5, "Printing <page>...", {}, false, "eng"},
                                   {"lgEnglish", 6, "Cancel", {}, false, "eng"},
                                   {"lgFrench", 4, "Échéance", {}, false, "fra"},
                                   {"lgFrench", 5, "Impression", {}, false, "fra"},
                                   {"lgFrench", 6, "", {}, false, "fra"}});
        db->connection().exec("UPDATE fvPrint SET Translated = 1 WHERE Language = 'lgFrench' AND IDNo = 1");
    }

    QList<int> gridIDNos() const
    {
        QList<int> ids;
        for (const QString &row : gridRows())
            ids << row.section(' ', 0, 0).toInt();
        return ids;
    }
};

} // namespace

TEST_F(WorkbenchTest, FindBarFindsTextsAndNumbersAndSteps)
{
    openWindow();
    EXPECT_FALSE(w->pnlFind->isVisible());
    QTest::keyClick(w->dbeTranslationString, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(w->pnlFind->isVisible());
    EXPECT_TRUE(w->edtFind->hasFocus());

    struct Case {
        QString text;
        int idNo;      // where the view is afterwards
        QString count; // what the bar says
    };
    const Case cases[] = {
        {"ECHEANCE", 4, "1 of 1"},   // accents and letter case of the translation
        {"due dàte", 4, "1 of 1"},   // the English text
        {"3", 3, "1 of 1"},          // the number
        {"zzz", 3, "No matches"},    // no hit: the view stays
        {"e", 1, "1 of 6"},          // every French text or its English one holds an e
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        w->edtFind->clear();
        type(w->edtFind, c.text);
        EXPECT_EQ(currentIDNo(), c.idNo);
        EXPECT_EQ(w->lblFindCount->text(), c.count);
    }
    // F3 and Shift+F3 step through the hits, wrapping at both ends.
    const std::pair<QKeySequence, std::pair<int, QString>> steps[] = {
        {QKeySequence(Qt::Key_F3), {2, "2 of 6"}},
        {QKeySequence(Qt::SHIFT | Qt::Key_F3), {1, "1 of 6"}},
        {QKeySequence(Qt::SHIFT | Qt::Key_F3), {6, "6 of 6"}},
        {QKeySequence(Qt::Key_F3), {1, "1 of 6"}},
    };
    for (const auto &[key, expected] : steps) {
        SCOPED_TRACE(key.toString().toStdString());
        QTest::keySequence(w.get(), key);
        EXPECT_EQ(currentIDNo(), expected.first);
        EXPECT_EQ(w->lblFindCount->text(), expected.second);
    }
    // The next hit goes from the string the translator moved to.
    ASSERT_TRUE(w->session().tblTranslation->locate("IDNo", 4));
    EXPECT_EQ(w->lblFindCount->text(), "4 of 6");
    QTest::keyClick(w->edtFind, Qt::Key_Return);
    EXPECT_EQ(currentIDNo(), 5);
    EXPECT_EQ(w->lblFindCount->text(), "5 of 6");
    // Away from the hits the bar says how many there are.
    w->edtFind->clear();
    type(w->edtFind, "ECHEANCE");
    ASSERT_TRUE(w->session().tblTranslation->locate("IDNo", 1));
    EXPECT_EQ(w->lblFindCount->text(), "1 match");

    QTest::keyClick(w->edtFind, Qt::Key_Escape);
    EXPECT_FALSE(w->pnlFind->isVisible());
}

TEST_F(WorkbenchTest, FilterNarrowsTheGridSurvivesSwitchesAndIsSaved)
{
    openWindow();
    const std::pair<TstStringFilter, QList<int>> cases[] = {
        {sfNotMarked, {2, 3, 4, 5, 6}}, {sfEmpty, {6}}, {sfSameAsEnglish, {}}, {sfHasProblems, {5}}, {sfAllStrings, {1, 2, 3, 4, 5, 6}}};
    for (const auto &[filter, expected] : cases) {
        SCOPED_TRACE(stStringFilterCaption(filter).toStdString());
        chooseFilter(filter);
        EXPECT_EQ(gridIDNos(), expected);
        EXPECT_TRUE(w->FFilterMenu->actions().at(filter)->isChecked());
    }

    // The filter stays through a change of language and of string set, and the string stays
    // current when the new filter shows it.
    chooseFilter(sfNotMarked);
    ASSERT_TRUE(w->session().tblTranslation->locate("IDNo", 3));
    w->FFilterMenu->actions().at(sfEmpty)->trigger();
    EXPECT_EQ(gridIDNos(), QList<int>{6});
    w->FFilterMenu->actions().at(sfNotMarked)->trigger();
    languageEntry("Klingon")->trigger();
    EXPECT_EQ(gridIDNos(), QList<int>{1});
    languageEntry("French (France)")->trigger();
    w->tbcStringSet->setCurrentIndex(ssIDE);
    EXPECT_EQ(gridIDNos(), (QList<int>{1, 2, 3}));
    EXPECT_EQ(w->cbxFilter->currentIndex(), sfNotMarked);
    w->tbcStringSet->setCurrentIndex(ssPrint);
    EXPECT_EQ(gridIDNos(), (QList<int>{2, 3, 4, 5, 6}));

    // Saved with the window state, restored at the next start.
    closeWindow();
    openWindow();
    EXPECT_EQ(w->selection().Filter(), sfNotMarked);
    EXPECT_EQ(w->cbxFilter->currentText(), "Not marked translated");
    EXPECT_EQ(gridIDNos(), (QList<int>{2, 3, 4, 5, 6}));
}

TEST_F(WorkbenchTest, MarkingUnderTheNotMarkedFilterGoesOnWithTheNextString)
{
    openWindow();
    chooseFilter(sfNotMarked);
    EXPECT_EQ(w->lblProgress->text(), "Print: 1/6 marked translated, 1 empty");
    const struct {
        int at;
        int after;
    } cases[] = {{3, 4}, {6, 5}}; // the following string; at the end, the one before
    for (const auto &c : cases) {
        ASSERT_TRUE(w->session().tblTranslation->locate("IDNo", c.at));
        w->dbeTranslationString->setFocus();
        QTest::keyClick(w->dbeTranslationString, Qt::Key_M, Qt::ControlModifier);
        EXPECT_FALSE(gridIDNos().contains(c.at));
        EXPECT_EQ(currentIDNo(), c.after);
    }
    EXPECT_EQ(storedRows("fvPrint", "lgFrench"),
              (QStringList{"1 Fermer 1", "2 Imprimer 0", "3 Appliquer 1", "4 Échéance 0", "5 Impression 0", "6  1"}));
    EXPECT_EQ(w->lblProgress->text(), "Print: 3/6 marked translated, 1 empty");

    // Without a filter that hides marked strings, the marked string stays where it is.
    chooseFilter(sfAllStrings);
    ASSERT_TRUE(w->session().tblTranslation->locate("IDNo", 2));
    w->actMark->trigger();
    EXPECT_EQ(currentIDNo(), 2);
    EXPECT_EQ(gridIDNos().size(), 6);
}

// The prior and next buttons offer a move only where the grid has a row to move to, however the
// row was reached: a filter, a mark that took the string out of the view, the keys, the buttons.
TEST_F(WorkbenchTest, PriorAndNextButtonsOfferOnlyTheMovesTheGridHas)
{
    openWindow();
    QToolButton *prior = w->DBNavigator1->button(plat::DbNavigator::nbPrior);
    QToolButton *next = w->DBNavigator1->button(plat::DbNavigator::nbNext);
    auto key = [this](Qt::Key k) { QTest::keyClick(w->dbeTranslationString, k, Qt::ControlModifier); };
    const struct {
        const char *what;
        std::function<void()> act;
        int current;
        const char *offered;
    } steps[] = {
        {"a filter leaving one row", [&] { chooseFilter(sfEmpty); }, 6, "- -"},
        {"next on the only row", [&] { QTest::mouseClick(next, Qt::LeftButton); }, 6, "- -"},
        {"a filter of five rows", [&] { chooseFilter(sfNotMarked); }, 6, "prior -"},
        {"the first row", [&] { key(Qt::Key_Home); }, 2, "- next"},
        {"marking it", [&] { key(Qt::Key_M); }, 3, "- next"},
        {"next", [&] { QTest::mouseClick(next, Qt::LeftButton); }, 4, "prior next"},
        {"the last row", [&] { key(Qt::Key_End); }, 6, "prior -"},
        {"next on the last row", [&] { QTest::mouseClick(next, Qt::LeftButton); }, 6, "prior -"},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(currentIDNo(), step.current);
        EXPECT_EQ(QString(prior->isEnabled() ? "prior" : "-") + ' ' + (next->isEnabled() ? "next" : "-"),
                  QString::fromLatin1(step.offered));
    }
}

TEST_F(WorkbenchTest, NextStringNotMarkedWrapsWithANote)
{
    openWindow();
    db->connection().exec("UPDATE fvPrint SET Translated = 1 WHERE Language = 'lgFrench' AND IDNo IN (3, 4)");
    w->tbcStringSet->setCurrentIndex(ssIDE);
    w->tbcStringSet->setCurrentIndex(ssPrint); // reads the marks again
    ASSERT_TRUE(w->session().tblTranslation->locate("IDNo", 2));
    const struct {
        int to;
        bool wrapped;
    } steps[] = {{5, false}, {6, false}, {2, true}};
    for (const auto &s : steps) {
        w->sbStatus->clearMessage();
        QTest::keyClick(w->dbeTranslationString, Qt::Key_Down, Qt::ControlModifier);
        EXPECT_EQ(currentIDNo(), s.to);
        EXPECT_EQ(w->sbStatus->currentMessage().startsWith("Wrapped to the top"), s.wrapped) << w->sbStatus->currentMessage().toStdString();
    }
}

TEST_F(WorkbenchTest, ChecksWarnBesideTheEditBoxAndNeverRefuse)
{
    openWindow();
    ASSERT_TRUE(w->session().tblTranslation->locate("IDNo", 5));
    EXPECT_TRUE(w->actProblems->isVisible());
    EXPECT_TRUE(w->actProblems->toolTip().contains("&lt;page&gt; is missing")) << w->actProblems->toolTip().toStdString();
    EXPECT_EQ(w->lblProblems->text(), "Check: placeholders: <page> is missing; ending: the English ends with \"...\", "
                                      "the translation does not");

    // Typing a faithful text clears the warning; a faulty one is stored all the same.
    w->dbeTranslationString->selectAll();
    type(w->dbeTranslationString, "Impression de la page <page>...");
    EXPECT_FALSE(w->actProblems->isVisible());
    ASSERT_TRUE(w->session().tblTranslation->locate("IDNo", 2));
    w->dbeTranslationString->selectAll();
    type(w->dbeTranslationString, "&Imprimer...");
    QTest::keyClick(w->dbeTranslationString, Qt::Key_Return);
    EXPECT_EQ(currentIDNo(), 3);
    ASSERT_TRUE(w->session().tblTranslation->locate("IDNo", 2));
    EXPECT_TRUE(w->lblProblems->text().contains("ending: the translation ends with \"...\""));
    EXPECT_EQ(storedRows("fvPrint", "lgFrench").mid(1, 4),
              (QStringList{"2 &Imprimer... 0", "3 Appliquer 0", "4 Échéance 0", "5 Impression de la page <page>... 0"}));
    // A string without problems shows none.
    ASSERT_TRUE(w->session().tblTranslation->locate("IDNo", 1));
    EXPECT_FALSE(w->actProblems->isVisible());
    EXPECT_TRUE(w->lblProblems->text().isEmpty());
}

TEST_F(WorkbenchTest, ProgressWindowShowsEveryLanguageAndSet)
{
    openWindow();
    QStringList french;
    QTimer::singleShot(0, [&] {
        auto *dialog = dynamic_cast<TstProgressDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        const QTableWidget *grid = dialog->grdProgress;
        for (int row = 0; row < grid->rowCount(); ++row) {
            if (grid->item(row, 0)->text() != "French (France)")
                continue;
            for (int column = 0; column < grid->columnCount(); ++column)
                french << grid->item(row, column)->text();
            EXPECT_TRUE(grid->item(row, 0)->font().bold());
        }
        EXPECT_EQ(grid->rowCount(), 3);
        dialog->reject();
    });
    w->actProgress->trigger();
    EXPECT_EQ(french, (QStringList{"French (France)", "1/6 marked, 1 empty", "0/3 marked", "0/3 marked", "0/3 marked",
                                   "1/15 marked, 1 empty"}));
}

TEST_F(WorkbenchTest, EnglishColumnIsOptionalAndSaved)
{
    openWindow();
    auto columns = [this] { return w->dbgTranslation->gridModel().columnCount(); };
    EXPECT_EQ(columns(), 2); // the window opens as it always did
    w->actShowEnglish->trigger();
    ASSERT_EQ(columns(), 3);
    const auto &model = w->dbgTranslation->gridModel();
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "English");
    EXPECT_EQ(model.data(model.index(3, 1), Qt::DisplayRole).toString(), "Due date");
    EXPECT_EQ(model.data(model.index(3, 2), Qt::DisplayRole).toString(), "Échéance");
    w->tbcStringSet->setCurrentIndex(ssIDE);
    EXPECT_EQ(model.data(model.index(1, 1), Qt::DisplayRole).toString(), "Print");

    closeWindow();
    openWindow();
    EXPECT_TRUE(w->actShowEnglish->isChecked());
    EXPECT_EQ(columns(), 3);
    w->actShowEnglish->trigger();
    EXPECT_EQ(columns(), 2);
}

TEST_F(WorkbenchTest, FindBarFilterAndWarningShowTogetherWithoutCoveringTheWindow)
{
    openWindow();
    w->resize(875, 690);
    QTest::qWait(100); // a real display places the window asynchronously
    chooseFilter(sfNotMarked);
    w->ShowFindBar();
    type(w->edtFind, "impr");
    QApplication::processEvents();
    ASSERT_EQ(currentIDNo(), 2);
    ASSERT_TRUE(w->session().tblTranslation->locate("IDNo", 5));
    // A note of the start-up (this language is not checked for spelling) stands in the status
    // bar for a few seconds in place of the problems; this test is about where everything sits.
    w->sbStatus->clearMessage();
    QApplication::processEvents();

    // Everything the workbench adds is on screen at once; the find bar sits over the grid and
    // the grid, the entry line and the status bar do not overlap.
    for (QWidget *shown : {static_cast<QWidget *>(w->pnlFind), static_cast<QWidget *>(w->sbStatus),
                           static_cast<QWidget *>(w->cbxFilter), static_cast<QWidget *>(w->lblProblems)})
        EXPECT_TRUE(shown->isVisible());
    EXPECT_TRUE(w->actProblems->isVisible());
    auto rect = [this](const QWidget *c) { return QRect(c->mapTo(w.get(), QPoint(0, 0)), c->size()); };
    EXPECT_LE(rect(w->pnlFind).bottom(), rect(w->dbgTranslation).top());
    EXPECT_GE(rect(w->pnlFind).top(), rect(w->tbcStringSet).bottom());
    // The status bar is one line at the bottom; the window's own area reaches down to it.
    EXPECT_EQ(w->sbStatus->height(), w->sbStatus->sizeHint().height());
    EXPECT_EQ(rect(w->sbStatus).bottom(), w->height() - 1);
    EXPECT_EQ(rect(w->Splitter1).bottom() + 1, rect(w->sbStatus).top());
    EXPECT_EQ(rect(w->ScrollBox1).bottom(), rect(w->Splitter1).bottom());

    // FV_SCREENSHOT=<file.png> keeps a picture of the window (run under a real display to see it).
    const QString picture = qEnvironmentVariable("FV_SCREENSHOT");
    if (!picture.isEmpty()) {
        EXPECT_TRUE(w->grab().save(picture));
    }
}
