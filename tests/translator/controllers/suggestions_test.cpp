// The suggestions without a window: what the pane is told while the lookup runs and when it
// answers, and why there are none on a database that cannot take the memory.

#include "controller_fixture.h"

#include "translator/controllers/stSuggestionsController.h"

#include <QCoreApplication>
#include <QElapsedTimer>

// Each test builds the controller itself, after setting up the database (and, in one test, the
// session) as it needs.
class SuggestionsControllerTest : public ControllerTest {
protected:
    void TearDown() override
    {
        suggestions.reset();
        // Clears the write check a test installed on Connection, so it does not carry into later
        // tests.
        plat::db::Connection::setWriteCheck({});
        ControllerTest::TearDown();
    }

    void makeController()
    {
        suggestions = std::make_unique<TstSuggestionsController>(*session, *selection);
        // Each call replaces lines, problem and waiting with the latest state; a line reads score,
        // translation, origin, e.g. "100 Fermer la fenêtre IDE 1".
        suggestions->OnChanged = [this](const std::vector<TstSuggestionsController::TstSuggestion> &shown, const QString &why,
                                        bool looking) {
            lines.clear();
            for (const auto &s : shown)
                lines << QStringLiteral("%1 %2 %3").arg(s.Score).arg(s.Translation, s.Origin);
            problem = why;
            waiting = looking;
        };
    }

    void waitForAnswer()
    {
        QElapsedTimer timer;
        timer.start();
        // Runs queued events in 20 ms slices until OnChanged reports the lookup done or 10 s pass;
        // a timeout leaves waiting true for the test to catch.
        while (waiting && timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    std::unique_ptr<TstSuggestionsController> suggestions;
    QStringList lines;
    QString problem;
    bool waiting = false;
};

TEST_F(SuggestionsControllerTest, TellsThePaneItIsLookingThenShowsTheAnswer)
{
    // The English "Close" of fvIDE 1 is the same text as Print 1's, so its French is expected as a
    // suggestion.
    db->addLanguage("lgEnglish", "eng", {{1, "Close"}}, {"fvIDE"});
    db->addStrings("fvIDE", {{"lgFrench", 1, "Fermer la fenêtre", {}, true, "fra"}});
    makeController();
    suggestions->Refresh();
    // Refresh returns while the lookup still runs: the pane is told it is looking, with no lines
    // yet.
    EXPECT_TRUE(waiting);
    EXPECT_TRUE(lines.isEmpty());
    waitForAnswer();
    EXPECT_FALSE(waiting);
    // Print 1 is the string itself: not a suggestion for it.
    EXPECT_EQ(lines, QStringList{"100 Fermer la fenêtre IDE 1"});
    ASSERT_NE(suggestions->Suggestion(1), nullptr);
    EXPECT_EQ(suggestions->Suggestion(1)->Translation, "Fermer la fenêtre");
    // With one suggestion shown, only Suggestion(1) has one.
    EXPECT_EQ(suggestions->Suggestion(2), nullptr);
}

TEST_F(SuggestionsControllerTest, SaysWhyOnADatabaseThatCannotTakeTheMemory)
{
    plat::db::Connection::setWriteCheck([](const QString &) { return QStringLiteral("the folder cannot be written to"); });
    // Reopened after the write check is set, so the session's connection is opened under it.
    openSession();
    makeController();
    suggestions->Refresh();
    // No lookup is started; the reason is reported at once instead.
    EXPECT_FALSE(waiting);
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_TRUE(problem.contains("the folder cannot be written to")) << problem.toStdString();
}
