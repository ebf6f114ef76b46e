// The suggestions pane under the edit box: the memory's matches for the current string, a
// translation posted in the window suggested for the next string with the same English, Ctrl+n
// taking one into the edit box, and a hidden pane looking nothing up.
#include "window2_fixture.h"

#include "translator/window/stSuggestionsPane.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocumentFragment>

namespace {

class SuggestionsTest : public Window2Test {
protected:
    void SetUp() override
    {
        Window2Test::SetUp();
        // Two strings of Print with the same English, neither translated yet.
        db->addStrings("fvPrint", {{"lgEnglish", 4, "Save report", {}, false, "eng"},
                                   {"lgEnglish", 5, "Save report", {}, false, "eng"},
                                   {"lgFrench", 4, "Save report", {}, false, "fra"},
                                   {"lgFrench", 5, "Save report", {}, false, "fra"}});
    }

    TstSuggestionsPane *pane() const { return w->pnlSuggestions; }

    // The pane's lines once the lookup for the current string has answered.
    QStringList shownLines()
    {
        QElapsedTimer timer;
        timer.start();
        while (pane()->lblTitle->text().endsWith(QStringLiteral("looking...")) && timer.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        QStringList lines;
        for (QLabel *line : pane()->lines)
            if (!line->text().isEmpty())
                lines << QTextDocumentFragment::fromHtml(line->text()).toPlainText().simplified();
        return lines;
    }

    void goTo(int id)
    {
        w->selection().SetStringIDNo(id);
        QApplication::processEvents();
    }
};

} // namespace

TEST_F(SuggestionsTest, APostedTranslationIsSuggestedForTheNextStringWithTheSameEnglish)
{
    openWindow();
    goTo(1);
    // Every other set translates "Close" the same way: one suggestion, not the string's own.
    EXPECT_EQ(shownLines(), QStringList{u"Ctrl+1 100 Fermer IDE 1: Close"_qs});

    goTo(4);
    EXPECT_EQ(shownLines(), QStringList());
    EXPECT_EQ(pane()->lblTitle->text(), u"Suggestions: none"_qs);
    w->dbeTranslationString->selectAll();
    type(w->dbeTranslationString, u"Enregistrer le rapport"_qs);
    QTest::keyClick(w->dbeTranslationString, Qt::Key_Return); // posts and moves on to 5
    ASSERT_EQ(currentIDNo(), 5);
    EXPECT_EQ(shownLines(), QStringList{u"Ctrl+1 100 Enregistrer le rapport Print 4: Save report"_qs});

    QTest::keyClick(w->dbeTranslationString, Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(w->dbeTranslationString->text(), u"Enregistrer le rapport"_qs);
    QTest::keyClick(w->dbeTranslationString, Qt::Key_Return);
    EXPECT_EQ(storedRows("fvPrint", "lgFrench").filter(QRegularExpression(u"^5 "_qs)), QStringList{u"5 Enregistrer le rapport 0"_qs});
}

TEST_F(SuggestionsTest, ShowsTheStringTheWindowStandsOnAndNothingWhenHidden)
{
    openWindow();
    // Moving on before any answer came: only the last string's suggestions are shown.
    w->selection().SetStringIDNo(1);
    w->selection().SetStringIDNo(2);
    w->selection().SetStringIDNo(3);
    EXPECT_EQ(shownLines(), QStringList{u"Ctrl+1 100 Appliquer IDE 3: Apply"_qs});

    w->SetShowSuggestions(false);
    EXPECT_FALSE(pane()->isVisible());
    goTo(1);
    EXPECT_EQ(shownLines(), QStringList());
    // Ctrl+1 takes nothing from a hidden pane.
    QTest::keyClick(w->dbeTranslationString, Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(w->dbeTranslationString->text(), u"Fermer"_qs);
}
