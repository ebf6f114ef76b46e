// fvlang on a team's database where several translators work at once, and on a server that
// does not answer.
#include "support/fvdb_fixture.h"
#include "support/stallingRelay.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

namespace {

const QString tool = QStringLiteral(FV_BINARY_DIR "/bin/fvlang");

struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

ToolRun finished(QProcess &process)
{
    EXPECT_TRUE(process.waitForFinished(60000)) << process.arguments().join(u' ').toStdString();
    ToolRun run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

class FvlangServerTest : public ::testing::TestWithParam<FvDbFixture::Engine> {
protected:
    void SetUp() override
    {
        FV_REQUIRE_ENGINE(GetParam());
        ASSERT_TRUE(QFileInfo(tool).isExecutable()) << "build the fvlang target: " << tool.toStdString();
        db.addLanguage(u"lgEnglish"_qs, u"eng"_qs, {{1, u"Close"_qs}, {2, u"Print"_qs}});
    }

    std::unique_ptr<QProcess> start(const QStringList &arguments)
    {
        auto process = std::make_unique<QProcess>();
        process->start(tool, QStringList{u"--database"_qs, db.databasePath()} + arguments);
        return process;
    }

    // Languages of the IDE set with their extensions, "name=ext" sorted.
    QStringList catalogue()
    {
        QStringList pairs;
        for (const auto &row : db.connection().select(u"SELECT DISTINCT \"Language\", \"Extension\" FROM \"fvIDE\""_qs).rows)
            pairs << row.at(0).toString() + u'=' + row.at(1).toString();
        pairs.sort();
        return pairs;
    }

    FvDbFixture db{GetParam()};
};

} // namespace

// Two translators add a language with the same extension at the same moment: one gets it, the
// other is told as if it had come second, and the database holds one language of that
// extension (their compiled modules would otherwise overwrite each other).
TEST_P(FvlangServerTest, TwoAddingTheSameExtensionAtOnceGetOneLanguage)
{
    if (GetParam() == FvDbFixture::Engine::PostgreSQL) {
        // The copy is made slow, so both runs surely read the catalogue while the other one
        // is still copying.
        db.connection().exec(u"CREATE FUNCTION slow() RETURNS trigger LANGUAGE plpgsql AS "
                             "$$BEGIN PERFORM pg_sleep(1.5); RETURN NULL; END$$"_qs);
        db.connection().exec(u"CREATE TRIGGER slow AFTER INSERT ON \"fvPrint\" FOR EACH STATEMENT EXECUTE FUNCTION slow()"_qs);
    }
    auto first = start({u"add-language"_qs, u"Klingon"_qs, u"kli"_qs});
    auto second = start({u"add-language"_qs, u"Klingonese"_qs, u"KLI"_qs});
    const ToolRun runs[] = {finished(*first), finished(*second)};
    const int winner = runs[0].exitCode == 0 ? 0 : 1;
    const ToolRun &won = runs[winner];
    const ToolRun &lost = runs[1 - winner];
    EXPECT_EQ(won.exitCode, 0) << won.err.toStdString();
    EXPECT_EQ(lost.exitCode, 1) << lost.out.toStdString();
    const QString extension = winner == 0 ? u"KLI"_qs : u"kli"_qs; // the loser's own spelling
    EXPECT_EQ(lost.err, u"fvlang: Language Extension: "_qs + extension + u" already exists.\n"_qs);
    EXPECT_EQ(catalogue(), (QStringList{winner == 0 ? u"Klingon=kli"_qs : u"Klingonese=KLI"_qs, u"lgEnglish=eng"_qs}));

    // Afterwards, one after the other, the same words.
    auto again = start({u"add-language"_qs, u"Klingonish"_qs, u"kli"_qs});
    EXPECT_EQ(finished(*again).err, u"fvlang: Language Extension: kli already exists.\n"_qs);
}

INSTANTIATE_TEST_SUITE_P(Engines, FvlangServerTest, ::testing::ValuesIn(FvDbFixture::engines()), FvDbFixture::engineName);

// A server that takes the connection and never answers: fvlang gives up after the setting's
// time limit and names the server, instead of waiting for ever.
TEST(FvlangSilentServer, GivesUpAndNamesTheServer)
{
    ASSERT_TRUE(QFileInfo(tool).isExecutable()) << "build the fvlang target: " << tool.toStdString();
    const int listening = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listening, 4), 0);
    ASSERT_EQ(::getsockname(listening, reinterpret_cast<sockaddr *>(&address), &length), 0);
    const QString setting =
        QStringLiteral("host=127.0.0.1 port=%1 dbname=strings user=translator connect_timeout=2").arg(ntohs(address.sin_port));

    QElapsedTimer clock;
    clock.start();
    QProcess process;
    process.start(tool, {u"--database"_qs, setting, u"languages"_qs});
    const ToolRun run = finished(process);
    ::close(listening);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, u"fvlang: cannot open the string database: The server did not answer within 2 seconds ("_qs + setting
                           + u")\n"_qs);
    EXPECT_LT(clock.elapsed(), 10000);
}

// A server that stops answering once fvlang is connected: fvlang gives up after the statement
// limit and the time the server is given to answer, names the server, and ends.
TEST(FvlangSilentServer, AServerThatStopsAnsweringLaterIsGivenUpToo)
{
    FV_REQUIRE_ENGINE(FvDbFixture::Engine::PostgreSQL);
    ASSERT_TRUE(QFileInfo(tool).isExecutable()) << "build the fvlang target: " << tool.toStdString();
    StallingRelay relay(testServerSocket());
    const QString setting = settingFor(relay);
    // Opening passes; the first statement on the string tables is held.
    relay.holdStatementWith("fvIDE");
    QElapsedTimer clock;
    clock.start();
    QProcess process;
    process.start(tool, {u"--database"_qs, setting, u"languages"_qs});
    const ToolRun run = finished(process);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(u"The server did not answer within 3 seconds"_qs)) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(setting)) << run.err.toStdString();
    EXPECT_LT(clock.elapsed(), 10000);
}
