// A list report of N rows to a report archive and back, page by page. The pages are the String
// Sets list as the engine lays it out (Letter, a yellow header and footer bar with four texts, one
// detail band per row with its identifier, check mark, string and underline, "Page n of N"),
// built by hand into one working page that is refilled for every page, as the engine does.
//   write  every page sent through the archive device into <file>
//   read   every page of <file> read back, one page alive at a time
//   copy   <file> copied to <file>.copy: the floor of moving those bytes through the file system
// Each run prints its wall time and its peak memory; bench/archive_bench.sh runs them beside the
// ReportLab peer's PDF of the same list and prints the ratios.
//
//   archive_bench write <rows> <file> | read <file> | copy <file>
#include "platform/graphics/Screen.h"
#include "report/devices/ppFilDevArchive.h"
#include "report/publish/ppDrwCmdGraphic.h"
#include "report/publish/ppDrwCmdText.h"

#include <QFile>
#include <QGuiApplication>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

// Microns, as the String Sets definition places its bands on Letter paper.
constexpr int32_t PaperWidth = 215900, PaperHeight = 279401, Margin = 6350;
constexpr int32_t HeaderHeight = 5556, FooterHeight = 5555, DetailHeight = 4498;
constexpr int RowsPerPage = (PaperHeight - 2 * Margin - HeaderHeight - FooterHeight) / DetailHeight;

QString stringOf(int row)
{
    return QStringLiteral("Translated library string number %1").arg(row, 8, 10, QLatin1Char('0'));
}

int pageCountOf(int rows)
{
    return (rows + RowsPerPage - 1) / RowsPerPage;
}

TppDrawText *addText(TppPage &page, const QString &s, int32_t left, int32_t top, int32_t width, int style)
{
    auto text = std::make_unique<TppDrawText>();
    text->SetText(s);
    text->SetLeft(left);
    text->SetTop(top);
    text->SetWidth(width);
    text->SetHeight(4233);
    text->SetTransparent(true);
    text->Font().SetName(QStringLiteral("Arial"));
    text->Font().SetStyle(style);
    return static_cast<TppDrawText *>(page.AddDrawCommand(std::move(text)));
}

void addBar(TppPage &page, int32_t top)
{
    auto shape = std::make_unique<TppDrawShape>();
    shape->SetLeft(Margin);
    shape->SetTop(top);
    shape->SetWidth(203465);
    shape->SetHeight(5556);
    plat::Brush brush;
    brush.color = 0x00FFFF;
    shape->SetBrush(brush);
    page.AddDrawCommand(std::move(shape));
}

void addBand(TppPage &page, int32_t top, int32_t pageNo, int32_t pages)
{
    const int bi = plat::Font::fsBold | plat::Font::fsItalic;
    addBar(page, top);
    addText(page, QStringLiteral("English Strings"), Margin + 265, top + 265, 24871, plat::Font::fsBold);
    addText(page, QStringLiteral("fvPrint"), Margin + 48683, top + 265, 11113, bi);
    addText(page, QStringLiteral("Ordered by String"), Margin + 86784, top + 265, 29369, bi);
    addText(page, QStringLiteral("Page %1 of %2").arg(pageNo).arg(pages), Margin + 183092, top + 265, 18785, plat::Font::fsBold);
}

void fillPage(TppPage &page, int32_t pageNo, int32_t pages, int &row, int rows)
{
    page.FreeDrawCommands();
    page.SetAbsolutePageNo(pageNo);
    page.SetAbsolutePageCount(pages);
    page.SetPageNo(pageNo);
    page.SetPageCount(pages);
    page.SetLastPage(pageNo == pages);
    addBand(page, Margin, pageNo, pages);
    int32_t top = Margin + HeaderHeight;
    for (int i = 0; i < RowsPerPage && row <= rows; ++i, ++row, top += DetailHeight) {
        auto line = std::make_unique<TppDrawLine>();
        line->SetLeft(Margin);
        line->SetTop(top);
        line->SetWidth(203200);
        line->SetHeight(3704);
        line->SetLinePosition(lpBottom);
        line->SetWeight(0.75f);
        page.AddDrawCommand(std::move(line));
        addText(page, QString::number(row), Margin + 1323, top, 15875, 0)->SetBandSaveNo(row);
        TppDrawText *mark = addText(page, row % 3 == 0 ? QString(QChar(0xFC)) : QStringLiteral(" "), Margin + 23548, top, 5556, 0);
        mark->Font().SetName(QStringLiteral("Wingdings"));
        mark->Font().SetCharset(plat::Font::SymbolCharset);
        addText(page, stringOf(row), Margin + 34396, top, 167482, 0)->SetBandSaveNo(row);
    }
    addBand(page, PaperHeight - Margin - FooterHeight, pageNo, pages);
}

void runWrite(int rows, const QString &file)
{
    TppArchiveDevice device;
    device.SetFileName(file);
    TppPage page;
    page.PrinterSetup().SetmmPaperWidth(PaperWidth);
    page.PrinterSetup().SetmmPaperHeight(PaperHeight);
    page.SetFinal(true);
    page.SetPassSetting(psTwoPass);
    page.SetDocumentName(QStringLiteral("ppReport1"));
    const int pages = pageCountOf(rows);
    int row = 1;
    device.StartJob();
    for (int pageNo = 1; pageNo <= pages; ++pageNo) {
        fillPage(page, pageNo, pages, row, rows);
        device.ReceivePage(page);
    }
    device.EndJob();
}

int runRead(const QString &file)
{
    TppArchiveReader reader(file);
    int commands = 0;
    for (int32_t i = 0; i < reader.GetPageCount(); ++i)
        commands += reader.ReadPage(i)->GetDrawCommandCount();
    return commands;
}

} // namespace

int main(int argc, char **argv)
{
    const bool write = argc == 4 && std::strcmp(argv[1], "write") == 0;
    const bool other = argc == 3 && (std::strcmp(argv[1], "read") == 0 || std::strcmp(argv[1], "copy") == 0);
    if (!write && !other) {
        std::fprintf(stderr, "usage: %s write <rows> <file> | read <file> | copy <file>\n", argv[0]);
        return 2;
    }
    QGuiApplication app(argc, argv);
    plat::SetScreenPixelsPerInch(96);
    ppRegisterDrawCommandClasses();
    const QString file = QString::fromLocal8Bit(argv[argc - 1]);
    const int rows = write ? std::atoi(argv[2]) : 0;
    const auto start = std::chrono::steady_clock::now();
    if (write) {
        runWrite(rows, file);
    } else if (std::strcmp(argv[1], "read") == 0) {
        std::printf("commands=%d ", runRead(file));
    } else {
        QFile::remove(file + QStringLiteral(".copy"));
        if (!QFile::copy(file, file + QStringLiteral(".copy")))
            return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%s rows=%d elapsed_s=%.2f peak_mb=%.1f\n", argv[1], rows, seconds, usage.ru_maxrss / 1024.0);
    return 0;
}
