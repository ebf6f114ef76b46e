// The printer device against the private print spooler (scripts/test-env.sh): copies and
// collation, where the words land on the paper, what the spooler refuses, cancelling, and the
// progress the cancel dialog shows.
#include "report/devices/ppPrinterDevice.h"

#include "report/devices/ppPDFDevice.h"

#include "support/printingSpooler.h"

#include "platform/graphics/Screen.h"
#include "report/publish/ppDevicePublisher.h"
#include "report/publish/ppDrwCmdGraphic.h"
#include "report/publish/ppDrwCmdPage.h"
#include "report/publish/ppDrwCmdText.h"
#include "report/publish/ppForms.h"

#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cups/cups.h>
#include <functional>

#include <gtest/gtest.h>

namespace {

// A report of `count` A4 pages, each with the text "<marker> page <n>" and a line under it. Every
// request generates all pages anew, as a report without a page cache does.
class PagedReport {
public:
    PagedReport(int count, QString marker) : FCount(count), FMarker(std::move(marker))
    {
        publisher.OnPageRequest = [this](TppPublisher *p, TppPageRequest &) {
            ++generations;
            for (int n = 1; n <= FCount; ++n)
                p->ReceivePage(*makePage(n));
        };
    }

    std::unique_ptr<TppPage> makePage(int n) const
    {
        auto page = std::make_unique<TppPage>();
        page->PrinterSetup().SetmmPaperWidth(210000);
        page->PrinterSetup().SetmmPaperHeight(297000);
        page->SetAbsolutePageNo(n);
        page->SetAbsolutePageCount(FCount);
        page->SetPageNo(n);
        page->SetFinal(true);
        page->SetLastPage(n == FCount);
        page->SetDocumentName(QStringLiteral("Doc"));
        auto text = std::make_unique<TppDrawText>();
        text->SetText(QStringLiteral("%1 page %2").arg(FMarker).arg(n));
        text->SetLeft(textLeft);
        text->SetTop(textTop);
        text->SetWidth(120000);
        text->SetHeight(8000);
        page->AddDrawCommand(std::move(text));
        auto line = std::make_unique<TppDrawLine>();
        line->SetLeft(textLeft);
        line->SetTop(textTop + 10000);
        line->SetWidth(120000);
        line->SetHeight(2000);
        line->SetWeight(3);
        page->AddDrawCommand(std::move(line));
        if (n == copyNoOnPage) {
            auto copy = std::make_unique<TppDrawVar>();
            copy->SetVarType(vtCopyNoDesc);
            copy->SetLeft(textLeft);
            copy->SetTop(textTop + 20000);
            copy->SetWidth(60000);
            copy->SetHeight(8000);
            page->AddDrawCommand(std::move(copy));
        }
        return page;
    }

    // One run as the report drives it: start, publish, and end unless it was cancelled.
    void print(TppDevice &device)
    {
        device.SetPublisher(&publisher);
        try {
            publisher.StartJob();
            publisher.Publish();
            if (!device.GetCancelled())
                publisher.EndJob();
        } catch (...) {
            publisher.CancelJob();
            device.SetPublisher(nullptr);
            throw;
        }
        device.SetPublisher(nullptr);
    }

    static constexpr int32_t textLeft = 30000, textTop = 40000;
    TppPublisher publisher;
    int generations = 0;
    int copyNoOnPage = 0; // the page that shows its copy number ("Copy # n"); 0: none

private:
    int FCount;
    QString FMarker;
};

QString uniqueMarker()
{
    static int n = 0;
    return QStringLiteral("fvprn%1x%2").arg(QCoreApplication::applicationPid()).arg(++n);
}

void setUpPrinter(TppPrinterDevice &device, const QString &printer, const QString &file = {})
{
    TppPrinterSetup setup;
    setup.SetPrinterName(printer);
    setup.SetDocumentName(QStringLiteral("Doc"));
    setup.SetFileName(file);
    device.GetPrinter()->SetPrinterSetup(setup);
    // A setup takes a printer it does not know for the default one; the printer keeps the name.
    device.GetPrinter()->SetPrinterName(printer);
}

class PrinterDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::SetScreenPixelsPerInch(96);
        ppRegisterDrawCommandClasses();
    }
    void TearDown() override { plat::SetScreenPixelsPerInch(0); }
};

// Copies in a row, collated passes (each asking the report for its pages again, the copy number
// advancing with each), and blank backs between duplex copies that end on a front side. The
// sides counted are the pages of the printed document.
TEST_F(PrinterDeviceTest, CopiesAndCollation)
{
    FV_REQUIRE_SPOOLER(spooler);
    QTemporaryDir dir;
    struct Case {
        const char *what;
        int pages;
        int copies;
        bool collate;
        TppDuplexType duplex;
        QStringList pageList;
        QString order; // page/copy of each sheet started
        int sides;
        int generations;
    };
    const Case cases[] = {
        {"3 uncollated", 2, 3, false, dpNone, {}, "1/0 1/1 1/2 2/0 2/1 2/2", 6, 1},
        {"3 collated x 5 pages", 5, 3, true, dpNone, {},
         "1/0 2/0 3/0 4/0 5/0 1/1 2/1 3/1 4/1 5/1 1/2 2/2 3/2 4/2 5/2", 15, 3},
        {"3 collated x 5 pages, duplex", 5, 3, true, dpVertical, {},
         "1/0 2/0 3/0 4/0 5/0 1/1 2/1 3/1 4/1 5/1 1/2 2/2 3/2 4/2 5/2", 17, 3},
        {"pages 2-4 duplex x 2", 5, 2, true, dpVertical, {"2", "3", "4"}, "2/0 3/0 4/0 2/1 3/1 4/1", 7, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PagedReport report(c.pages, uniqueMarker());
        TppPrinterDevice device;
        const QString file = dir.filePath(QString::fromLatin1(c.what) + QStringLiteral(".pdf"));
        setUpPrinter(device, spooler.testPrinter, file);
        TppPrinterSetup *setup = device.GetPrinter()->GetPrinterSetup();
        setup->SetCopies(c.copies);
        setup->SetCollation(c.collate);
        setup->SetDuplex(c.duplex);
        if (!c.pageList.isEmpty()) {
            device.SetPageSetting(psPageList);
            device.SetPageList(c.pageList);
        }
        QStringList order;
        device.OnStartPage = [&](TppDevice *, TppPage *page) {
            order << QStringLiteral("%1/%2").arg(page->GetAbsolutePageNo()).arg(page->GetCopyNo());
        };
        report.print(device);
        EXPECT_EQ(order.join(QLatin1Char(' ')), c.order);
        EXPECT_EQ(device.GetSidesPrinted(), c.sides);
        EXPECT_EQ(fvtest::pdfPageCount(file), c.sides);
        EXPECT_EQ(report.generations, c.generations);
        EXPECT_FALSE(device.GetBusy());
    }
}

// The pages of a PDF as "<page>" or "<page>c<copy>" for a page that shows its copy number, "-"
// for a blank one, in the file's order.
QString pagesOf(const QString &pdf, const QString &marker)
{
    const QRegularExpression page(marker + QStringLiteral(" page (\\d+)")), copy(QStringLiteral("Copy #? ?(\\d+)"));
    QStringList order;
    QStringList texts = fvtest::pdfText(pdf).split(QLatin1Char('\f'));
    if (!texts.isEmpty() && texts.last().trimmed().isEmpty())
        texts.removeLast();
    for (const QString &text : texts) {
        const QRegularExpressionMatch p = page.match(text), c = copy.match(text);
        order << (!p.hasMatch() ? QStringLiteral("-") : c.hasMatch() ? p.captured(1) + QLatin1Char('c') + c.captured(1) : p.captured(1));
    }
    return order.join(QLatin1Char(' '));
}

// The copies a job asks the spooler for: "copies=<n> collated|uncollated", or "one copy".
QString jobCopies(int jobId)
{
    ipp_t *request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const QByteArray uri = "ipp://localhost/jobs/" + QByteArray::number(jobId);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.constData());
    ipp_t *response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    ipp_attribute_t *copies = ippFindAttribute(response, "copies", IPP_TAG_INTEGER);
    ipp_attribute_t *handling = ippFindAttribute(response, "multiple-document-handling", IPP_TAG_KEYWORD);
    const int n = copies ? ippGetInteger(copies, 0) : 1;
    const QString how = handling ? QString::fromUtf8(ippGetString(handling, 0, nullptr)) : QString();
    ippDelete(response);
    if (n <= 1)
        return QStringLiteral("one copy");
    return QStringLiteral("copies=%1 %2").arg(n).arg(how.contains(QLatin1String("uncollated")) ? QStringLiteral("uncollated") : QStringLiteral("collated"));
}

// Copies of a job the spooler takes. Without copy numbers the report is generated and sent once
// with the copies as the job's attributes, a duplex copy padded to a whole sheet; the spooler
// makes collated copies itself (the PDF printer's file shows them) and leaves copies in a row
// to the printer (which the PDF printer does not make). A page that shows its copy number makes
// the copies here: collated passes go on, copies in a row start the job again.
TEST_F(PrinterDeviceTest, CopiesOfASpooledJob)
{
    FV_REQUIRE_SPOOLER(spooler);
    struct Case {
        const char *what;
        int pages;
        int copies;
        bool collate;
        TppDuplexType duplex;
        int copyNoOnPage;
        bool spoolerCopies;
        int generations;
        QString attributes;
        QString printed;
    };
    const Case cases[] = {
        {"3 uncollated", 2, 3, false, dpNone, 0, true, 1, "copies=3 uncollated", "1 2"},
        {"3 collated x 5 pages", 5, 3, true, dpNone, 0, true, 1, "copies=3 collated", "1 2 3 4 5 1 2 3 4 5 1 2 3 4 5"},
        {"3 collated x 5 pages, duplex", 5, 3, true, dpVertical, 0, true, 1, "copies=3 collated",
         "1 2 3 4 5 - 1 2 3 4 5 - 1 2 3 4 5 -"},
        {"2 collated, copy numbers on page 2", 3, 2, true, dpNone, 2, false, 2, "one copy", "1 2 3 1 2c1 3"},
        {"2 uncollated, copy numbers on page 2", 2, 2, false, dpNone, 2, false, 2, "one copy", "1 1 2 2c1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList before = fvtest::pdfFiles(spooler.pdfDir);
        const QString marker = uniqueMarker();
        PagedReport report(c.pages, marker);
        report.copyNoOnPage = c.copyNoOnPage;
        TppPrinterDevice device;
        setUpPrinter(device, spooler.pdfPrinter);
        TppPrinterSetup *setup = device.GetPrinter()->GetPrinterSetup();
        setup->SetCopies(c.copies);
        setup->SetCollation(c.collate);
        setup->SetDuplex(c.duplex);
        report.print(device);
        EXPECT_EQ(device.GetSpoolerCopies(), c.spoolerCopies);
        EXPECT_EQ(report.generations, c.generations);
        EXPECT_GT(device.GetJobId(), 0);
        EXPECT_EQ(jobCopies(device.GetJobId()), c.attributes);
        const QString pdf = fvtest::waitForPdf(spooler.pdfDir, before, marker);
        ASSERT_FALSE(pdf.isEmpty());
        EXPECT_EQ(pagesOf(pdf, marker), c.printed);
    }
}

// Many collated copies are a loop over passes, not passes nested in one another: 999 copies
// print from the stack a single copy needs.
TEST_F(PrinterDeviceTest, NineHundredNinetyNineCollatedCopies)
{
    FV_REQUIRE_SPOOLER(spooler);
    QTemporaryDir dir;
    PagedReport report(1, uniqueMarker());
    TppPrinterDevice device;
    setUpPrinter(device, spooler.testPrinter, dir.filePath(QStringLiteral("many.pdf")));
    device.GetPrinter()->GetPrinterSetup()->SetCopies(999);
    device.GetPrinter()->GetPrinterSetup()->SetCollation(true);
    int32_t lastCopy = -1;
    device.OnStartPage = [&](TppDevice *, TppPage *page) { lastCopy = page->GetCopyNo(); };
    report.print(device);
    EXPECT_EQ(device.GetSidesPrinted(), 999);
    EXPECT_EQ(lastCopy, 998);
    EXPECT_EQ(report.generations, 999);
}

// The ink of a PDF's first page in millimetres on the paper (rendered at 150 pixels per inch).
QRectF inkOnPaper(const QString &pdf, const QString &pngBase)
{
    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-f"), QStringLiteral("1"),
                                              QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-gray"), QStringLiteral("-png"),
                                              QStringLiteral("-singlefile"), pdf, pngBase});
    render.waitForFinished(60000);
    const QImage image(pngBase + QStringLiteral(".png"));
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ink |= QRect(x, y, 1, 1);
    const double mm = 25.4 / 150;
    return QRectF(ink.left() * mm, ink.top() * mm, ink.width() * mm, ink.height() * mm);
}

// Through the spooler's PDF printer each word starts within half a millimetre of its command's
// left edge, and the page's ink (the words and the line under them) lies within half a
// millimetre of where the PDF file device, the same page rendering without a printer's
// unprintable edges, puts it. The page is the setup's paper, and the job has a number.
TEST_F(PrinterDeviceTest, WordsLandWhereTheirCommandsPutThemOnThePaper)
{
    FV_REQUIRE_SPOOLER(spooler);
    const QString marker = uniqueMarker();
    const QStringList before = fvtest::pdfFiles(spooler.pdfDir);
    PagedReport report(2, marker);
    TppPrinterDevice device;
    setUpPrinter(device, spooler.pdfPrinter);
    report.print(device);
    EXPECT_GT(device.GetJobId(), 0);
    const QString pdf = fvtest::waitForPdf(spooler.pdfDir, before, marker);
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_EQ(fvtest::pdfPageCount(pdf), 2);

    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished(30000));
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 842"))));

    QProcess bbox;
    bbox.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(bbox.waitForFinished(30000));
    static const QRegularExpression word(QStringLiteral("<word xMin=\"([\\d.]+)\"[^>]*>([^<]*)</word>"));
    int found = 0;
    for (auto m = word.globalMatch(QString::fromUtf8(bbox.readAllStandardOutput())); m.hasNext();) {
        const QRegularExpressionMatch w = m.next();
        if (w.captured(2) != marker)
            continue;
        ++found;
        EXPECT_NEAR(w.captured(1).toDouble() * 25.4 / 72, PagedReport::textLeft / 1000.0, 0.5);
    }
    EXPECT_EQ(found, 2);

    QTemporaryDir dir;
    TppPDFDevice file;
    file.SetFileName(dir.filePath(QStringLiteral("same.pdf")));
    report.print(file);
    const QRectF printed = inkOnPaper(pdf, dir.filePath(QStringLiteral("printed")));
    const QRectF written = inkOnPaper(dir.filePath(QStringLiteral("same.pdf")), dir.filePath(QStringLiteral("written")));
    ASSERT_FALSE(written.isEmpty());
    EXPECT_NEAR(printed.left(), written.left(), 0.5);
    EXPECT_NEAR(printed.top(), written.top(), 0.5);
    EXPECT_NEAR(printed.right(), written.right(), 0.5);
    EXPECT_NEAR(printed.bottom(), written.bottom(), 0.5);
}

// A job the spooler cannot take is an error that names the printer, and leaves no job behind.
TEST_F(PrinterDeviceTest, AJobTheSpoolerCannotTakeIsAnErrorNamingThePrinter)
{
    FV_REQUIRE_SPOOLER(spooler);
    struct Case {
        const char *what;
        QString printer;
        QString message;
        std::function<void()> before, during, after;
    };
    auto lp = [](const char *program, const QString &printer) {
        QProcess::execute(QString::fromLatin1(program), {printer});
    };
    const Case cases[] = {
        {"no such queue", QStringLiteral("FV_Gone"), QStringLiteral("FV_Gone"), {}, {}, {}},
        {"disabled queue", spooler.disabledPrinter, QStringLiteral("is stopped"), {}, {}, {}},
        {"rejecting queue", spooler.rejectingPrinter, QStringLiteral("is not accepting jobs"), {}, {}, {}},
        {"spooler not reachable", spooler.testPrinter, QStringLiteral("cannot be reached"),
         [] { cupsSetServer("/nonexistent/fv-test.sock"); }, {}, [] { cupsSetServer(nullptr); }},
        {"queue stopped while the pages were drawn", spooler.testPrinter, QStringLiteral("is stopped"), {},
         [&] { lp("cupsdisable", spooler.testPrinter); }, [&] { lp("cupsenable", spooler.testPrinter); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QList<int> jobsBefore = fvtest::spoolerJobIds(c.printer);
        PagedReport report(2, uniqueMarker());
        TppPrinterDevice device;
        setUpPrinter(device, c.printer);
        if (c.during)
            device.OnStartPage = [&](TppDevice *, TppPage *page) {
                if (page->GetAbsolutePageNo() == 2)
                    c.during();
            };
        if (c.before)
            c.before();
        try {
            report.print(device);
            ADD_FAILURE() << "the job was taken";
        } catch (const EPrintError &e) {
            EXPECT_TRUE(e.Message().contains(c.printer)) << e.what();
            EXPECT_TRUE(e.Message().contains(c.message)) << e.what();
        }
        if (c.after)
            c.after();
        EXPECT_FALSE(device.GetPrinter()->Printing());
        EXPECT_EQ(fvtest::spoolerJobIds(c.printer), jobsBefore);
    }
}

// Cancelling at page 3 leaves neither a spooler job nor an output file.
TEST_F(PrinterDeviceTest, CancelAtPageThreeLeavesNoJobAndNoFile)
{
    FV_REQUIRE_SPOOLER(spooler);
    const QStringList before = fvtest::pdfFiles(spooler.pdfDir);
    const QList<int> jobsBefore = fvtest::spoolerJobIds(spooler.pdfPrinter);
    const QString marker = uniqueMarker();
    PagedReport report(5, marker);
    TppPrinterDevice device;
    setUpPrinter(device, spooler.pdfPrinter);
    device.OnStartPage = [&](TppDevice *, TppPage *page) {
        if (page->GetAbsolutePageNo() == 3)
            report.publisher.CancelJob();
    };
    report.print(device);
    EXPECT_TRUE(device.GetCancelled());
    EXPECT_EQ(device.GetSidesPrinted(), 3);
    EXPECT_EQ(device.GetJobId(), 0);
    EXPECT_EQ(fvtest::spoolerJobIds(spooler.pdfPrinter), jobsBefore);
    // An earlier test's job may still land in the folder meanwhile: only a file of this report
    // would be a fault.
    EXPECT_EQ(fvtest::waitForPdf(spooler.pdfDir, before, marker, 1500), QString());
}

class RecordingCancelDialog : public TppCustomCancelDialog {
public:
    void Show() override {}
    TppModalResult ShowModal() override { return mrNone; }
    void Close() override {}
    void SetModalResult(TppModalResult) override {}
    void SetPrintProgress(const QString &value) override
    {
        TppCustomCancelDialog::SetPrintProgress(value);
        shown << value;
    }
    QStringList shown;
};

// The cancel dialog hears each change of progress once: the data first, then each page, with
// the page count once the report knows it (the second collated pass).
TEST_F(PrinterDeviceTest, ProgressWordsForTheCancelDialog)
{
    FV_REQUIRE_SPOOLER(spooler);
    QTemporaryDir dir;
    PagedReport report(2, uniqueMarker());
    TppPrinterDevice device;
    setUpPrinter(device, spooler.testPrinter, dir.filePath(QStringLiteral("progress.pdf")));
    device.GetPrinter()->GetPrinterSetup()->SetCopies(2);
    device.GetPrinter()->GetPrinterSetup()->SetCollation(true);
    RecordingCancelDialog dialog;
    device.SetCancelDialog(&dialog);
    report.print(device);
    const QString on = QStringLiteral(" for report Doc on the ") + spooler.testPrinter;
    EXPECT_EQ(dialog.shown, (QStringList{QStringLiteral("Accessing data..."), QStringLiteral("Printing page 1") + on,
                                         QStringLiteral("Printing page 2") + on,
                                         QStringLiteral("Printing page 1 of 2") + on,
                                         QStringLiteral("Printing page 2 of 2") + on}));
}

} // namespace
