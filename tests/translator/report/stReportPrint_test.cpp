// Printing the String Sets list from its preview window: the Print button, the print dialog
// answered as a user would, the private print spooler (scripts/test-env.sh) writing the job as a
// PDF, and the preview as the user finds it afterwards.
#include "translator/stReport.h"

#include "support/fvdb_fixture.h"
#include "support/printingSpooler.h"
#include "support/scopedConfigHome.h"
#include "support/ui_recording_dialogs.h"

#include "platform/db/dbConnection.h"
#include "platform/graphics/Screen.h"
#include "report/devices/ppDevScreen.h"
#include "report/devices/ppPrinterDevice.h"
#include "report/engine/ppReport.h"
#include "report/model/ppClass.h"
#include "report/preview/ppCancelDialog.h"
#include "report/preview/ppPreview.h"
#include "report/preview/ppPrintDialog.h"
#include "report/preview/ppPrvDlg.h"
#include "report/preview/ppViewer.h"
#include "report/publish/ppDeviceRegistry.h"
#include "report/publish/ppDrwCmdPage.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>

namespace {

using Kind = fvtest::RecordingDialogs::Kind;

QString bundledDefinition()
{
    return TstStringSetsReport::DefinitionFile(QStringLiteral(FV_BINARY_DIR "/bin"));
}

// Paper size of the first page of a PDF in points, from pdfinfo.
QSizeF pdfPaper(const QString &path)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    if (!info.waitForFinished(30000))
        return {};
    const QRegularExpression size(QStringLiteral(R"(Page size:\s+([\d.]+) x ([\d.]+) pts)"));
    const QRegularExpressionMatch m = size.match(QString::fromUtf8(info.readAllStandardOutput()));
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

// How the words of a PDF's first page run on the sheet: "across", or "up" when most run up or
// down it (a landscape page printed on upright paper), from pdftotext's word boxes.
QString wordDirection(const QString &path)
{
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                             QStringLiteral("-l"), QStringLiteral("1"), path, QStringLiteral("-")});
    if (!text.waitForFinished(30000))
        return {};
    const QRegularExpression word(
        QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]{3,})</word>)re"));
    int across = 0, up = 0;
    for (const QRegularExpressionMatch &m : word.globalMatch(QString::fromUtf8(text.readAllStandardOutput()))) {
        const double width = m.captured(3).toDouble() - m.captured(1).toDouble();
        const double height = m.captured(4).toDouble() - m.captured(2).toDouble();
        ++(height > width ? up : across);
    }
    return up > across ? QStringLiteral("up") : QStringLiteral("across");
}

double micronsToPoints(int32_t microns)
{
    return microns / 25400.0 * 72.0;
}

// What the user does in the preview window while it is open: `act` runs once, from the window's
// own event loop, when `ready` first holds; then the window is closed.
struct PreviewSession {
    std::function<bool(TppPrintPreview &)> ready;
    std::function<void(TppPrintPreview &)> act;
    bool acted = false;

    void run(TstReportDialog &dialog)
    {
        QTimer probe;
        probe.setInterval(10);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            auto *form = dynamic_cast<TppPrintPreview *>(QApplication::activeModalWidget());
            if (!form || acted || !ready(*form))
                return;
            acted = true;
            act(*form);
            form->close();
        });
        probe.start();
        dialog.btnPreviewClick();
    }
};

// Answers every print dialog that opens: the spooler's PDF printer and, when given, a page range.
struct PrintDialogAnswer {
    QString printer;
    QString pages;
    int shown = 0;
    QTimer probe;

    explicit PrintDialogAnswer(QString aPrinter, QString aPages = {}) : printer(std::move(aPrinter)), pages(std::move(aPages))
    {
        probe.setInterval(10);
        QObject::connect(&probe, &QTimer::timeout, [this] {
            auto *dialog = dynamic_cast<TppPrintDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            ++shown;
            auto *printers = dialog->findChild<QComboBox *>(QStringLiteral("cbxPrinters"));
            printers->setCurrentIndex(printers->findData(printer));
            if (!pages.isEmpty()) {
                dialog->findChild<QRadioButton *>(QStringLiteral("rdbPages"))->setChecked(true);
                dialog->findChild<QLineEdit *>(QStringLiteral("edtPageRange"))->setText(pages);
            }
            dialog->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
        });
        probe.start();
    }
};

// Answers the next print dialog as a user would: a printer (none: the one it opens on), pages
// typed (none: All) or the current page, which of them (all, odd, even), optionally an
// orientation under Properties; then OK, and Cancel when OK is refused (the dialog stays open).
struct PrintDialogScript {
    QString printer;
    QString pages;
    bool currentPage = false;
    TppPageRangeType printWhat = prAll;
    QString orientation;
    bool cancel = false; // Cancel at once

    int shown = 0;
    QString printerShown; // the printer the dialog opened on
    bool refused = false;
    QTimer probe;

    PrintDialogScript()
    {
        probe.setInterval(10);
        QObject::connect(&probe, &QTimer::timeout, [this] {
            auto *dialog = dynamic_cast<TppPrintDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            probe.stop();
            ++shown;
            answer(*dialog);
        });
        probe.start();
    }

    void answer(TppPrintDialog &dialog)
    {
        auto *printers = dialog.findChild<QComboBox *>(QStringLiteral("cbxPrinters"));
        printerShown = printers->currentData().toString();
        if (cancel) {
            dialog.findChild<QPushButton *>(QStringLiteral("btnCancel"))->click();
            return;
        }
        if (!printer.isEmpty())
            printers->setCurrentIndex(printers->findData(printer));
        if (!orientation.isEmpty()) {
            QTimer::singleShot(0, [this] {
                QWidget *properties = QApplication::activeModalWidget();
                ASSERT_NE(properties, nullptr);
                auto *box = properties->findChild<QComboBox *>(QStringLiteral("cbxOrientation"));
                ASSERT_NE(box, nullptr);
                box->setCurrentIndex(box->findText(orientation));
                static_cast<QDialog *>(properties)->accept();
            });
            dialog.findChild<QPushButton *>(QStringLiteral("btnPrinterProperties"))->click();
        }
        if (currentPage) {
            dialog.findChild<QRadioButton *>(QStringLiteral("rdbCurrentPage"))->click();
        } else if (!pages.isEmpty()) {
            auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("edtPageRange"));
            QTest::mouseClick(edit, Qt::LeftButton);
            QTest::keyClicks(edit, pages);
        }
        dialog.findChild<QComboBox *>(QStringLiteral("cbxPrintWhat"))->setCurrentIndex(printWhat);
        dialog.findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
        if (dialog.isVisible()) {
            refused = true;
            dialog.findChild<QPushButton *>(QStringLiteral("btnCancel"))->click();
        }
    }
};

// The pages of a printed PDF as their footers number them: "2 3 4 of 4".
QString printedPages(const QString &pdf)
{
    QStringList numbers;
    QString count;
    const QRegularExpression footer(QStringLiteral("Page (\\d+) of (\\d+)"));
    for (const QString &page : fvtest::pdfText(pdf).split(QLatin1Char('\f'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = footer.match(page);
        numbers << (m.hasMatch() ? m.captured(1) : QStringLiteral("?"));
        count = m.captured(2);
    }
    return numbers.join(QLatin1Char(' ')) + QStringLiteral(" of ") + count;
}

using fvtest::ScopedConfigHome;

// Rows of the fvPrint set that make the list four pages long on upright A4.
constexpr int FourPageRows = 215;

TppScrollableScreenDevice *scrollable(TppPrintPreview &form)
{
    return dynamic_cast<TppScrollableScreenDevice *>(form.Viewer()->ScreenDevice());
}

TppPreview &controller(TppPrintPreview &form)
{
    return dynamic_cast<TppPreview &>(*form.Preview());
}

// The printer device's class, registered once for the program.
const TppDeviceClass *printerDeviceClass()
{
    static const TppDeviceClass *printer = [] {
        ppRegisterPrinterDevice();
        return ppDeviceClassForName(QStringLiteral("Printer"));
    }();
    return printer;
}

bool pumpUntil(const std::function<bool()> &done, int timeoutMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

class PrintFromPreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::SetScreenPixelsPerInch(96);
        ppRegisterDrawCommandClasses();
        ppRegisterPrintPreview();
        ppRegisterPrintDialog();
        ppRegisterCancelDialog();
        ppRegisterDevice(printerDeviceClass());
    }
    // The other tests of this program find no printer device, as a program that registers none.
    void TearDown() override
    {
        ppUnRegisterDevice(printerDeviceClass());
        plat::SetScreenPixelsPerInch(0);
    }

    // `count` rows of the fvPrint set, each naming this run so that its PDF is told apart.
    QStringList addRows(int count)
    {
        QStringList texts;
        std::vector<plat::db::fvlang::StringRow> rows;
        for (int i = 0; i < count; ++i) {
            texts << QStringLiteral("%1 row %2").arg(marker).arg(i + 1, 5, 10, QLatin1Char('0'));
            rows.push_back({QStringLiteral("lgCustom"), 1000 + i, texts.back(), QVariant(false), QVariant(false), QStringLiteral("cst")});
        }
        db.addStrings(QStringLiteral("fvPrint"), rows);
        connection.open(db.databasePath());
        return texts;
    }

    const QString marker = QStringLiteral("fvpv%1x").arg(QCoreApplication::applicationPid());
    FvDbFixture db;
    plat::db::Connection connection;
};

} // namespace

// Print in the preview prints the whole list on the paper of the report's setup, through the
// print dialog, to the spooler; the preview then shows its pages again as before.
TEST_F(PrintFromPreviewTest, PrintButtonPrintsTheListOnTheSetupsPaper)
{
    FV_REQUIRE_SPOOLER(spooler);
    const QStringList rows = addRows(130);
    const struct {
        const char *paper;
        int32_t width, height;
    } papers[] = {{"A4", 210000, 297000}, {"Letter", 215900, 279400}};
    for (const auto &p : papers) {
        SCOPED_TRACE(p.paper);
        fvtest::RecordingDialogs boxes;
        TstReportDialog dialog(connection, bundledDefinition());
        dialog.Report().SetPaper(QString::fromLatin1(p.paper), p.width, p.height);
        const QStringList before = fvtest::pdfFiles(spooler.pdfDir);
        PrintDialogAnswer answer(spooler.pdfPrinter);

        int32_t pageCount = 0;
        QString deviceAfter;
        bool lastPageShown = false;
        PreviewSession session;
        session.ready = [](TppPrintPreview &form) {
            return !form.Preview()->GetBusy() && scrollable(form)->Cache().LastPageReceived();
        };
        session.act = [&](TppPrintPreview &form) {
            pageCount = scrollable(form)->Cache().PageCount();
            controller(form).Action(paPrint)->trigger();
            deviceAfter = dialog.Report().Report().GetDeviceType();
            // The pages are still there to look at.
            form.Viewer()->LastPage();
            lastPageShown = pumpUntil([&] { return form.Viewer()->AbsolutePageNo() == pageCount; }, 10000);
            form.Viewer()->FirstPage();
            lastPageShown = lastPageShown && pumpUntil([&] { return form.Viewer()->AbsolutePageNo() == 1; }, 10000);
        };
        session.run(dialog);

        ASSERT_TRUE(session.acted);
        EXPECT_EQ(answer.shown, 1);
        EXPECT_EQ(deviceAfter, QStringLiteral("Screen"));
        EXPECT_TRUE(lastPageShown);
        EXPECT_TRUE(boxes.shown().empty()) << boxes.shown().front().text.toStdString();
        ASSERT_GE(pageCount, 3);

        const QString pdf = fvtest::waitForPdf(spooler.pdfDir, before, rows.back());
        ASSERT_FALSE(pdf.isEmpty());
        const QString text = fvtest::pdfText(pdf);
        for (const QString &row : rows)
            EXPECT_TRUE(text.contains(row)) << row.toStdString();
        EXPECT_EQ(fvtest::pdfPageCount(pdf), pageCount);
        for (int n = 1; n <= pageCount; ++n)
            EXPECT_TRUE(text.contains(QStringLiteral("Page %1 of %2").arg(n).arg(pageCount))) << n;
        const QSizeF paper = pdfPaper(pdf);
        EXPECT_NEAR(paper.width(), micronsToPoints(p.width), 1.0);
        EXPECT_NEAR(paper.height(), micronsToPoints(p.height), 1.0);
    }
}

// Without a printer to print on, Print says so and neither opens the print dialog nor prints.
TEST_F(PrintFromPreviewTest, PrintWithoutAPrinterSaysSoAndPrintsNothing)
{
    addRows(20);
    ppUnRegisterDevice(printerDeviceClass());

    fvtest::RecordingDialogs boxes;
    TstReportDialog dialog(connection, bundledDefinition());
    PrintDialogAnswer answer(QStringLiteral("FV_PDF"));
    QString deviceAfter;
    PreviewSession session;
    session.ready = [](TppPrintPreview &form) { return !form.Preview()->GetBusy() && form.Viewer()->AbsolutePageNo() == 1; };
    session.act = [&](TppPrintPreview &form) {
        controller(form).Action(paPrint)->trigger();
        deviceAfter = dialog.Report().Report().GetDeviceType();
    };
    session.run(dialog);

    ASSERT_TRUE(session.acted);
    EXPECT_EQ(answer.shown, 0);
    EXPECT_EQ(deviceAfter, QStringLiteral("Screen"));
    const QStringList errors = boxes.texts(Kind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().startsWith(QStringLiteral("No printers are installed."))) << errors.front().toStdString();
    EXPECT_FALSE(dialog.Report().Report().GetProducing());
}

// Print while the preview's worker makes a batch of a long list: the batch stops first, the print
// runs on this thread alone, and the preview goes on making pages afterwards.
TEST_F(PrintFromPreviewTest, PrintDuringABatchStopsTheWorkerFirst)
{
    FV_REQUIRE_SPOOLER(spooler);
    const QStringList rows = addRows(20000);
    fvtest::RecordingDialogs boxes;
    TstReportDialog dialog(connection, bundledDefinition());
    // Every detail line made while the print runs says on which thread it was made.
    std::atomic<bool> printing{false};
    std::atomic<int> offThread{0}, printedLines{0};
    auto *detail = dynamic_cast<TppComponent *>(dialog.Report().Report().Owner()->FindComponent(QStringLiteral("ppReport1DBText1")));
    ASSERT_NE(detail, nullptr);
    QThread *ui = QThread::currentThread();
    detail->OnDrawCommandCreate = [&](TppPrintable *, TppCommunicator *) {
        if (!printing.load())
            return;
        if (QThread::currentThread() != ui)
            ++offThread;
        else
            ++printedLines;
    };
    const QStringList before = fvtest::pdfFiles(spooler.pdfDir);
    PrintDialogAnswer answer(spooler.pdfPrinter, QStringLiteral("1-2"));
    // From the opening of the print dialog (its event loop included) to the end of the printer's
    // run; the preview's worker may go on once the run is over.
    TppReport &report = dialog.Report().Report();
    report.OnPrintDialogCreate = [&](TppProducer *) { printing = true; };
    report.AfterPrint = [&](TppProducer *) { printing = false; };

    bool busyAtPrint = false, resumed = false;
    int32_t madeAtPrint = 0;
    PreviewSession session;
    session.ready = [](TppPrintPreview &form) {
        return form.Preview()->GetBusy() && scrollable(form)->GetGenerating() && scrollable(form)->Cache().PageCount() >= 2;
    };
    session.act = [&](TppPrintPreview &form) {
        busyAtPrint = form.Preview()->GetBusy();
        madeAtPrint = scrollable(form)->Cache().PageCount();
        controller(form).Action(paPrint)->trigger();
        // The worker is not left stopped: a page beyond those made before the print arrives.
        const int32_t beyond = madeAtPrint + 3;
        form.Viewer()->GotoPage(beyond);
        resumed = pumpUntil([&] { return form.Viewer()->AbsolutePageNo() == beyond; }, 60000);
    };
    session.run(dialog);

    ASSERT_TRUE(session.acted);
    EXPECT_TRUE(busyAtPrint);
    EXPECT_EQ(answer.shown, 1);
    EXPECT_EQ(offThread.load(), 0);
    EXPECT_GT(printedLines.load(), 0);
    EXPECT_TRUE(resumed);
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown().front().text.toStdString();

    const QString pdf = fvtest::waitForPdf(spooler.pdfDir, before, rows.front());
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_EQ(fvtest::pdfPageCount(pdf), 2);
    const QString text = fvtest::pdfText(pdf);
    EXPECT_TRUE(text.contains(rows.front()));
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Page 2 of \\d+"))));
}

// Pages typed in the print dialog of a four-page list's preview, with the viewer on page 4: open
// ranges run to the last page or from the first, a range partly beyond the last page prints the
// part that exists, and a selection that holds no page of the report (once odd or even is
// applied too) is refused with "No pages entered." and no job.
TEST_F(PrintFromPreviewTest, PrintsThePagesTyped)
{
    FV_REQUIRE_SPOOLER(spooler);
    const ScopedConfigHome config;
    addRows(FourPageRows);
    struct Case {
        const char *pages;
        bool currentPage;
        TppPageRangeType printWhat;
        const char *printed; // none: refused
    };
    const Case cases[] = {
        {"2-", false, prAll, "2 3 4 of 4"},
        {"-3", false, prAll, "1 2 3 of 4"},
        {"3-9", false, prAll, "3 4 of 4"},
        {"5-2", false, prAll, "2 of 4"},
        {"1,3-", false, prEvenPages, "4 of 4"},
        {"", true, prEvenPages, "4 of 4"},
        {"7-9", false, prAll, nullptr},
        {"5-", false, prAll, nullptr},
        {"", true, prOddPages, nullptr},
    };
    fvtest::RecordingDialogs boxes;
    TstReportDialog dialog(connection, bundledDefinition());
    dialog.Report().SetPaper(QStringLiteral("A4"), 210000, 297000);
    int32_t pageCount = 0;
    bool onPage4 = false;
    std::vector<std::pair<bool, QString>> outcomes; // refused, pages printed
    PreviewSession session;
    session.ready = [](TppPrintPreview &form) { return !form.Preview()->GetBusy() && scrollable(form)->Cache().LastPageReceived(); };
    session.act = [&](TppPrintPreview &form) {
        pageCount = scrollable(form)->Cache().PageCount();
        form.Viewer()->GotoPage(4);
        onPage4 = pumpUntil([&] { return form.Viewer()->AbsolutePageNo() == 4; }, 10000);
        for (const Case &c : cases) {
            const QStringList before = fvtest::pdfFiles(spooler.pdfDir);
            PrintDialogScript script;
            script.printer = spooler.pdfPrinter;
            script.pages = QString::fromLatin1(c.pages);
            script.currentPage = c.currentPage;
            script.printWhat = c.printWhat;
            controller(form).Action(paPrint)->trigger();
            const QString pdf = script.refused ? QString() : fvtest::waitForPdf(spooler.pdfDir, before, marker);
            outcomes.emplace_back(script.refused, pdf.isEmpty() ? QString() : printedPages(pdf));
        }
    };
    session.run(dialog);

    ASSERT_TRUE(session.acted);
    ASSERT_EQ(pageCount, 4);
    ASSERT_TRUE(onPage4);
    ASSERT_EQ(outcomes.size(), std::size(cases));
    int refusals = 0;
    for (size_t i = 0; i < outcomes.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(testing::Message() << "\"" << c.pages << "\"" << (c.currentPage ? " current page" : "") << " " << c.printWhat);
        EXPECT_EQ(outcomes[i].first, c.printed == nullptr);
        EXPECT_EQ(outcomes[i].second, QString::fromLatin1(c.printed ? c.printed : ""));
        refusals += c.printed ? 0 : 1;
    }
    QStringList expected;
    for (int i = 0; i < refusals; ++i)
        expected << QStringLiteral("No pages entered.");
    EXPECT_EQ(boxes.texts(Kind::Warning), expected);
}

// Landscape chosen under the print dialog's Properties reaches the job: the pages are landscape
// and the report is laid out again for them (more pages than the portrait preview, "3-" running
// to the landscape layout's last page); the preview keeps the report's own paper.
TEST_F(PrintFromPreviewTest, LandscapeChosenUnderPropertiesIsPrintedLandscape)
{
    FV_REQUIRE_SPOOLER(spooler);
    const ScopedConfigHome config;
    addRows(FourPageRows);
    fvtest::RecordingDialogs boxes;
    TstReportDialog dialog(connection, bundledDefinition());
    dialog.Report().SetPaper(QStringLiteral("A4"), 210000, 297000);
    int32_t pageCount = 0, pageCountAfter = 0;
    QString pdf;
    PreviewSession session;
    session.ready = [](TppPrintPreview &form) { return !form.Preview()->GetBusy() && scrollable(form)->Cache().LastPageReceived(); };
    session.act = [&](TppPrintPreview &form) {
        pageCount = scrollable(form)->Cache().PageCount();
        const QStringList before = fvtest::pdfFiles(spooler.pdfDir);
        PrintDialogScript script;
        script.printer = spooler.pdfPrinter;
        script.orientation = QStringLiteral("Landscape");
        script.pages = QStringLiteral("3-");
        controller(form).Action(paPrint)->trigger();
        pdf = fvtest::waitForPdf(spooler.pdfDir, before, marker);
        form.Viewer()->LastPage();
        pumpUntil([&] { return !form.Preview()->GetBusy() && scrollable(form)->Cache().LastPageReceived(); }, 30000);
        pageCountAfter = scrollable(form)->Cache().PageCount();
    };
    session.run(dialog);

    ASSERT_TRUE(session.acted);
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown().front().text.toStdString();
    ASSERT_EQ(pageCount, 4);
    ASSERT_FALSE(pdf.isEmpty());
    // The spooler feeds A4 upright: a landscape page arrives turned on it.
    const QSizeF paper = pdfPaper(pdf);
    EXPECT_NEAR(paper.width(), micronsToPoints(210000), 1.0);
    EXPECT_NEAR(paper.height(), micronsToPoints(297000), 1.0);
    EXPECT_EQ(wordDirection(pdf), QStringLiteral("up"));
    const QRegularExpressionMatch count = QRegularExpression(QStringLiteral(" of (\\d+)$")).match(printedPages(pdf));
    ASSERT_TRUE(count.hasMatch()) << printedPages(pdf).toStdString();
    const int landscapePages = count.captured(1).toInt();
    EXPECT_GT(landscapePages, pageCount);
    QStringList expected;
    for (int n = 3; n <= landscapePages; ++n)
        expected << QString::number(n);
    EXPECT_EQ(printedPages(pdf), expected.join(QLatin1Char(' ')) + QStringLiteral(" of ") + QString::number(landscapePages));
    EXPECT_EQ(pageCountAfter, pageCount);
    EXPECT_EQ(dialog.Report().Report().PrinterSetup().GetOrientation(), poPortrait);
}

// The print dialog opened again from the same preview shows the printer printed to last.
TEST_F(PrintFromPreviewTest, TheDialogOpensOnThePrinterPrintedToLast)
{
    FV_REQUIRE_SPOOLER(spooler);
    const ScopedConfigHome config;
    addRows(20);
    fvtest::RecordingDialogs boxes;
    TstReportDialog dialog(connection, bundledDefinition());
    QStringList opened;
    bool pdfPrinted = false;
    PreviewSession session;
    session.ready = [](TppPrintPreview &form) { return !form.Preview()->GetBusy() && form.Viewer()->AbsolutePageNo() == 1; };
    session.act = [&](TppPrintPreview &form) {
        for (const QString &printer : {spooler.testPrinter, spooler.pdfPrinter, QString()}) {
            const QStringList before = fvtest::pdfFiles(spooler.pdfDir);
            PrintDialogScript script;
            script.printer = printer;
            script.cancel = printer.isEmpty();
            controller(form).Action(paPrint)->trigger();
            opened << script.printerShown;
            // The job is out before the next test looks for its own.
            if (printer == spooler.pdfPrinter)
                pdfPrinted = !fvtest::waitForPdf(spooler.pdfDir, before, marker).isEmpty();
        }
    };
    session.run(dialog);

    ASSERT_TRUE(session.acted);
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown().front().text.toStdString();
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[1], spooler.testPrinter);
    EXPECT_EQ(opened[2], spooler.pdfPrinter);
    EXPECT_TRUE(pdfPrinted);
}
