/*
 * Lists the library windows the screenshot tool shoots, each with a maker that builds it in the
 * state its screenshot shows, and runs the tool. stShotProgram fixes the style, palette and screen
 * resolution so runs look alike, reads the bitmaps folder and places file from the command line,
 * takes each shot with stTakeShot and writes its bitmap. A string shown by several windows keeps
 * the place from the first window in list order. The places file is written once, sorted by string
 * number, after every shot has succeeded; a failure ends the program with status 1 before it is
 * written, though bitmaps written by then stay.
 */
#include "translator/stShotWindows.h"

#include "platform/graphics/Screen.h"
#include "report/base/ppLanguage.h"
#include "report/base/ppPrintr.h"
#include "report/devices/ppDevScreen.h"
#include "report/devices/ppFilDev.h"
#include "report/devices/ppPageCache.h"
#include "report/engine/ppProd.h"
#include "report/preview/ppCancelDialog.h"
#include "report/preview/ppPreview.h"
#include "report/preview/ppPrintDialog.h"
#include "report/preview/ppPrvDlg.h"
#include "report/preview/ppViewer.h"
#include "report/publish/ppDrwCmdText.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCommandLineParser>
#include <QDir>
#include <QLabel>
#include <QSaveFile>
#include <QStyle>
#include <QStyleFactory>

#include <cstdio>
#include <exception>
#include <map>
#include <set>

namespace {

// Library strings the windows are shown with.
constexpr int32_t AccessingDataText = 2;
constexpr int32_t CloseText = 6;
constexpr int32_t PrintingPageText = 27;
constexpr int32_t PrintingPageOfText = 28;

// What the windows show of the report being printed.
const QString sampleReport = QStringLiteral("String Sets");

TstShotScene printDialog(const QString &printerName)
{
    ppRegisterFileDevices();
    // Shared so the scene's Keep holds the printer after the dialog, which keeps only a raw
    // pointer to it.
    auto printer = std::make_shared<TppPrinter>();
    printer->GetPrinterSetup()->SetPrinterName(printerName);
    auto dialog = std::make_unique<TppPrintDialog>();
    dialog->Printer = printer.get();
    dialog->AllowPrintToFile = true;
    dialog->TextFileName = QStringLiteral("/home/translator/") + sampleReport + QStringLiteral(".txt");
    dialog->Prepare();
    // The printer's state comes from the spooler on a worker thread; "..." until it arrives.
    QLabel *status = dialog->findChild<QLabel *>(QStringLiteral("lblPrinterStatus"));
    // Also true when the label is missing, so a dialog without it does not wait until the
    // deadline.
    return {printer, std::move(dialog), [status] { return status && status->text() != QStringLiteral("..."); }};
}

// A list of strings, as the String Sets report prints it: the pages of the preview.
void makeSamplePages(const TppPageBatchRequest &request, const std::atomic<bool> &stop, TppPageBatchSink &sink)
{
    constexpr int32_t pages = 3;
    int32_t made = 0;
    // Makes pages from PageRequested up to the last of three, stopping early when stop is set or
    // after PageIncrement pages; PageRequested 2 with PageIncrement 1 makes only page 2.
    for (int32_t n = request.PageRequested; n <= pages && !stop.load(); ++n) {
        TppPage page;
        page.PrinterSetup().SetmmPaperWidth(210000);
        page.PrinterSetup().SetmmPaperHeight(297000);
        page.SetAbsolutePageNo(n);
        page.SetAbsolutePageCount(pages);
        page.SetFinal(true);
        // Only page 3 is marked last, which the preview's settled check waits for.
        page.SetLastPage(n == pages);
        const auto text = [&page](const QString &value, int32_t left, int32_t top, int32_t width) {
            auto command = std::make_unique<TppDrawText>();
            command->SetText(value);
            command->SetLeft(left);
            command->SetTop(top);
            command->SetWidth(width);
            command->SetHeight(5000);
            page.AddDrawCommand(std::move(command));
        };
        text(QStringLiteral("English Strings"), 10000, 10000, 60000);
        text(QStringLiteral("Page %1 of %2").arg(n).arg(pages), 160000, 10000, 40000);
        for (int32_t line = 0; line < 40; ++line) {
            // Numbers continue across pages: page 2 lists strings 41 to 80, and a string without
            // text prints "-".
            const int32_t id = (n - 1) * 40 + line + 1;
            text(QString::number(id), 10000, 22000 + line * 6000, 15000);
            text(ppLoadStr(id).isEmpty() ? QStringLiteral("-") : ppLoadStr(id), 30000, 22000 + line * 6000, 170000);
        }
        // Each page reaches the sink both as cache information and as its saved binary form.
        sink.PageMade(request, ppCachedPageInfo(page), page.SaveToBinary());
        if (++made == request.PageIncrement)
            return;
    }
}

TstShotScene previewWindow()
{
    ppRegisterDrawCommandClasses();
    auto report = std::make_shared<TppProducer>();
    // makeSamplePages becomes the preview's page source, so no report has to run.
    auto form = std::make_unique<TppPrintPreview>(makeSamplePages);
    form->SetReport(report.get());
    form->Init();
    TppViewer *viewer = form->Viewer();
    // The report asks for its pages once the window is up; the first page is then shown.
    const auto shown = [viewer] {
        // Nothing is requested when the screen device is not a scrollable one.
        if (auto *device = dynamic_cast<TppScrollableScreenDevice *>(viewer->ScreenDevice()))
            device->RequestPages();
    };
    // Settled once the pages are made and the window has seen it: Cancel has become Close again.
    // The window rests on page 1 with Close before its pages are asked for too, so the last page
    // must have come.
    auto *preview = dynamic_cast<TppPreview *>(form->Preview());
    const auto settled = [viewer, preview] {
        auto *device = dynamic_cast<TppScrollableScreenDevice *>(viewer->ScreenDevice());
        return device && device->Cache().LastPageReceived() && !viewer->GetBusy() && viewer->AbsolutePageNo() == 1
               && preview && preview->Action(paCancel)->text() == ppLoadStr(CloseText);
    };
    // The report is kept through Keep, so the form's pointer to it stays valid while the window
    // lives.
    return {report, std::move(form), settled, shown};
}

TstShotScene cancelDialog(const QString &progress)
{
    auto dialog = std::make_unique<TppCancelDialog>();
    dialog->AllowPrintCancel = true;
    dialog->SetPrintProgress(progress);
    // Nothing to keep and no Settled or Shown, so the dialog is shot as soon as it is laid out.
    return {nullptr, std::move(dialog), nullptr};
}

// The picture as a Windows bitmap, 24 bits per pixel.
QByteArray bitmapFile(const QImage &picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Encoded in memory, so a picture that cannot be written fails before any file is touched.
    if (!picture.convertToFormat(QImage::Format_RGB32).save(&buffer, "BMP"))
        throw std::runtime_error("the picture could not be written as a bitmap");
    return bytes;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // QSaveFile replaces path only on commit, so a failed write leaves the earlier file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(QStringLiteral("%1: %2").arg(path, file.errorString()).toStdString());
}

} // namespace

std::vector<TstShotWindow> stShotWindows(const QString &printerName)
{
    // Gives back a maker rather than a dialog, so the progress text is loaded when the window is
    // made; stTakeShot makes it twice, once with markers and once in English.
    const auto progress = [printerName](int32_t text, const QStringList &pages) {
        return [=] {
            QStringList arguments = pages;
            arguments << sampleReport << printerName;
            // PrintingPageOfText with pages 1 and 3 gets the arguments 1, 3, the sample report
            // name and the printer name, in that order.
            return cancelDialog(ppLoadStrWithParms(text, arguments));
        };
    };
    // The order decides which window keeps a string shown by several: the preview comes first.
    return {
        {QStringLiteral("ppPrintPreview"), QSize(800, 600), previewWindow},
        {QStringLiteral("ppPrintDialog"), {}, [printerName] { return printDialog(printerName); }},
        {QStringLiteral("ppCancelDialog"), {}, progress(PrintingPageOfText, {QStringLiteral("1"), QStringLiteral("3")})},
        {QStringLiteral("ppCancelDialogFirstPass"), {}, progress(PrintingPageText, {QStringLiteral("1")})},
        {QStringLiteral("ppCancelDialogData"), {}, [] { return cancelDialog(ppLoadStr(AccessingDataText)); }},
    };
}

int stShotProgram(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Pages are drawn at the same scale whatever the display says of itself.
    plat::SetScreenPixelsPerInch(96);
    // The same look on every run: one style, and an inactive window drawn like an active one.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette palette = QApplication::style()->standardPalette();
    // Each colour role of the active group is copied into the inactive group, so focus does not
    // change how windows are drawn.
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const auto r = static_cast<QPalette::ColorRole>(role);
        palette.setColor(QPalette::Inactive, r, palette.color(QPalette::Active, r));
    }
    QApplication::setPalette(palette);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Shoots the library's windows for the translator's callouts."));
    parser.addHelpOption();
    const QCommandLineOption printer(QStringLiteral("printer"), QStringLiteral("The printer the windows show."),
                                     QStringLiteral("name"), QStringLiteral("Office_Printer"));
    parser.addOption(printer);
    parser.addPositionalArgument(QStringLiteral("bitmaps"), QStringLiteral("Folder of the screenshots."));
    parser.addPositionalArgument(QStringLiteral("places"), QStringLiteral("Source file of the screenshot rows."));
    parser.process(app);
    if (parser.positionalArguments().size() != 2) {
        std::fprintf(stderr, "usage: fvshots [--printer NAME] <bitmaps folder> <places file>\n");
        // Exit status 64 marks a wrong command line, apart from 1 for a failed run.
        return 64;
    }
    const QString bitmaps = parser.positionalArguments().at(0);
    const QString placesFile = parser.positionalArguments().at(1);

    try {
        // mkpath succeeds also when the folder exists already.
        if (!QDir().mkpath(bitmaps))
            throw std::runtime_error(QStringLiteral("cannot create the folder %1").arg(bitmaps).toStdString());
        std::map<int32_t, TstScreenShotPlace> places;
        for (const TstShotWindow &window : stShotWindows(parser.value(printer))) {
            const TstShot shot = stTakeShot(window);
            writeFile(QDir(bitmaps).filePath(window.Name + QStringLiteral(".bmp")), bitmapFile(shot.Picture));
            int added = 0;
            for (const TstScreenShotPlace &place : shot.Places)
                added += places.try_emplace(place.StringIDNo, place).second ? 1 : 0;
            std::printf("%s: %dx%d, %d strings (%d shown first here)\n", qPrintable(window.Name), shot.Picture.width(),
                        shot.Picture.height(), int(shot.Places.size()), added);
        }
        std::vector<TstScreenShotPlace> rows;
        // The map yields the rows sorted by string number.
        for (auto &[id, place] : places)
            rows.push_back(place);
        // Written only after every window has been shot, so a failed run leaves the earlier places
        // file in place.
        writeFile(placesFile, stFormatScreenShotSource(rows));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "fvshots: %s\n", error.what());
        return 1;
    }
    return 0;
}
