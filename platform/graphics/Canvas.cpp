#include "platform/graphics/Canvas.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/PdfSurface.h"
#include "platform/graphics/PlainTextRuns.h"
#include "platform/graphics/PlainTextWidths.h"
#include "platform/graphics/Screen.h"

#include <cmath>
#include <deque>

namespace plat {

namespace {

// A font as Qt makes it at a resolution, with its metrics.
struct MadeFont {
    Font Given;
    int PixelsPerInch;
    int SubstitutesVersion; // the substitutes it was resolved under: a later one may change its face
    QFont Made;
    QFontMetrics Metrics;
    // Asked for with every text: kept rather than asked of the font engine each time.
    int Ascent;
    int Descent;
    std::shared_ptr<PlainTextWidths> Widths;
    std::shared_ptr<PlainTextRuns> Runs;
};

// The fonts made lately on this thread: a page switches between a few fonts text by text, and
// making a font and its metrics is the dear part of a switch. Enough for the fonts of any page;
// fonts that keep changing (a zoomed page fitted line by line) push the oldest out.
const MadeFont &madeFont(const Font &font, int pixelsPerInch)
{
    constexpr size_t kKept = 16;
    thread_local std::deque<MadeFont> made;
    const int version = FontSubstitutesVersion();
    for (const MadeFont &known : made)
        if (known.PixelsPerInch == pixelsPerInch && known.Given == font && known.SubstitutesVersion == version)
            return known;
    if (made.size() == kKept)
        made.pop_front();
    const QFont qFont = font.ToQFont(pixelsPerInch);
    const QFontMetrics metrics(qFont);
    auto widths = std::make_shared<PlainTextWidths>(qFont);
    auto runs = std::make_shared<PlainTextRuns>(qFont, widths);
    made.push_back({font, pixelsPerInch, version, qFont, metrics, metrics.ascent(), metrics.descent(),
                    std::move(widths), std::move(runs)});
    return made.back();
}

} // namespace

Canvas::Canvas(QPaintDevice *device, int pixelsPerInchX, int pixelsPerInchY)
    : FDevice(device), FPdf(dynamic_cast<PdfSurface *>(device)), FPixelsPerInchX(pixelsPerInchX),
      FPixelsPerInchY(pixelsPerInchY)
{
    SetFont(Font());
}

Canvas::~Canvas()
{
    if (FPainter)
        FPainter->end();
}

std::unique_ptr<Canvas> Canvas::CreateScreenCanvas()
{
    const int ppi = ScreenPixelsPerInch();
    auto surface = std::make_unique<QImage>(1, 1, QImage::Format_RGB32);
    const int dotsPerMeter = static_cast<int>(std::lround(ppi / 0.0254));
    surface->setDotsPerMeterX(dotsPerMeter);
    surface->setDotsPerMeterY(dotsPerMeter);
    auto canvas = std::make_unique<Canvas>(surface.get(), ppi, ppi);
    canvas->FOwnedSurface = std::move(surface);
    return canvas;
}

void Canvas::SetFont(const Font &font)
{
    FFont = font;
    const MadeFont &made = madeFont(font, FPixelsPerInchY);
    FQFont = made.Made;
    FMetrics.emplace(made.Metrics);
    FAscent = made.Ascent;
    FDescent = made.Descent;
    FWidths = made.Widths;
    FRuns = made.Runs;
    if (FPainter)
        FPainter->setFont(FQFont);
}

int Canvas::justifiedExtra(const QString &text) const
{
    if (FJustifyBreaks <= 0)
        return 0;
    const int blanks = static_cast<int>(text.count(QLatin1Char(' ')));
    return blanks >= FJustifyBreaks ? FJustifyExtra : FJustifyExtra * blanks / FJustifyBreaks;
}

int Canvas::advance(const QString &mapped) const
{
    // A PDF page places glyphs at its own advances: right-aligned and centred texts end where
    // they are measured to end.
    if (FPdf)
        return qRound(FPdf->TextAdvance(FQFont, mapped));
    if (const std::optional<int> plain = FWidths->Width(mapped))
        return *plain;
    return FMetrics->horizontalAdvance(mapped);
}

int Canvas::TextWidth(const QString &text) const
{
    return advance(FFont.MapText(text)) + justifiedExtra(text);
}

int Canvas::TextHeight(const QString &) const
{
    return FAscent + FDescent;
}

int Canvas::TabbedTextWidth(const QString &text, int tabCount, const int32_t *tabStops) const
{
    const int defaultStep = 8 * FMetrics->averageCharWidth();
    const QString mapped = FFont.MapText(text);
    int x = 0;
    qsizetype start = 0;
    for (;;) {
        const qsizetype tab = mapped.indexOf(QLatin1Char('\t'), start);
        x += advance(mapped.mid(start, (tab < 0 ? mapped.size() : tab) - start));
        if (tab < 0)
            break;
        int next = -1;
        if (tabCount == 1 && tabStops[0] > 0)
            next = (x / tabStops[0] + 1) * tabStops[0];
        for (int i = 0; tabCount > 1 && i < tabCount && next < 0; ++i)
            if (tabStops[i] > x)
                next = tabStops[i];
        if (next < 0)
            next = defaultStep > 0 ? (x / defaultStep + 1) * defaultStep : x;
        x = next;
        start = tab + 1;
    }
    return x + justifiedExtra(text);
}

void Canvas::SetTextJustification(int extra, int breakCount)
{
    FJustifyExtra = breakCount > 0 ? extra : 0;
    FJustifyBreaks = breakCount > 0 ? breakCount : 0;
}

QPainter &Canvas::Painter()
{
    if (!FPainter) {
        FPainter = std::make_unique<QPainter>(FDevice);
        FPainter->setFont(FQFont);
    }
    return *FPainter;
}

QPen Canvas::qPen() const
{
    if (FPen.style == Pen::psClear)
        return QPen(Qt::NoPen);
    QPen pen(ToQColor(FPen.color));
    pen.setWidth(FPen.width);
    switch (FPen.style) {
    case Pen::psDash: pen.setStyle(Qt::DashLine); break;
    case Pen::psDot: pen.setStyle(Qt::DotLine); break;
    case Pen::psDashDot: pen.setStyle(Qt::DashDotLine); break;
    case Pen::psDashDotDot: pen.setStyle(Qt::DashDotDotLine); break;
    default: pen.setStyle(Qt::SolidLine); break;
    }
    return pen;
}

void Canvas::drawText(int x, int y, const QString &text, const QRect *clip)
{
    QPainter &painter = Painter();
    const QColor color = ToQColor(FFont.GetColor());
    // Upright text on a PDF page skips the painter's shaping: the page lays it out once for both
    // measuring and drawing.
    const bool direct = FPdf && !painter.hasClipping() && painter.worldTransform().isIdentity();
    const QRectF clipArea = clip ? QRectF(*clip) : QRectF();
    if (!direct) {
        if (clip) {
            painter.save();
            painter.setClipRect(*clip);
        }
        painter.setPen(color);
    }
    auto out = [&](int at, int baseline, const QString &part) {
        if (direct)
            FPdf->DrawText(QPointF(at, baseline), part, FQFont, color, clip ? &clipArea : nullptr);
        else if (!FRuns->Draw(painter, QPoint(at, baseline), part))
            painter.drawText(at, baseline, part);
    };
    const int baseline = y + FAscent;
    if (FJustifyBreaks <= 0) {
        out(x, baseline, FFont.MapText(text));
    } else {
        // Draw word by word, widening each of the first FJustifyBreaks blanks by its share of the
        // extra pixels (the remainder goes to the first blanks).
        int blank = 0;
        qsizetype start = 0;
        int pos = x;
        const int space = FPdf ? advance(QStringLiteral(" ")) : FMetrics->horizontalAdvance(QLatin1Char(' '));
        while (start <= text.size()) {
            const qsizetype next = text.indexOf(QLatin1Char(' '), start);
            const QString part = FFont.MapText(text.mid(start, (next < 0 ? text.size() : next) - start));
            out(pos, baseline, part);
            pos += advance(part);
            if (next < 0)
                break;
            pos += space;
            if (blank < FJustifyBreaks) {
                pos += FJustifyExtra / FJustifyBreaks + (blank < FJustifyExtra % FJustifyBreaks ? 1 : 0);
                ++blank;
            }
            start = next + 1;
        }
    }
    if (!direct && clip)
        painter.restore();
}

void Canvas::TextOut(int x, int y, const QString &text)
{
    drawText(x, y, text, nullptr);
}

void Canvas::TextRect(const QRect &clip, int x, int y, const QString &text)
{
    if (FBrush.style != Brush::bsClear)
        Painter().fillRect(clip, ToQColor(FBrush.color));
    drawText(x, y, text, &clip);
}

void Canvas::FillRect(const QRect &rect)
{
    if (FBrush.style != Brush::bsClear)
        Painter().fillRect(rect, ToQColor(FBrush.color));
}

void Canvas::Rectangle(const QRect &rect)
{
    QPainter &painter = Painter();
    painter.setPen(qPen());
    painter.setBrush(FBrush.style == Brush::bsClear ? QBrush(Qt::NoBrush) : QBrush(ToQColor(FBrush.color)));
    // The outline lies inside the rectangle, right and bottom edges excluded.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
}

void Canvas::LineTo(int x, int y)
{
    QPainter &painter = Painter();
    painter.setPen(qPen());
    painter.drawLine(FPenPos, QPoint(x, y));
    FPenPos = QPoint(x, y);
}

void Canvas::StretchDraw(const QRect &rect, const Bitmap &bitmap)
{
    Painter().drawImage(rect, bitmap.Image());
}

} // namespace plat
