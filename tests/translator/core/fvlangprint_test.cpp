// fvlang print as a user runs it: the String Sets report of the bundled database written by the
// built program to the file devices, read back and compared with what the engine makes in-process.
#include "support/recordingDevice.h"

#include "translator/stReportDef.h"

#include "platform/db/dbConnection.h"
#include "platform/graphics/Screen.h"
#include "report/devices/ppFilDevArchive.h"
#include "report/engine/ppReport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString tool = QStringLiteral(FV_BINARY_DIR "/bin/fvlang");

class FvlangPrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::SetScreenPixelsPerInch(96);
        ppRegisterDrawCommandClasses();
        ASSERT_TRUE(dir.isValid());
        database = dir.filePath(QStringLiteral("fvLang.mdb"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(FV_BINARY_DIR "/bin/Databases/fvLang.mdb"), database));
        QFile::setPermissions(database, QFile::ReadOwner | QFile::WriteOwner);
    }
    void TearDown() override { plat::SetScreenPixelsPerInch(0); }

    int run(const QStringList &arguments, QString *err = nullptr)
    {
        QProcess process;
        process.start(tool, QStringList{QStringLiteral("--database"), database} + arguments);
        EXPECT_TRUE(process.waitForFinished(300000));
        if (err)
            *err = QString::fromUtf8(process.readAllStandardError());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    QStringList idsOf(const QString &table)
    {
        plat::db::Connection connection;
        connection.open(database);
        QStringList ids;
        for (const auto &row :
             connection.select(QStringLiteral("SELECT IDNo FROM %1 WHERE Language = 'lgCustom' ORDER BY IDNo").arg(table), {}).rows)
            ids << row.at(0).toString();
        return ids;
    }

    QTemporaryDir dir;
    QString database;
};

// Every row of the custom language in identifier order, under a header and above a footer that
// name the set and the order on every page, with the page position at the right (the Script set
// fits one page, the Print set takes several).
TEST_F(FvlangPrintTest, ReportTextFileListsTheSetByIdentifier)
{
    for (const QString &set : {QStringLiteral("fvScript"), QStringLiteral("fvPrint")}) {
        SCOPED_TRACE(set.toStdString());
        const QString out = dir.filePath(set + QStringLiteral(".txt"));
        QString err;
        ASSERT_EQ(run({QStringLiteral("print"), QStringLiteral("--set"), set, QStringLiteral("--order"), QStringLiteral("id"),
                       QStringLiteral("--device"), QStringLiteral("ReportTextFile"), QStringLiteral("--out"), out},
                      &err),
                  0)
            << err.toStdString();
        EXPECT_FALSE(err.contains(QStringLiteral("pages done"))) << err.toStdString(); // no progress off a terminal
        QFile file(out);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));

        QStringList ids, bars;
        static const QRegularExpression detail(QStringLiteral("^\\s*(\\d+)\\s"));
        for (const QString &line : lines) {
            if (line.contains(QStringLiteral("English Strings")))
                bars << line;
            else if (const QRegularExpressionMatch m = detail.match(line); m.hasMatch())
                ids << m.captured(1);
        }
        EXPECT_EQ(ids, idsOf(set));
        ASSERT_FALSE(bars.isEmpty());
        ASSERT_EQ(bars.size() % 2, 0);
        const int pages = static_cast<int>(bars.size() / 2);
        EXPECT_EQ(pages > 1, set == QStringLiteral("fvPrint"));
        for (int i = 0; i < bars.size(); ++i) {
            SCOPED_TRACE(bars[i].toStdString());
            EXPECT_TRUE(bars[i].contains(set));
            EXPECT_TRUE(bars[i].contains(QStringLiteral("Ordered by ID No.")));
            EXPECT_TRUE(bars[i].endsWith(QStringLiteral("Page %1 of %2").arg(i / 2 + 1).arg(pages)));
        }
    }
}

// The PDF the tool writes is searchable: its text holds every row of the set in identifier order
// and the page position on every page (the Script set fits one page, the Print set takes several).
TEST_F(FvlangPrintTest, PdfHoldsEveryRowAndThePagePositionOnEachPage)
{
    for (const QString &set : {QStringLiteral("fvScript"), QStringLiteral("fvPrint")}) {
        SCOPED_TRACE(set.toStdString());
        const QString out = dir.filePath(set + QStringLiteral(".pdf"));
        QString err;
        ASSERT_EQ(run({QStringLiteral("print"), QStringLiteral("--set"), set, QStringLiteral("--order"), QStringLiteral("id"),
                       QStringLiteral("--device"), QStringLiteral("PDF"), QStringLiteral("--out"), out},
                      &err),
                  0)
            << err.toStdString();
        QProcess pdftotext;
        pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), out, QStringLiteral("-")});
        ASSERT_TRUE(pdftotext.waitForFinished(60000));
        ASSERT_EQ(pdftotext.exitCode(), 0) << pdftotext.readAllStandardError().toStdString();
        // pdftotext ends every page with a form feed.
        QStringList pages = QString::fromUtf8(pdftotext.readAllStandardOutput()).split(QLatin1Char('\f'));
        ASSERT_TRUE(pages.last().trimmed().isEmpty());
        pages.removeLast();
        EXPECT_EQ(pages.size() > 1, set == QStringLiteral("fvPrint"));

        QStringList ids;
        static const QRegularExpression detail(QStringLiteral("^\\s*(\\d+)\\s"));
        for (qsizetype page = 0; page < pages.size(); ++page) {
            SCOPED_TRACE(page + 1);
            EXPECT_TRUE(pages[page].contains(QStringLiteral("Page %1 of %2").arg(page + 1).arg(pages.size())))
                << pages[page].toStdString();
            for (const QString &line : pages[page].split(QLatin1Char('\n')))
                if (const QRegularExpressionMatch m = detail.match(line); m.hasMatch())
                    ids << m.captured(1);
        }
        EXPECT_EQ(ids, idsOf(set));
    }
}

// An archive the tool wrote holds, page by page, the pages the engine generates for the same
// report.
TEST_F(FvlangPrintTest, AnArchiveReadsBackAsTheGeneratedPages)
{
    const QString out = dir.filePath(QStringLiteral("script.raf"));
    QString err;
    ASSERT_EQ(run({QStringLiteral("print"), QStringLiteral("--set"), QStringLiteral("fvScript"), QStringLiteral("--order"),
                   QStringLiteral("id"), QStringLiteral("--device"), QStringLiteral("ArchiveFile"), QStringLiteral("--out"), out},
                  &err),
              0)
        << err.toStdString();

    plat::db::Connection connection;
    connection.open(database);
    TstStringSetsReport report(connection, TstStringSetsReport::DefinitionFile(QStringLiteral(FV_BINARY_DIR "/bin")));
    report.SetStringSet(ssScript);
    report.SetOrder(soIDNo);
    std::vector<std::unique_ptr<TppPage>> generated;
    RecordingDevice device;
    device.afterPage = [&](TppPage &page) {
        if (device.GetIsRequestedPage() && !device.GetIsMessagePage()) {
            generated.push_back(std::make_unique<TppPage>());
            generated.back()->Assign(page);
        }
    };
    device.SetPublisher(&report.Report().Publisher());
    report.Report().PrintToDevices();
    device.SetPublisher(nullptr);

    TppArchiveReader archive(out);
    ASSERT_EQ(archive.GetPageCount(), static_cast<int32_t>(generated.size()));
    ASSERT_FALSE(generated.empty());
    for (int32_t i = 0; i < archive.GetPageCount(); ++i) {
        SCOPED_TRACE(i + 1);
        const std::unique_ptr<TppPage> read = archive.ReadPage(i);
        EXPECT_EQ(read->GetAbsolutePageNo(), generated[static_cast<size_t>(i)]->GetAbsolutePageNo());
        QString difference;
        EXPECT_TRUE(read->EqualTo(*generated[static_cast<size_t>(i)], difference)) << difference.toStdString();
    }
}

// The data export writes every row of the set on a line of its own, its identifier first.
TEST_F(FvlangPrintTest, TextFileExportsOneLinePerRow)
{
    const QString out = dir.filePath(QStringLiteral("script.csv"));
    QString err;
    ASSERT_EQ(run({QStringLiteral("print"), QStringLiteral("--set"), QStringLiteral("fvScript"), QStringLiteral("--order"),
                   QStringLiteral("id"), QStringLiteral("--device"), QStringLiteral("TextFile"), QStringLiteral("--out"), out},
                  &err),
              0)
        << err.toStdString();
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList ids;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n")))
        ids << line.section(QLatin1Char(','), 0, 0);
    EXPECT_EQ(ids, idsOf(QStringLiteral("fvScript")));
}

TEST_F(FvlangPrintTest, OnlyFileDevicesAndKnownSetsAreAccepted)
{
    QString err;
    EXPECT_EQ(run({QStringLiteral("print"), QStringLiteral("--set"), QStringLiteral("fvScript"), QStringLiteral("--device"),
                   QStringLiteral("Screen")},
                  &err),
              2);
    EXPECT_TRUE(err.contains(QStringLiteral("--device must be ArchiveFile, TextFile, ReportTextFile, PDF or Printer, not Screen"))) << err.toStdString();
    EXPECT_EQ(run({QStringLiteral("print"), QStringLiteral("--set"), QStringLiteral("Preview"), QStringLiteral("--device"),
                   QStringLiteral("TextFile")},
                  &err),
              2);
    EXPECT_TRUE(err.contains(QStringLiteral("--set must be Print, IDE, Query or Script (or fvPrint, fvIDE, fvQuery, fvScript), not Preview")))
        << err.toStdString();
}

} // namespace
