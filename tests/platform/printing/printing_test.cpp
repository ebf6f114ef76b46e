// The printing layer against the private spooler of scripts/test-env.sh: what the spooler
// says about its printers, the device-settings block, and jobs that reach a PDF.
#include "platform/printing/DeviceSettings.h"
#include "platform/printing/PaperCodes.h"
#include "platform/printing/PrintError.h"
#include "platform/printing/PrintJob.h"
#include "platform/printing/Printers.h"
#include "support/printingSpooler.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace plat;

namespace {

// Appends the first 12 hex digits of a random UUID (Id128 has no braces or hyphens) to FV, so the
// text drawn on each page can pick this job's PDF out of a shared output folder.
QString uniqueMarker()
{
    return QStringLiteral("FV") + QUuid::createUuid().toString(QUuid::Id128).left(12).toUpper();
}

// Sizes are in tenths of a millimetre, so A4 is 2100 by 2970 and one millimetre is 10 units.
TEST(PaperCodes, SizeWithinOneMillimetreTakesTheStandardCode)
{
    struct Case { const char *what; PaperSize size; int code; };
    // Each side may be at most 10 off: 2110 by 2960 is A4, while 2111 is 11 off and gives 0. Width
    // and height are not swapped, so a turned Letter matches nothing. 2099 is what A4's 595 points
    // give: 595 / 72 * 254 = 2099.0.
    const Case cases[] = {
        {"A4 exactly", {2100, 2970}, PaperA4},
        {"A4 as PostScript points give it", {2099, 2970}, PaperA4},
        {"A4 one millimetre off", {2110, 2960}, PaperA4},
        {"A4 1.1 mm off", {2111, 2970}, 0},
        {"Letter", {2159, 2794}, PaperLetter},
        {"Letter turned matches nothing", {2794, 2159}, 0},
        {"odd paper", {1231, 1870}, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(matchStandardPaper(c.size), c.code) << c.what;
    // A code an earlier paper of the printer holds is skipped for the next match.
    EXPECT_EQ(matchStandardPaper({2159, 2794}, [](int code) { return code == PaperLetter; }), 2);
}

// Sets the flag of every field it fills, plus a non-ASCII printer name for the UTF-8 path and one
// option pair, so the round trip covers each part of the block.
DeviceSettings sampleSettings()
{
    DeviceSettings s;
    s.fields = DeviceSettings::FieldOrientation | DeviceSettings::FieldPaperSize
               | DeviceSettings::FieldCopies | DeviceSettings::FieldDuplex | DeviceSettings::FieldDefaultSource;
    s.orientation = DeviceSettings::OrientLandscape;
    s.paperSize = PaperA4;
    s.copies = 3;
    s.duplex = DeviceSettings::DuplexHorizontal;
    s.defaultSource = BinLower;
    s.printerName = QStringLiteral("Büro Drucker");
    s.options = {{QStringLiteral("print-quality"), QStringLiteral("5")}};
    return s;
}

TEST(DeviceSettings, EncodedBlockDecodesToTheSameSettingsAndBytes)
{
    const DeviceSettings s = sampleSettings();
    const QByteArray block = s.encode();
    EXPECT_TRUE(block.startsWith("FVDS"));
    // Bytes 8 to 11 hold the block's total length as a little-endian 32-bit number.
    EXPECT_EQ(qFromLittleEndian<uint32_t>(block.constData() + 8), uint32_t(block.size()));
    const DeviceSettings back = DeviceSettings::decode(block);
    EXPECT_EQ(back, s);
    // Encoding the decoded settings again gives identical bytes, so a given set of settings has
    // only one encoding.
    EXPECT_EQ(back.encode(), block);
}

TEST(DeviceSettings, BrokenBlocksAreRejectedWithTheReason)
{
    // Each broken block below is the good one with a single change, so only the check named by the
    // expected message can fail.
    const QByteArray good = sampleSettings().encode();
    auto withLength = [&](uint32_t n) {
        QByteArray b = good;
        qToLittleEndian(n, b.data() + 8);
        return b;
    };
    QByteArray newer = good;
    // Byte 4 is the format version, as the message expected for the value 2 shows.
    newer[4] = 2;
    QByteArray longName = good;
    longName[36] = char(0xFF); // printer-name length beyond the block
    auto withByte = [&](int at, char value) {
        QByteArray b = good;
        b[at] = value;
        return b;
    };
    const int nameAt = 38; // first byte of "Büro Drucker"
    auto withName = [&](const QByteArray &bytes) { // same length as the name's first bytes
        QByteArray b = good;
        b.replace(nameAt, bytes.size(), bytes);
        return b;
    };
    struct Case { const char *what; QByteArray block; const char *message; };
    // The UTF-8 cases overwrite the name's first bytes without changing any length: a lone 0xFF,
    // the two-byte form of a character that fits in one, and the three-byte form of a UTF-16
    // surrogate. The trailing case fixes the length field after appending, so only the two
    // leftover bytes are reported.
    const Case cases[] = {
        {"empty", QByteArray(), "expected a block starting with \"FVDS\""},
        {"foreign magic", QByteArray(good).replace(0, 4, "DEVM"), "expected a block starting with \"FVDS\""},
        {"newer version", newer, "format version 2 is not known"},
        {"length says longer", withLength(uint32_t(good.size() + 1)), "says it is"},
        {"length says shorter", withLength(uint32_t(good.size() - 1)), "says it is"},
        {"string past the end", longName, "the printer name runs past the end"},
        {"reserved header bytes", withByte(6, 1), "reserved bytes 6-7 are not zero"},
        {"reserved bytes after collate", withByte(35, 1), "reserved bytes 34-35 are not zero"},
        {"byte that is no UTF-8", withName("\xFF"), "the printer name is not valid UTF-8"},
        {"overlong encoding", withName("\xC0\xA0"), "the printer name is not valid UTF-8"},
        {"encoded surrogate", withName("\xED\xA0\x80"), "the printer name is not valid UTF-8"},
        {"trailing bytes", [&] { QByteArray b = good + "xx"; qToLittleEndian(uint32_t(b.size()), b.data() + 8); return b; }(),
         "2 bytes follow the last option"},
    };
    for (const Case &c : cases) {
        try {
            DeviceSettings::decode(c.block);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const PrintError &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.message))) << c.what << ": " << e.what();
        }
    }
}

// The default flag must be set on the PDF printer alone and agree with defaultPrinterName.
TEST(Printers, ListComesFromTheSpoolerWithItsDefault)
{
    FV_REQUIRE_SPOOLER(spooler);
    QStringList names;
    for (const PrinterEntry &p : installedPrinters()) {
        names << p.name;
        EXPECT_EQ(p.isDefault, p.name == spooler.pdfPrinter) << p.name.toStdString();
        if (p.name == spooler.testPrinter) {
            EXPECT_EQ(p.driver, QStringLiteral("Folvane Test Printer"));
            EXPECT_EQ(p.port, QStringLiteral("file:///dev/null"));
        }
    }
    EXPECT_TRUE(names.contains(spooler.pdfPrinter));
    EXPECT_TRUE(names.contains(spooler.testPrinter));
    EXPECT_EQ(defaultPrinterName(), spooler.pdfPrinter);
}

// Papers keep the description's order, and a paper with no standard size gets
// FirstPrinterPaperCode. A4 comes back as 2099, the size its points give, not the 2100 of the
// code.
TEST(Printers, CapabilitiesComeFromThePrinterDescription)
{
    FV_REQUIRE_SPOOLER(spooler);
    const Capabilities caps = printerCapabilities(spooler.testPrinter);
    struct Expected { const char *name; const char *keyword; int code; PaperSize size; };
    const Expected papers[] = {
        {"US Letter", "Letter", PaperLetter, {2159, 2794}},
        {"A4 210 x 297 mm", "A4", PaperA4, {2099, 2970}},
        {"Odd 123 x 187 mm", "FvOdd", FirstPrinterPaperCode, {1231, 1870}},
    };
    ASSERT_EQ(caps.papers.size(), std::size(papers));
    for (size_t i = 0; i < caps.papers.size(); ++i) {
        EXPECT_EQ(caps.papers[i].name, QLatin1String(papers[i].name));
        EXPECT_EQ(caps.papers[i].keyword, QLatin1String(papers[i].keyword));
        EXPECT_EQ(caps.papers[i].code, papers[i].code) << papers[i].name;
        EXPECT_EQ(caps.papers[i].size, papers[i].size) << papers[i].name;
    }
    // ImageableArea A4 "18 36 577 806": 18 pt left, 36 pt bottom, 18 pt right, 36 pt top.
    EXPECT_EQ(caps.papers[1].marginLeft, 64);
    // Points become tenths of a millimetre: 18 pt is 18 / 72 * 254 = 63.5, rounded to 64, and 36
    // pt is exactly 127.
    EXPECT_EQ(caps.papers[1].marginBottom, 127);
    EXPECT_EQ(caps.papers[1].marginRight, 64);
    EXPECT_EQ(caps.papers[1].marginTop, 127);
    // Trays get their codes from the description, and the default tray is reported by its keyword,
    // Upper, not its display name.
    ASSERT_EQ(caps.bins.size(), 2u);
    EXPECT_EQ(caps.bins[0].name, QStringLiteral("Upper Tray"));
    EXPECT_EQ(caps.bins[0].code, BinUpper);
    EXPECT_EQ(caps.bins[1].name, QStringLiteral("Lower Tray"));
    EXPECT_EQ(caps.bins[1].code, BinLower);
    EXPECT_EQ(caps.defaultPaper, QStringLiteral("A4"));
    EXPECT_EQ(caps.defaultBin, QStringLiteral("Upper"));
    EXPECT_TRUE(caps.duplex);
    EXPECT_FALSE(caps.color);
    EXPECT_EQ(caps.dpiX, 600);

    // The PDF printer has no trays, yet paperByCode still finds its A4.
    const Capabilities pdf = printerCapabilities(spooler.pdfPrinter);
    EXPECT_TRUE(pdf.color);
    EXPECT_TRUE(pdf.bins.empty());
    EXPECT_NE(pdf.paperByCode(PaperA4), nullptr);
}

TEST(Printers, UnknownPrinterIsAnErrorNamingIt)
{
    // Only a running spooler is needed; the printer asked for does not exist there, and the error
    // must quote its name.
    FV_REQUIRE_SPOOLER(spooler);
    (void)spooler;
    try {
        printerCapabilities(QStringLiteral("FV_NoSuchPrinter"));
        FAIL() << "no error";
    } catch (const PrintError &e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("\"FV_NoSuchPrinter\""))) << e.what();
    }
}

// The sheet turns a quarter turn: the portrait left margin becomes the landscape top, and the
// portrait bottom margin becomes the landscape left. That bottom margin is the physical height
// minus the top offset and the printable height.
TEST(PageMetrics, LandscapeTurnsTheSheetAndItsUnprintableEdges)
{
    FV_REQUIRE_SPOOLER(spooler);
    const Capabilities caps = printerCapabilities(spooler.testPrinter);
    DeviceSettings s;
    s.fields = DeviceSettings::FieldPaperSize | DeviceSettings::FieldOrientation;
    s.paperSize = FirstPrinterPaperCode; // the odd paper: margins 12 pt except the right one
    const PageMetrics portrait = pageMetrics(caps, s);
    s.orientation = DeviceSettings::OrientLandscape;
    const PageMetrics landscape = pageMetrics(caps, s);
    EXPECT_EQ(portrait.dpiX, 600);
    EXPECT_EQ(portrait.size, (PaperSize{1231, 1870}));
    EXPECT_EQ(landscape.size, (PaperSize{1870, 1231}));
    EXPECT_EQ(landscape.physicalWidth, portrait.physicalHeight);
    EXPECT_EQ(landscape.physicalHeight, portrait.physicalWidth);
    EXPECT_EQ(landscape.offsetY, portrait.offsetX);
    EXPECT_EQ(landscape.offsetX, portrait.physicalHeight - portrait.offsetY - portrait.printableHeight);
    // marginRight is in tenths of a millimetre and 254 of them make an inch, so at 600 dpi a
    // margin of 64 is 64 * 600 / 254 = 151.2, rounded to 151 device pixels.
    EXPECT_EQ(portrait.printableWidth, portrait.physicalWidth - portrait.offsetX
                                           - int(std::lround(caps.papers[2].marginRight * 600 / 254.0)));
}

// Draws `pages` pages, each with the marker and its page number.
void drawPages(PrintJob &job, const QString &marker, int pages)
{
    for (int i = 1; i <= pages; ++i) {
        // startPage and endPage bracket each page, and the painter is taken only between them.
        job.startPage();
        QPainter &p = job.painter();
        p.setFont(QFont(QStringLiteral("Liberation Sans"), 24));
        // Half an inch from the left and one inch down in device pixels, (300, 600) at 600 dpi.
        // The page number in the text tells the PDF's pages apart.
        p.drawText(QPoint(job.metrics().dpiX / 2, job.metrics().dpiY), QStringLiteral("%1 page %2").arg(marker).arg(i));
        job.endPage();
    }
}

TEST(PrintJob, TwoPagesReachThePdfPrinter)
{
    FV_REQUIRE_SPOOLER(spooler);
    const QString marker = uniqueMarker();
    const QStringList before = fvtest::pdfFiles(spooler.pdfDir);
    DeviceSettings s;
    s.fields = DeviceSettings::FieldPaperSize;
    s.paperSize = PaperA4;
    PrintJob job(printerCapabilities(spooler.pdfPrinter), s, QStringLiteral("Two pages"));
    drawPages(job, marker, 2);
    EXPECT_EQ(job.jobId(), 0) << "a job exists before the document was handed over";
    // The job gets its spooler id only once endDocument hands the document over.
    job.endDocument();
    EXPECT_GT(job.jobId(), 0);

    // waitForPdf is given the files that existed before the job, together with the marker drawn on
    // its pages.
    const QString pdf = fvtest::waitForPdf(spooler.pdfDir, before, marker);
    ASSERT_FALSE(pdf.isEmpty()) << "no PDF with " << marker.toStdString() << " in " << spooler.pdfDir.toStdString();
    EXPECT_EQ(fvtest::pdfPageCount(pdf), 2);
    // The extracted text is split on form feeds, so entry 0 holds page 1.
    const QStringList pages = fvtest::pdfText(pdf).split(QLatin1Char('\f'));
    ASSERT_GE(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(marker + QStringLiteral(" page 1")));
    EXPECT_TRUE(pages[1].contains(marker + QStringLiteral(" page 2")));
}

TEST(PrintJob, PrintToFileWritesThePdfThereAndAbortLeavesWhatWasThere)
{
    FV_REQUIRE_SPOOLER(spooler);
    QTemporaryDir dir;
    const QString marker = uniqueMarker();
    const QString path = dir.filePath(QStringLiteral("out.pdf"));
    DeviceSettings s;
    s.fields = DeviceSettings::FieldPaperSize | DeviceSettings::FieldOrientation;
    s.paperSize = PaperA4;
    s.orientation = DeviceSettings::OrientLandscape;
    {
        // With a file name the job writes the PDF to that file and has no spooler id, even on a
        // real printer.
        PrintJob job(printerCapabilities(spooler.testPrinter), s, QStringLiteral("To file"), path);
        EXPECT_EQ(job.jobId(), 0);
        drawPages(job, marker, 2);
        job.endDocument();
    }
    EXPECT_EQ(fvtest::pdfPageCount(path), 2);
    EXPECT_TRUE(fvtest::pdfText(path).contains(marker + QStringLiteral(" page 2")));

    // An abandoned document leaves the name as it was: nothing where nothing was, an earlier
    // file whole (also while the pages are drawn), a pipe still a pipe; and no file of its own.
    const QString aborted = dir.filePath(QStringLiteral("aborted.pdf"));
    const QString earlier = dir.filePath(QStringLiteral("earlier.pdf"));
    const QString pipe = dir.filePath(QStringLiteral("pipe.pdf"));
    QFile old(earlier);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the earlier print");
    old.close();
    // The reader is opened non-blocking, so its open does not wait for a writer; with that reader
    // present, opening the pipe for writing does not wait either.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const int reader = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // Each job draws one page and is then abandoned. For the earlier file, its contents are read
    // again before abort, after the page is already drawn.
    for (const QString &name : {aborted, earlier, pipe}) {
        SCOPED_TRACE(name.toStdString());
        PrintJob job(printerCapabilities(spooler.testPrinter), s, QStringLiteral("Dropped"), name);
        drawPages(job, marker, 1);
        if (name == earlier) {
            QFile kept(earlier);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), "the earlier print");
        }
        job.abort();
    }
    ::close(reader);
    EXPECT_FALSE(QFile::exists(aborted));
    QFile kept(earlier);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "the earlier print");
    struct stat info {};
    EXPECT_EQ(::lstat(QFile::encodeName(pipe).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    // Only the three names the test made remain, so the abandoned jobs left no other file in the
    // folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("earlier.pdf"), QStringLiteral("out.pdf"), QStringLiteral("pipe.pdf")}));
}

// The constructor itself raises PrintError, for a printer that refuses jobs and for an output path
// whose folder does not exist. Default DeviceSettings set no fields.
TEST(PrintJob, AJobThatCannotStartRaisesTheReason)
{
    FV_REQUIRE_SPOOLER(spooler);
    QTemporaryDir dir;
    struct Case { const char *what; QString printer; QString file; const char *message; };
    const Case cases[] = {
        {"spooler refuses", spooler.rejectingPrinter, QString(), "is not accepting jobs"},
        {"unwritable file", spooler.testPrinter, dir.filePath(QStringLiteral("no/such/folder/x.pdf")),
         "Cannot write the print file"},
    };
    for (const Case &c : cases) {
        try {
            PrintJob job(printerCapabilities(c.printer), DeviceSettings(), QStringLiteral("Refused"), c.file);
            ADD_FAILURE() << c.what << ": the job started";
        } catch (const PrintError &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.message))) << c.what << ": " << e.what();
        }
    }
}

} // namespace
