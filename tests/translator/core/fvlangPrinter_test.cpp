// fvlang print --device Printer as a user runs it, against the private print spooler
// (scripts/test-env.sh): the String Sets report reaches the PDF printer whole, on the report's
// paper; copies and a page selection; a queue that refuses is a failure naming it.
#include "support/printingSpooler.h"

#include "translator/stReportDef.h"

#include "platform/db/dbConnection.h"
#include "platform/graphics/Screen.h"
#include "report/engine/ppReport.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString tool = QStringLiteral(FV_BINARY_DIR "/bin/fvlang");

class FvlangPrinterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        database = dir.filePath(QStringLiteral("fvLang.mdb"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(FV_BINARY_DIR "/bin/Databases/fvLang.mdb"), database));
        QFile::setPermissions(database, QFile::ReadOwner | QFile::WriteOwner);
    }

    int run(const QStringList &arguments, QString *out, QString *err)
    {
        QProcess process;
        process.start(tool, QStringList{QStringLiteral("--database"), database, QStringLiteral("print"),
                                        QStringLiteral("--set"), QStringLiteral("fvPrint"), QStringLiteral("--order"),
                                        QStringLiteral("id"), QStringLiteral("--device"), QStringLiteral("Printer")}
                                + arguments);
        EXPECT_TRUE(process.waitForFinished(300000));
        *out = QString::fromUtf8(process.readAllStandardOutput());
        *err = QString::fromUtf8(process.readAllStandardError());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    QStringList ids()
    {
        plat::db::Connection connection;
        connection.open(database);
        QStringList result;
        for (const auto &row :
             connection.select(QStringLiteral("SELECT IDNo FROM fvPrint WHERE Language = 'lgCustom' ORDER BY IDNo"), {}).rows)
            result << row.at(0).toString();
        return result;
    }

    // The pages of the PDF the job made, as pdftotext reads them.
    QStringList printedPages(const fvtest::TestSpooler &spooler, const QStringList &before)
    {
        const QString pdf = fvtest::waitForPdf(spooler.pdfDir, before, QStringLiteral("Ordered by ID No."));
        EXPECT_FALSE(pdf.isEmpty()) << "no PDF arrived in " << spooler.pdfDir.toStdString();
        lastPdf = pdf;
        QStringList pages = fvtest::pdfText(pdf).split(QLatin1Char('\f'));
        if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
            pages.removeLast();
        return pages;
    }

    QTemporaryDir dir;
    QString database;
    QString lastPdf;
};

// The whole report through the spooler's default printer: every row in order and the page
// position on every page, on the paper of the report's setup; the job's number is printed.
TEST_F(FvlangPrinterTest, TheReportReachesThePdfPrinterWhole)
{
    FV_REQUIRE_SPOOLER(spooler);
    const QStringList before = fvtest::pdfFiles(spooler.pdfDir);
    QString out, err;
    ASSERT_EQ(run({}, &out, &err), 0) << err.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^%1-\\d+\\n$").arg(spooler.pdfPrinter)).match(out).hasMatch())
        << out.toStdString();

    const QStringList pages = printedPages(spooler, before);
    ASSERT_GT(pages.size(), 1);
    QStringList printed;
    static const QRegularExpression detail(QStringLiteral("^\\s*(\\d+)\\s"));
    for (qsizetype page = 0; page < pages.size(); ++page) {
        EXPECT_TRUE(pages[page].contains(QStringLiteral("Page %1 of %2").arg(page + 1).arg(pages.size())))
            << pages[page].toStdString();
        for (const QString &line : pages[page].split(QLatin1Char('\n')))
            if (const QRegularExpressionMatch m = detail.match(line); m.hasMatch())
                printed << m.captured(1);
    }
    EXPECT_EQ(printed, ids());

    plat::SetScreenPixelsPerInch(96);
    plat::db::Connection connection;
    connection.open(database);
    TstStringSetsReport report(connection, TstStringSetsReport::DefinitionFile(QStringLiteral(FV_BINARY_DIR "/bin")));
    const double width = report.Report().PrinterSetup().GetmmPaperWidth() * 72 / 25400.0;
    const double height = report.Report().PrinterSetup().GetmmPaperHeight() * 72 / 25400.0;
    plat::SetScreenPixelsPerInch(0);
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {lastPdf});
    ASSERT_TRUE(info.waitForFinished(30000));
    const QRegularExpressionMatch size = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)"))
                                             .match(QString::fromUtf8(info.readAllStandardOutput()));
    ASSERT_TRUE(size.hasMatch());
    EXPECT_NEAR(size.captured(1).toDouble(), width, 1.5);
    EXPECT_NEAR(size.captured(2).toDouble(), height, 1.5);
}

// Two collated copies of pages 2 and 3: the pages in copy order, still counted against the
// whole report.
TEST_F(FvlangPrinterTest, CopiesOfSelectedPages)
{
    FV_REQUIRE_SPOOLER(spooler);
    const QStringList before = fvtest::pdfFiles(spooler.pdfDir);
    QString out, err;
    ASSERT_EQ(run({QStringLiteral("--printer"), spooler.pdfPrinter, QStringLiteral("--copies"), QStringLiteral("2"),
                   QStringLiteral("--pages"), QStringLiteral("2-3")},
                  &out, &err),
              0)
        << err.toStdString();
    const QStringList pages = printedPages(spooler, before);
    ASSERT_EQ(pages.size(), 4);
    static const QRegularExpression position(QStringLiteral("Page (\\d+) of \\d+"));
    QStringList order;
    for (const QString &page : pages)
        order << position.match(page).captured(1);
    EXPECT_EQ(order, (QStringList{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("3")}));
}

// A range open at its end runs to the report's last page, which is not known when printing starts.
TEST_F(FvlangPrinterTest, PagesToTheEnd)
{
    FV_REQUIRE_SPOOLER(spooler);
    const QStringList before = fvtest::pdfFiles(spooler.pdfDir);
    QString out, err;
    ASSERT_EQ(run({QStringLiteral("--printer"), spooler.pdfPrinter, QStringLiteral("--pages"), QStringLiteral("2-")}, &out, &err), 0)
        << err.toStdString();
    static const QRegularExpression position(QStringLiteral("Page (\\d+) of (\\d+)"));
    QStringList order, expected;
    int count = 0;
    for (const QString &page : printedPages(spooler, before)) {
        const QRegularExpressionMatch m = position.match(page);
        order << m.captured(1);
        count = m.captured(2).toInt();
    }
    ASSERT_GE(count, 3);
    for (int n = 2; n <= count; ++n)
        expected << QString::number(n);
    EXPECT_EQ(order, expected);
}

// What cannot print is a failure that says why, and naming the queue where one is at fault.
TEST_F(FvlangPrinterTest, RefusalsFail)
{
    FV_REQUIRE_SPOOLER(spooler);
    struct Case { const char *what; QStringList arguments; QString message; int exit = 1; };
    const Case cases[] = {
        {"rejecting queue", {QStringLiteral("--printer"), spooler.rejectingPrinter}, spooler.rejectingPrinter},
        {"disabled queue", {QStringLiteral("--printer"), spooler.disabledPrinter}, spooler.disabledPrinter},
        {"no such queue", {QStringLiteral("--printer"), QStringLiteral("FV_Gone")}, QStringLiteral("FV_Gone")},
        {"no copies", {QStringLiteral("--copies"), QStringLiteral("0")}, QStringLiteral("--copies")},
        {"no pages", {QStringLiteral("--pages"), QStringLiteral("abc")}, QStringLiteral("--pages")},
        {"pages beyond the report", {QStringLiteral("--pages"), QStringLiteral("9999")}, QStringLiteral("no job")},
        // Refused as the file devices refuse it, before any job is made.
        {"language not in the database", {QStringLiteral("--language"), QStringLiteral("lgKlingon")},
         QStringLiteral("fvlang: Language lgKlingon is not in the string database.\n"), 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QList<int> jobsBefore = fvtest::spoolerJobIds(spooler.pdfPrinter);
        QString out, err;
        EXPECT_EQ(run(c.arguments, &out, &err), c.exit);
        EXPECT_EQ(fvtest::spoolerJobIds(spooler.pdfPrinter), jobsBefore);
        EXPECT_TRUE(out.isEmpty()) << out.toStdString();
        EXPECT_TRUE(err.contains(c.message)) << err.toStdString();
    }
}

} // namespace
