// The main window keeps what it shows true and on screen: Enter after the question about another
// translator's change goes on by one string, a long warning never widens the window, an empty
// grid shows no English text, a set that cannot be read shows no figures of another, the English
// column leaves the translation in view, and a hit of the find is shown whole.

#include "window2_fixture.h"

#include "translator/stStringFilter.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>

namespace {

// Questions asked in real message boxes, which the user answers from the keyboard (Enter on the
// default button): the box takes the keyboard focus while it is open, as on a desktop.
class KeyboardAnsweredDialogs : public fvtest::RecordingDialogs {
public:
    bool askQuestion(const QString &title, const QString &text) override
    {
        QTimer::singleShot(0, [] {
            QWidget *box = QApplication::activeModalWidget();
            if (box)
                QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Return);
        });
        asked << text;
        return plat::WidgetDialogs().askQuestion(title, text);
    }
    QStringList asked;
};

class WindowFitTest : public Window2Test {
protected:
    // Keeps a picture of the window where FV_SCREENSHOT_DIR names a folder.
    void picture(const QString &name)
    {
        const QString folder = qEnvironmentVariable("FV_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            EXPECT_TRUE(w->grab().save(folder + '/' + name + ".png"));
        }
    }
};

class ConflictEnterTest : public WindowFitTest, public ::testing::WithParamInterface<FvDbFixture::Engine> {
protected:
    FvDbFixture::Engine engine() const override { return GetParam(); }
};

} // namespace

// Enter stores the typed text, meets the other translator's change, asks, and goes on to the
// next string: one string, not two (the next string would be skipped unseen).
TEST_P(ConflictEnterTest, EnterAfterTheQuestionGoesOnByOneString)
{
    db->addStrings("fvPrint", {{"lgEnglish", 4, "Cancel", {}, false, "eng"}, {"lgFrench", 4, "Annuler", {}, false, "fra"}});
    openWindow();
    ASSERT_TRUE(w->session().tblTranslation->locate("IDNo", 2));
    w->activateWindow();
    w->dbeTranslationString->setFocus();
    QTest::keyClick(w->dbeTranslationString, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w->dbeTranslationString, "Imprimez");
    db->connection().exec("UPDATE \"fvPrint\" SET \"String\" = 'Imprimer (autre)' WHERE \"Language\" = 'lgFrench' AND \"IDNo\" = 2");

    KeyboardAnsweredDialogs answers;
    QTest::keyClick(w->dbeTranslationString, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(answers.asked.size(), 1);
    EXPECT_EQ(storedRows("fvPrint", "lgFrench").at(1), "2 Imprimez 0"); // Enter chose "keep yours"
    EXPECT_EQ(currentIDNo(), 3);
}

INSTANTIATE_TEST_SUITE_P(Engines, ConflictEnterTest, ::testing::ValuesIn(FvDbFixture::engines()), FvDbFixture::engineName);

// A warning far wider than the screen (every character a code page cannot hold, named) is cut
// to the status bar's room, whole in its tip; the window keeps its width, before and after.
TEST_F(WindowFitTest, ALongWarningNeverWidensTheWindow)
{
    openWindow();
    QApplication::processEvents();
    const int width = w->width();
    const int screen = w->screen()->availableGeometry().width();
    ASSERT_TRUE(w->session().tblTranslation->locate("IDNo", 2));
    QString foreign;
    for (char16_t c = 0x4E00; c < 0x4E00 + 60; ++c)
        foreign += QChar(c);
    w->dbeTranslationString->selectAll();
    type(w->dbeTranslationString, foreign);
    QApplication::processEvents();
    ASSERT_TRUE(w->lblProblems->text().contains("U+4E3B"));
    const QString warning = w->lblProblems->text();
    EXPECT_GT(QFontMetrics(w->lblProblems->font()).horizontalAdvance(warning), 2 * screen);
    picture("long-warning");

    EXPECT_EQ(w->width(), width);
    EXPECT_LE(w->minimumSizeHint().width(), std::min(width, screen));
    EXPECT_LE(w->lblProblems->width(), w->sbStatus->width());
    EXPECT_EQ(w->lblProblems->toolTip(), warning);
    // Gone again with the problem; the window as it was.
    w->dbeTranslationString->selectAll();
    type(w->dbeTranslationString, "Imprimer");
    QApplication::processEvents();
    EXPECT_TRUE(w->lblProblems->text().isEmpty());
    EXPECT_TRUE(w->lblProblems->toolTip().isEmpty());
    EXPECT_EQ(w->width(), width);
}

// A filter that lets no string through leaves nothing to translate: the entry line shows no
// English text and no number, which would belong to no row of the grid.
TEST_F(WindowFitTest, AnEmptyGridShowsNoEnglishText)
{
    openWindow();
    ASSERT_EQ(w->dbtIDNo->text(), "1");
    chooseFilter(sfSameAsEnglish);
    ASSERT_TRUE(gridRows().isEmpty());
    EXPECT_EQ(w->dbtEnglishString->text(), "");
    EXPECT_EQ(w->dbtIDNo->text(), "");
    chooseFilter(sfAllStrings);
    EXPECT_EQ(w->dbtIDNo->text(), "1");
    EXPECT_EQ(w->dbtEnglishString->text(), "Close");
}

// A set whose table cannot be read shows no figures: those of the set before would be taken
// for its own.
TEST_F(WindowFitTest, ASetThatCannotBeReadShowsNoFiguresOfAnother)
{
    openWindow();
    ASSERT_TRUE(w->lblProgress->text().startsWith("Print: 0/3")) << w->lblProgress->text().toStdString();
    db->connection().exec("DROP TABLE \"fvScript\"");
    w->tbcStringSet->setCurrentIndex(ssScript);
    const QStringList errors = takeErrors();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().contains("fvScript")) << errors.front().toStdString();
    EXPECT_EQ(w->lblProgress->text(), "");
    EXPECT_TRUE(gridRows().isEmpty());
}

// The English column at the window's first size leaves the translation beside it in view.
TEST_F(WindowFitTest, TheEnglishColumnLeavesTheTranslationInView)
{
    openWindow();
    QApplication::processEvents();
    w->actShowEnglish->trigger();
    QApplication::processEvents();
    picture("english-column");
    const QHeaderView *header = w->dbgTranslation->horizontalHeader();
    const int room = w->dbgTranslation->viewport()->width();
    ASSERT_EQ(w->dbgTranslation->gridModel().columnCount(), 3);
    // Each text column has a fair part of the room, and the translation ends inside it.
    EXPECT_GE(header->sectionSize(1), 40);
    EXPECT_GE(header->sectionSize(2), 40);
    EXPECT_LE(header->sectionViewportPosition(2) + header->sectionSize(2), room);
    EXPECT_EQ(w->dbgTranslation->horizontalScrollBar()->value(), 0);
}

// F3 to a hit far below the grid's visible rows shows the hit's row whole, in the middle.
TEST_F(WindowFitTest, StepToAHitFurtherDownShowsItsRowWhole)
{
    std::vector<plat::db::fvlang::StringRow> rows;
    for (int id = 4; id <= 120; ++id) {
        const QString text = id == 90 ? QStringLiteral("Zebra") : QStringLiteral("Text %1").arg(id);
        rows.push_back({"lgEnglish", id, text, {}, false, "eng"});
        rows.push_back({"lgFrench", id, text, {}, false, "fra"});
    }
    db->addStrings("fvPrint", rows);
    db->connection().exec("UPDATE fvPrint SET String = 'Zebra' WHERE IDNo = 2");
    openWindow();
    w->activateWindow(); // F3 is a shortcut of the active window
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    w->ShowFindBar();
    type(w->edtFind, "zebra");
    QApplication::processEvents();
    ASSERT_EQ(currentIDNo(), 2);
    QTest::keyClick(w->edtFind, Qt::Key_F3);
    QApplication::processEvents();
    ASSERT_EQ(currentIDNo(), 90);
    picture("find-hit");

    const QModelIndex hit = w->dbgTranslation->currentIndex();
    ASSERT_TRUE(hit.isValid());
    const QRect row = w->dbgTranslation->visualRect(hit);
    const int height = w->dbgTranslation->viewport()->height();
    EXPECT_GE(row.top(), 0);
    EXPECT_LE(row.bottom(), height - 1);
    // The grid scrolls by whole rows: the middle within a row or two.
    EXPECT_LE(std::abs(row.center().y() - height / 2), 2 * row.height());
}
