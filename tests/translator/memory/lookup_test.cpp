// Suggestions looked up off the window's thread: answers come back through the event loop, the
// caller never waits, and only the latest request is answered.
#include "translator/stMemoryLookup.h"

#include "platform/db/qstring_printer.h"
#include "support/fvdb_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>

#include <gtest/gtest.h>

#include <thread>

namespace {

class MemoryLookupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.addLanguage(u"lgEnglish"_qs, u"eng"_qs, {{1, u"Cancel"_qs}, {2, u"Close"_qs}, {3, u"Print"_qs}}, {u"fvIDE"_qs});
        db.addLanguage(u"lgGerman"_qs, u"deu"_qs, {{1, u"Abbrechen"_qs}, {2, u"Schließen"_qs}, {3, u"Print"_qs}}, {u"fvIDE"_qs});
        TstTranslationMemory memory(db.connection());
    }

    // Runs the event loop until `done` or `milliseconds` have passed.
    template <typename Done>
    bool waitFor(Done done, int milliseconds = 5000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < milliseconds)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    FvDbFixture db;
    QObject window;
    std::vector<TstMemoryAnswer> answers;
};

QStringList targets(const TstMemoryAnswer &answer)
{
    QStringList list;
    for (const TstMemoryMatch &m : answer.Matches)
        list << m.Unit.Target;
    return list;
}

} // namespace

TEST_F(MemoryLookupTest, OnlyTheLatestRequestIsAnswered)
{
    TstMemoryLookup lookup(db.databasePath(), &window, [&](const TstMemoryAnswer &a) { answers.push_back(a); });
    // Moving on through three strings before any answer is shown.
    lookup.Request(u"Cancel"_qs, u"lgGerman"_qs);
    lookup.Request(u"Print"_qs, u"lgGerman"_qs);
    const uint64_t last = lookup.Request(u"Close"_qs, u"lgGerman"_qs);
    ASSERT_TRUE(waitFor([&] { return !answers.empty(); }));
    // Whatever was looked up on the way, only the string the window stands on is answered.
    QCoreApplication::processEvents();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers.front().Request, last);
    EXPECT_EQ(targets(answers.front()), QStringList{u"Schließen"_qs});
    EXPECT_TRUE(answers.front().Error.isEmpty());
}

TEST_F(MemoryLookupTest, SeesWhatTheWindowPostedAndDropsCancelledRequests)
{
    TstMemoryLookup lookup(db.databasePath(), &window, [&](const TstMemoryAnswer &a) { answers.push_back(a); });
    db.connection().exec(u"UPDATE \"fvIDE\" SET \"String\" = 'Drucken' WHERE \"Language\" = 'lgGerman' AND \"IDNo\" = 3"_qs);
    lookup.Request(u"Print"_qs, u"lgGerman"_qs);
    ASSERT_TRUE(waitFor([&] { return !answers.empty(); }));
    EXPECT_EQ(targets(answers.back()), QStringList{u"Drucken"_qs});

    answers.clear();
    lookup.Request(u"Cancel"_qs, u"lgGerman"_qs);
    lookup.Cancel();
    // Long enough for an answer to come, were one sent.
    waitFor([&] { return !answers.empty(); }, 500);
    EXPECT_TRUE(answers.empty());
}

TEST_F(MemoryLookupTest, AnswersWithTheReasonWhenTheDatabaseCannotBeRead)
{
    TstMemoryLookup lookup(db.programDir() + u"Databases/missing.mdb"_qs, &window, [&](const TstMemoryAnswer &a) { answers.push_back(a); });
    lookup.Request(u"Cancel"_qs, u"lgGerman"_qs);
    ASSERT_TRUE(waitFor([&] { return !answers.empty(); }));
    EXPECT_TRUE(answers.front().Matches.empty());
    EXPECT_TRUE(answers.front().Error.contains(u"missing.mdb"_qs)) << answers.front().Error.toStdString();
}

TEST_F(MemoryLookupTest, NothingArrivesOnceTheLookupIsGone)
{
    {
        TstMemoryLookup lookup(db.databasePath(), &window, [&](const TstMemoryAnswer &a) { answers.push_back(a); });
        lookup.Request(u"Cancel"_qs, u"lgGerman"_qs);
        // The answer is posted but not yet delivered when the lookup goes.
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 300)
            std::this_thread::yield();
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(answers.empty());
}
