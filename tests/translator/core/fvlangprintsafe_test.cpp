// fvlang print as a user runs it when things go wrong: a misspelt language, a set without rows,
// a run killed half-way. The file under --out is the earlier one or the complete new one, never
// anything between, and nothing else is left in its folder.
#include "support/fvdb_fixture.h"

#include "platform/graphics/Screen.h"
#include "report/devices/ppFilDevArchive.h"
#include "report/publish/ppDrwCmd.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

const QString tool = QStringLiteral(FV_BINARY_DIR "/bin/fvlang");

QByteArray contents(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

class FvlangPrintSafeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // The custom language lists a few strings of the Script set; lgEmpty has none there.
        db.addLanguage(QStringLiteral("lgCustom"), QStringLiteral("cst"), {{1, QStringLiteral("Close")}, {2, QStringLiteral("print")}});
        db.addLanguage(QStringLiteral("lgEmpty"), QStringLiteral("emp"), {{1, QStringLiteral("Zu")}}, {QStringLiteral("fvIDE")});
    }

    ToolRun fvlang(const QStringList &arguments, const QString &workDir = {})
    {
        QProcess process;
        if (!workDir.isEmpty())
            process.setWorkingDirectory(workDir);
        process.start(tool, QStringList{QStringLiteral("--database"), db.databasePath()} + arguments);
        EXPECT_TRUE(process.waitForFinished(300000)) << arguments.join(u' ').toStdString();
        ToolRun run;
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    QString path(const QString &name) const { return folder.filePath(name); }
    QStringList entries() const { return QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot); }
    FvDbFixture db;
    QTemporaryDir folder;
};

const QStringList devices{QStringLiteral("ArchiveFile"), QStringLiteral("TextFile"), QStringLiteral("ReportTextFile"), QStringLiteral("PDF")};

// A print that cannot list anything fails, says why, and leaves the earlier file as it was (on
// every device): a language the database does not hold is refused as a bad command line, a set
// without rows of the language fails.
TEST_F(FvlangPrintSafeTest, APrintWithNothingToListLeavesTheEarlierFile)
{
    const QString out = path(QStringLiteral("keep.out"));
    const struct {
        const char *language;
        int exitCode;
        QString message;
    } cases[] = {
        {"lgGermna", 2, QStringLiteral("fvlang: Language lgGermna is not in the string database.")},
        {"lgEmpty", 1, QStringLiteral("fvlang: fvScript holds no strings of lgEmpty; %1 was not written").arg(out)},
    };
    for (const auto &c : cases) {
        for (const QString &device : devices) {
            SCOPED_TRACE(QStringLiteral("%1 on %2").arg(QLatin1String(c.language), device).toStdString());
            QFile earlier(out);
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write("the earlier report");
            earlier.close();
            const ToolRun run = fvlang({QStringLiteral("print"), QStringLiteral("--set"), QStringLiteral("fvScript"), QStringLiteral("--device"),
                                        device, QStringLiteral("--language"), QLatin1String(c.language), QStringLiteral("--out"), out});
            EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
            EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
            EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
            EXPECT_EQ(contents(out), "the earlier report");
            EXPECT_EQ(entries(), QStringList{QStringLiteral("keep.out")});
        }
    }
}

// Every command takes a set by its name and by its table's name, in any letter case; an unknown
// set is refused naming both forms, and the help says so.
TEST_F(FvlangPrintSafeTest, SetsAreNamedEitherWayInEveryCommand)
{
    for (const QString &set : {QStringLiteral("Script"), QStringLiteral("fvScript"), QStringLiteral("SCRIPT"), QStringLiteral("fvscript")}) {
        SCOPED_TRACE(set.toStdString());
        ToolRun run = fvlang({QStringLiteral("print"), QStringLiteral("--set"), set, QStringLiteral("--device"), QStringLiteral("TextFile"),
                              QStringLiteral("--out"), path(QStringLiteral("script.txt"))});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        run = fvlang({QStringLiteral("check"), QStringLiteral("--language"), QStringLiteral("lgCustom"), QStringLiteral("--set"), set});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    }
    for (const QString &command : {QStringLiteral("print"), QStringLiteral("check")}) {
        SCOPED_TRACE(command.toStdString());
        QStringList arguments{command, QStringLiteral("--set"), QStringLiteral("Preview"), QStringLiteral("--language"), QStringLiteral("lgCustom")};
        if (command == QStringLiteral("print"))
            arguments << QStringLiteral("--device") << QStringLiteral("PDF");
        ToolRun run = fvlang(arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains(QStringLiteral("--set must be Print, IDE, Query or Script (or fvPrint, fvIDE, fvQuery, fvScript), not Preview")))
            << run.err.toStdString();
        run = fvlang({command, QStringLiteral("--help")});
        EXPECT_TRUE(run.out.simplified().contains(QStringLiteral("fvPrint, fvIDE, fvQuery or fvScript (letter case ignored)"))) << run.out.toStdString();
    }
}

// check tells its findings (1) from its failures (2); so does every command for a language the
// database does not hold.
TEST_F(FvlangPrintSafeTest, AnUnknownLanguageIsACommandLineError)
{
    const QStringList commands[] = {
        {QStringLiteral("check"), QStringLiteral("--language"), QStringLiteral("Klingon")},
        {QStringLiteral("export-rc"), QStringLiteral("--language"), QStringLiteral("Klingon"), QStringLiteral("--out"), folder.path()},
        {QStringLiteral("import-rc"), QStringLiteral("--language"), QStringLiteral("Klingon"), QStringLiteral("--from"), folder.path()},
        {QStringLiteral("delete-language"), QStringLiteral("Klingon")},
        {QStringLiteral("print"), QStringLiteral("--set"), QStringLiteral("IDE"), QStringLiteral("--device"), QStringLiteral("PDF"),
         QStringLiteral("--language"), QStringLiteral("Klingon"), QStringLiteral("--out"), path(QStringLiteral("k.pdf"))},
    };
    for (const QStringList &arguments : commands) {
        SCOPED_TRACE(arguments.first().toStdString());
        const ToolRun run = fvlang(arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains(QStringLiteral("Language Klingon is not in the string database"))) << run.err.toStdString();
    }
    EXPECT_TRUE(entries().isEmpty()) << entries().join(u' ').toStdString();
    // A database that cannot be opened is a failure of check, not a finding.
    QProcess process;
    process.start(tool, {QStringLiteral("--database"), path(QStringLiteral("none.mdb")), QStringLiteral("check"), QStringLiteral("--language"),
                         QStringLiteral("lgCustom")});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 2);
}

// An output that is the database being read (by its name, through a link, or as standard output
// redirected into it) is refused as a bad command line, and the database stays as it was.
TEST_F(FvlangPrintSafeTest, TheDatabaseIsNeverTheOutput)
{
    const QByteArray before = contents(db.databasePath());
    const QString link = path(QStringLiteral("strings.mdb"));
    ASSERT_TRUE(QFile::link(db.databasePath(), link));
    for (const QString &out : {db.databasePath(), link, QStringLiteral("/dev/stdout")}) {
        SCOPED_TRACE(out.toStdString());
        QProcess process;
        if (out == QStringLiteral("/dev/stdout"))
            process.setStandardOutputFile(db.databasePath(), QIODevice::Append);
        process.start(tool, {QStringLiteral("--database"), db.databasePath(), QStringLiteral("print"), QStringLiteral("--set"),
                             QStringLiteral("Script"), QStringLiteral("--device"), QStringLiteral("TextFile"), QStringLiteral("--out"), out});
        ASSERT_TRUE(process.waitForFinished(300000));
        EXPECT_EQ(process.exitCode(), 2);
        const QString err = QString::fromUtf8(process.readAllStandardError());
        EXPECT_TRUE(err.contains(QStringLiteral("fvlang: --out %1 is the string database being read").arg(out))) << err.toStdString();
        EXPECT_EQ(contents(db.databasePath()), before);
    }
}

// Device names are taken in any letter case, as set names are; a command-line run writes only
// its own lines on standard error, also where the desktop session's variables are not set
// (cron, containers).
TEST_F(FvlangPrintSafeTest, DevicesInAnyCaseAndNothingButTheToolsOwnMessages)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    const struct {
        const char *device, *file, *start;
    } cases[] = {{"pdf", "script.pdf", "%PDF-"}, {"TEXTFILE", "script.txt", "1,"}, {"archivefile", "script.raf", ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.device);
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(tool, {QStringLiteral("--database"), db.databasePath(), QStringLiteral("print"), QStringLiteral("--set"),
                             QStringLiteral("Script"), QStringLiteral("--device"), QLatin1String(c.device), QStringLiteral("--out"),
                             path(QLatin1String(c.file))});
        ASSERT_TRUE(process.waitForFinished(300000));
        EXPECT_EQ(process.exitCode(), 0);
        EXPECT_EQ(QString::fromUtf8(process.readAllStandardError()), QString());
        EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()).trimmed(), path(QLatin1String(c.file)));
        EXPECT_TRUE(contents(path(QLatin1String(c.file))).startsWith(c.start));
    }
}

// The data export and the page picture, printed without --out, get files of their own.
TEST_F(FvlangPrintSafeTest, TheTwoTextDevicesDefaultToDifferentFiles)
{
    for (const QString &device : {QStringLiteral("TextFile"), QStringLiteral("ReportTextFile")}) {
        const ToolRun run = fvlang({QStringLiteral("print"), QStringLiteral("--set"), QStringLiteral("fvScript"), QStringLiteral("--device"), device},
                                   folder.path());
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    }
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("fvScript.prn"), QStringLiteral("fvScript.txt")}));
    EXPECT_TRUE(contents(path(QStringLiteral("fvScript.txt"))).startsWith("1,"));
    EXPECT_TRUE(contents(path(QStringLiteral("fvScript.prn"))).contains("Ordered by String"));
}

// Standard output redirected into a file is written where the redirect stands, in order with
// what the shell writes around it: a redirect that appends keeps the earlier lines, and two
// prints into one redirect keep both reports.
TEST_F(FvlangPrintSafeTest, StandardOutputIntoARedirectKeepsWhatIsAroundIt)
{
    const QString reference = path(QStringLiteral("reference.txt"));
    ASSERT_EQ(fvlang({QStringLiteral("print"), QStringLiteral("--set"), QStringLiteral("Script"), QStringLiteral("--device"),
                      QStringLiteral("TextFile"), QStringLiteral("--out"), reference})
                  .exitCode,
              0);
    const QByteArray report = contents(reference);
    ASSERT_FALSE(report.isEmpty());
    const QString print = QStringLiteral("'%1' --database '%2' print --set Script --device TextFile --out /dev/stdout")
                              .arg(tool, db.databasePath());
    const QString log = path(QStringLiteral("log"));
    QProcess shell;
    shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo prev > '%1'; %2 >> '%1'; { echo H; %2; echo F; } >> '%1'")
                                                                    .arg(log, print)});
    ASSERT_TRUE(shell.waitForFinished(300000));
    ASSERT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
    EXPECT_EQ(contents(log), "prev\n" + report + "H\n" + report + "F\n");
}

// An archive written to standard output through a pipe is a whole archive, and nothing else is
// written there.
TEST_F(FvlangPrintSafeTest, AnArchiveGoesThroughAPipe)
{
    QProcess process;
    process.start(tool, {QStringLiteral("--database"), db.databasePath(), QStringLiteral("print"), QStringLiteral("--set"), QStringLiteral("Script"),
                         QStringLiteral("--device"), QStringLiteral("ArchiveFile"), QStringLiteral("--out"), QStringLiteral("/dev/stdout")});
    ASSERT_TRUE(process.waitForFinished(300000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QByteArray bytes = process.readAllStandardOutput();
    EXPECT_FALSE(bytes.endsWith("/dev/stdout\n")) << "the file's name followed the archive";
    QFile piped(path(QStringLiteral("piped.raf")));
    ASSERT_TRUE(piped.open(QIODevice::WriteOnly));
    piped.write(bytes);
    piped.close();
    ppRegisterDrawCommandClasses();
    TppArchiveReader reader(piped.fileName());
    ASSERT_EQ(reader.GetPageCount(), 1);
    EXPECT_EQ(reader.ReadPage(0)->GetAbsolutePageNo(), 1);
}

// A print killed at any moment leaves the earlier file byte for byte or the whole new one, and
// nothing else in the folder nor in the temporary folder: PDF and archive over a set of some
// thousand strings, killed at moments spread over the time a whole run takes.
TEST(FvlangPrintKilled, LeavesTheEarlierFileOrTheWholeNewOne)
{
    FvDbFixture db;
    std::vector<std::pair<int32_t, QString>> strings;
    for (int32_t id = 1; id <= 2000; ++id)
        strings.emplace_back(id, QStringLiteral("String number %1 of the generated set").arg(id));
    db.addLanguage(QStringLiteral("lgCustom"), QStringLiteral("cst"), strings, {QStringLiteral("fvScript")});
    db.addLanguage(QStringLiteral("lgCustom"), QStringLiteral("cst"), {{1, QStringLiteral("x")}}, {QStringLiteral("fvIDE")});
    QTemporaryDir folder;
    QTemporaryDir tempFolder, runtimeFolder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), tempFolder.path());
    // Qt's runtime folder would otherwise be made in the temporary folder.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder.path());
    plat::SetScreenPixelsPerInch(96);
    ppRegisterDrawCommandClasses();

    for (const QString &device : {QStringLiteral("ArchiveFile"), QStringLiteral("PDF")}) {
        SCOPED_TRACE(device.toStdString());
        const QString out = folder.filePath(QStringLiteral("report.out"));
        const auto start = [&](QProcess &process, const QString &order) {
            process.setProcessEnvironment(environment);
            process.start(tool, {QStringLiteral("--database"), db.databasePath(), QStringLiteral("print"), QStringLiteral("--set"),
                                 QStringLiteral("fvScript"), QStringLiteral("--order"), order, QStringLiteral("--device"), device,
                                 QStringLiteral("--out"), out});
        };
        // The number of pages in a complete file; 0 for anything else.
        const auto completePages = [&](const QString &name) -> int {
            if (device == QStringLiteral("PDF")) {
                QProcess info;
                info.start(QStringLiteral("pdfinfo"), {name});
                info.waitForFinished(60000);
                const QString text = QString::fromUtf8(info.readAllStandardOutput());
                const qsizetype at = text.indexOf(QStringLiteral("Pages:"));
                return info.exitCode() == 0 && at >= 0 ? text.mid(at + 6).section(u'\n', 0, 0).trimmed().toInt() : 0;
            }
            try {
                TppArchiveReader reader(name);
                for (int32_t i = 0; i < reader.GetPageCount(); ++i)
                    reader.ReadPage(i);
                return reader.GetPageCount();
            } catch (const EPrintError &) {
                return 0;
            }
        };

        // The earlier file: the same set by identifier. The whole new run is timed.
        QProcess first;
        start(first, QStringLiteral("id"));
        ASSERT_TRUE(first.waitForFinished(600000));
        ASSERT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
        const QByteArray earlier = contents(out);
        QFile::remove(out);
        QElapsedTimer timer;
        timer.start();
        QProcess whole;
        start(whole, QStringLiteral("string"));
        ASSERT_TRUE(whole.waitForFinished(600000));
        ASSERT_EQ(whole.exitCode(), 0) << whole.readAllStandardError().toStdString();
        const qint64 runMs = timer.elapsed();
        const int pages = completePages(out);
        ASSERT_GT(pages, 10);

        int keptEarlier = 0;
        for (const double moment : {0.1, 0.3, 0.5, 0.7, 0.85, 0.95}) {
            SCOPED_TRACE(moment);
            QFile file(out);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(earlier);
            file.close();
            QProcess killed;
            start(killed, QStringLiteral("string"));
            ASSERT_TRUE(killed.waitForStarted());
            QThread::msleep(static_cast<unsigned long>(runMs * moment));
            ::kill(static_cast<pid_t>(killed.processId()), SIGKILL);
            killed.waitForFinished(60000);
            EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                      QStringList{QStringLiteral("report.out")});
            EXPECT_EQ(QDir(tempFolder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                      QStringList());
            const QByteArray left = contents(out);
            if (left == earlier)
                ++keptEarlier;
            else
                EXPECT_EQ(completePages(out), pages) << "a partial file of " << left.size() << " bytes";
        }
        // Most moments fall inside the run: the kill landed while it was writing.
        EXPECT_GE(keptEarlier, 3);
    }
    plat::SetScreenPixelsPerInch(0);
}

} // namespace
