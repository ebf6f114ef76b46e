// A list report of N rows to PDF, three ways over the same page content (A4, 10 mm margins, a
// title and column captions, 48 rows of an id and a 40-character name in DejaVu Sans 9 pt, "Page n
// of N" at the foot):
//   qt      a bare program drawing it straight through QPdfWriter (the floor of Qt's writer)
//   cairo   a bare program drawing it through cairo's PDF surface (subset fonts; that floor)
//   device  each page built as draw commands and written by the report library's PDF rendering,
//           one page alive at a time
// Each run prints its wall time and its peak memory; bench/pdf_bench.sh runs them beside the
// ReportLab peer and prints the ratios.
//
//   pdf_bench qt|cairo|device <rows> <out.pdf>
#include "platform/graphics/Screen.h"
#include "report/devices/ppPDFRender.h"
#include "report/publish/ppDrwCmdPage.h"
#include "report/publish/ppDrwCmdText.h"

#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cairo-pdf.h>
#include <cairo.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

// Rows per page in all three modes; pageCountOf divides by it and each page's row loop stops at
// it.
constexpr int RowsPerPage = 48;
// Microns.
constexpr int32_t PaperWidth = 210000, PaperHeight = 297000, Margin = 10000;
// Microns, like the paper constants: a 12 mm band for the title and captions, then 5 mm per row.
// 48 rows end at 10 + 12 + 240 = 262 mm, which is above the footer at 285 mm.
constexpr int32_t HeaderHeight = 12000, RowHeight = 5000;
// The name column starts 32 mm right of the left margin, 42 mm from the paper edge.
constexpr int32_t NameColumn = Margin + 32000;

// Pads the row to 11 zero-filled decimal digits, so every name has 40 characters. For example, row
// 7 gives "Customer name for row number 00000000007".
QString nameOf(int row)
{
    return QStringLiteral("Customer name for row number %1").arg(row, 11, 10, QLatin1Char('0'));
}

// Rounds up: 100 rows give (100 + 47) / 48 = 3 pages. Zero rows, which atoi also returns for
// non-numeric text, give 0 pages, and no mode draws anything.
int pageCountOf(int rows)
{
    return (rows + RowsPerPage - 1) / RowsPerPage;
}

double mmToPoints(int32_t microns)
{
    // Takes microns: 25,400 per inch and 72 points per inch. For example, 10,000 becomes 28.35 pt
    // and 210,000 becomes 595.3 pt.
    return microns / 25400.0 * 72.0;
}

void runQt(int rows, const char *out)
{
    QPdfWriter writer(QString::fromLocal8Bit(out));
    // Zero margins, so painter coordinates are measured from the paper edge.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    // At 72 dpi one device unit is one point, which matches what mmToPoints returns.
    writer.setResolution(72);
    QPainter painter(&writer);
    QFont bold(QStringLiteral("DejaVu Sans"));
    bold.setBold(true);
    QFont plain(QStringLiteral("DejaVu Sans"));
    plain.setPointSizeF(9);
    const int pages = pageCountOf(rows);
    int row = 1;
    for (int page = 1; page <= pages; ++page) {
        // The writer already holds the first page, so a new page is started only before pages 2
        // onwards.
        if (page > 1)
            writer.newPage();
        // The painter keeps its own copy of the font, so setFont is called again after each size
        // change.
        bold.setPointSizeF(12);
        painter.setFont(bold);
        // drawText at a point places the baseline there: 15 mm from the top for the title.
        painter.drawText(QPointF(mmToPoints(Margin), mmToPoints(Margin + 5000)), QStringLiteral("Benchmark table report"));
        bold.setPointSizeF(9);
        painter.setFont(bold);
        painter.drawText(QPointF(mmToPoints(Margin), mmToPoints(Margin + 10500)), QStringLiteral("ID"));
        painter.drawText(QPointF(mmToPoints(NameColumn), mmToPoints(Margin + 10500)), QStringLiteral("Name"));
        painter.setFont(plain);
        // row carries over from page to page and ends at rows, so the last page may be short.
        for (int i = 0; i < RowsPerPage && row <= rows; ++i, ++row) {
            // The baseline sits 1.5 mm above the bottom of row i's band. For i = 0 that is 10 + 12
            // + 5 − 1.5 = 25.5 mm.
            const double y = mmToPoints(Margin + HeaderHeight + (i + 1) * RowHeight - 1500);
            painter.drawText(QPointF(mmToPoints(Margin), y), QString::number(row));
            painter.drawText(QPointF(mmToPoints(NameColumn), y), nameOf(row));
        }
        // Footer at x = 210 − 10 − 30 = 170 mm, with its baseline at 297 − 10 − 2 = 285 mm.
        painter.drawText(QPointF(mmToPoints(PaperWidth - Margin - 30000), mmToPoints(PaperHeight - Margin - 2000)),
                         QStringLiteral("Page %1 of %2").arg(page).arg(pages));
    }
}

void runCairo(int rows, const char *out)
{
    // The surface size is in points: the same A4 that mmToPoints gives.
    cairo_surface_t *surface = cairo_pdf_surface_create(out, mmToPoints(PaperWidth), mmToPoints(PaperHeight));
    cairo_t *cr = cairo_create(surface);
    const int pages = pageCountOf(rows);
    int row = 1;
    // Each call moves the current point first, so text advancing the point does not shift the next
    // call. cairo's text call takes UTF-8.
    auto text = [&](int32_t x, int32_t y, const QString &s) {
        cairo_move_to(cr, mmToPoints(x), mmToPoints(y));
        cairo_show_text(cr, s.toUtf8().constData());
    };
    for (int page = 1; page <= pages; ++page) {
        // Bold is selected again on every page because the row loop left the normal face selected.
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        cairo_set_font_size(cr, 12);
        text(Margin, Margin + 5000, QStringLiteral("Benchmark table report"));
        cairo_set_font_size(cr, 9);
        text(Margin, Margin + 10500, QStringLiteral("ID"));
        text(NameColumn, Margin + 10500, QStringLiteral("Name"));
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        for (int i = 0; i < RowsPerPage && row <= rows; ++i, ++row) {
            const int32_t y = Margin + HeaderHeight + (i + 1) * RowHeight - 1500;
            text(Margin, y, QString::number(row));
            text(NameColumn, y, nameOf(row));
        }
        text(PaperWidth - Margin - 30000, PaperHeight - Margin - 2000, QStringLiteral("Page %1 of %2").arg(page).arg(pages));
        // Emits the page and starts a blank one; here it runs after each page rather than before
        // it.
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    // Finishing writes out the PDF; it comes after the context is destroyed and before the surface
    // is freed.
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
}

// Builds one text command with a box given in microns, always RowHeight tall, and moves it into
// the page.
void addText(TppPage &page, const QString &s, int32_t left, int32_t top, int32_t width, int points, bool bold)
{
    auto text = std::make_unique<TppDrawText>();
    text->SetText(s);
    text->SetLeft(left);
    text->SetTop(top);
    text->SetWidth(width);
    text->SetHeight(RowHeight);
    text->SetTransparent(true);
    text->Font().SetName(QStringLiteral("DejaVu Sans"));
    text->Font().SetSize(points);
    // Zero sets no style flags.
    text->Font().SetStyle(bold ? plat::Font::fsBold : 0);
    page.AddDrawCommand(std::move(text));
}

void runDevice(int rows, const char *out)
{
    TppPDFRender pdf(QString::fromLocal8Bit(out));
    TppPage page;
    page.PrinterSetup().SetmmPaperWidth(PaperWidth);
    page.PrinterSetup().SetmmPaperHeight(PaperHeight);
    const int pages = pageCountOf(rows);
    int row = 1;
    // One working page, cleared and refilled for every page, as the engine does.
    for (int number = 1; number <= pages; ++number) {
        // Clears the previous page's commands so that each AddPage sees only this page's text.
        page.FreeDrawCommands();
        // Boxes are placed by their top edge, not their baseline, so captions sit at 17 mm and
        // rows at the top of their bands.
        addText(page, QStringLiteral("Benchmark table report"), Margin, Margin, 120000, 12, true);
        addText(page, QStringLiteral("ID"), Margin, Margin + 7000, 30000, 9, true);
        addText(page, QStringLiteral("Name"), NameColumn, Margin + 7000, 100000, 9, true);
        for (int i = 0; i < RowsPerPage && row <= rows; ++i, ++row) {
            // Row i's band begins at 22 + 5i mm: 22 mm for i = 0 and 257 mm for i = 47.
            const int32_t top = Margin + HeaderHeight + i * RowHeight;
            addText(page, QString::number(row), Margin, top, 30000, 9, false);
            addText(page, nameOf(row), NameColumn, top, 150000, 9, false);
        }
        // Footer box: 30 mm wide, with its top 5 mm above the bottom margin at 282 mm.
        addText(page, QStringLiteral("Page %1 of %2").arg(number).arg(pages), PaperWidth - Margin - 30000,
                PaperHeight - Margin - 5000, 30000, 9, false);
        pdf.AddPage(page);
    }
    // Called once, after the last page.
    pdf.Close();
}

} // namespace

int main(int argc, char **argv)
{
    // Exits with 2 both on a wrong argument count and on an unknown mode.
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s qt|cairo|device <rows> <out.pdf>\n", argv[0]);
        return 2;
    }
    QGuiApplication app(argc, argv);
    plat::SetScreenPixelsPerInch(96);
    const int rows = std::atoi(argv[2]);
    // Timing starts after application setup, so only the chosen run is measured.
    const auto start = std::chrono::steady_clock::now();
    if (std::strcmp(argv[1], "qt") == 0) {
        runQt(rows, argv[3]);
    } else if (std::strcmp(argv[1], "device") == 0) {
        runDevice(rows, argv[3]);
    } else if (std::strcmp(argv[1], "cairo") == 0) {
        runCairo(rows, argv[3]);
    } else {
        std::fprintf(stderr, "unknown mode %s\n", argv[1]);
        return 2;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is the whole process's peak, Qt setup included. On Linux it is in kilobytes, hence
    // the division by 1024 for MB.
    std::printf("%s rows=%d elapsed_s=%.2f peak_mb=%.1f\n", argv[1], rows, seconds, usage.ru_maxrss / 1024.0);
    return 0;
}
