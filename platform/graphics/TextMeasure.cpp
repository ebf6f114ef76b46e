#include "platform/graphics/TextMeasure.h"

#include <QFontMetrics>
#include <algorithm>
#include <deque>

namespace plat {

int LineHeight(const Canvas &canvas)
{
    // The leading of the fonts asked for lately is kept: a page measures the same few fonts again
    // and again, text by text, and building their metrics is the dear part.
    struct Known {
        Font Given;
        int PixelsPerInch;
        int Leading;
    };
    constexpr size_t kKept = 16;
    thread_local std::deque<Known> known;
    const Font &font = canvas.GetFont();
    const int pixelsPerInch = canvas.PixelsPerInchY();
    auto found = std::find_if(known.begin(), known.end(),
                              [&](const Known &k) { return k.PixelsPerInch == pixelsPerInch && k.Given == font; });
    if (found == known.end()) {
        if (known.size() == kKept)
            known.pop_front();
        known.push_back({font, pixelsPerInch, std::max(0, QFontMetrics(font.ToQFont(pixelsPerInch)).leading())});
        found = known.end() - 1;
    }
    return canvas.TextHeight(QString()) + found->Leading;
}

namespace {

int widthOf(const Canvas &canvas, const QString &text)
{
    return canvas.TabbedTextWidth(text, 0, nullptr);
}

// Appends the lines of one paragraph (no line breaks in it) and returns the widest.
int breakParagraph(const Canvas &canvas, const QString &paragraph, int width, int &lines)
{
    int widest = 0;
    qsizetype start = 0;
    const qsizetype n = paragraph.size();
    do {
        // The longest run from `start` that fits, ended after a blank; at least one word.
        qsizetype end = n;
        if (widthOf(canvas, paragraph.mid(start)) > width) {
            qsizetype fitEnd = -1;
            for (qsizetype k = start; k < n; ++k) {
                if (paragraph.at(k) != QLatin1Char(' '))
                    continue;
                if (widthOf(canvas, paragraph.mid(start, k - start)) > width)
                    break;
                fitEnd = k;
            }
            if (fitEnd < 0) {
                // No blank fits: the first word stands alone, however wide.
                const qsizetype blank = paragraph.indexOf(QLatin1Char(' '), start);
                fitEnd = blank < 0 ? n : blank;
            }
            end = fitEnd;
        }
        widest = std::max(widest, widthOf(canvas, paragraph.mid(start, end - start)));
        ++lines;
        start = end;
        while (start < n && paragraph.at(start) == QLatin1Char(' '))
            ++start;
    } while (start < n);
    return widest;
}

} // namespace

QSize MeasureTextRect(const Canvas &canvas, const QString &text, int width, bool wordBreak)
{
    int lines = 0;
    int widest = 0;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (;;) {
        qsizetype end = start;
        while (end < n && text.at(end) != QLatin1Char('\r') && text.at(end) != QLatin1Char('\n'))
            ++end;
        const QString paragraph = text.mid(start, end - start);
        if (wordBreak && !paragraph.isEmpty()) {
            widest = std::max(widest, breakParagraph(canvas, paragraph, width, lines));
        } else {
            widest = std::max(widest, widthOf(canvas, paragraph));
            ++lines;
        }
        if (end >= n)
            break;
        start = end + (text.at(end) == QLatin1Char('\r') && end + 1 < n && text.at(end + 1) == QLatin1Char('\n') ? 2 : 1);
        if (start >= n)
            break;
    }
    return {widest, lines * canvas.TextHeight(QString())};
}

} // namespace plat
