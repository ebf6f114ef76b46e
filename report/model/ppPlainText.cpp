/*
 * Wraps plain text into the lines that fit a rectangle. A parser cuts the text into word, blank,
 * tab and line-break tokens, and the wrapper fills each line with whole words. It falls back to
 * single characters when character wrapping is on or a word is wider than the box. Every candidate
 * is measured in pixels on the printer's canvas, or on a scratch screen canvas, and compared in
 * microns. WordWrap runs one wrapper and hands back the lines and the position where wrapping
 * stopped, so a caller can continue the same text in a later rectangle.
 */
#include "report/model/ppPlainText.h"

#include "platform/graphics/Canvas.h"

#include <cmath>

namespace {

using namespace TppTextMarkups;

bool isParagraphMarker(const QString &text, int32_t pos, int32_t length)
{
    // The bounds test comes first, so a "$" that is the last character never reads past the text.
    return pos + 1 < length && text[pos] == QChar(u'$') && text[pos + 1] == QChar(u'\u00B6');
}

bool endsWord(const QString &text, int32_t pos, int32_t length)
{
    const char16_t c = text[pos].unicode();
    return c == Space || c == CarriageReturn || c == LineFeed || c == Tab || isParagraphMarker(text, pos, length);
}

// Length of the character at pos: 2 for a whole surrogate pair, else 1.
int32_t charLength(const QString &text, int32_t pos, int32_t length)
{
    // For example, a pair at positions 3 and 4 gives 2, while a high surrogate standing last, or
    // one followed by anything but a low surrogate, gives 1.
    return pos + 1 < length && text[pos].isHighSurrogate() && text[pos + 1].isLowSurrogate() ? 2 : 1;
}

} // namespace

// --- parser ---

void TppPlainTextParser::SetText(const QString &text)
{
    FText = text;
    // Nothing after a null character belongs to the text.
    const qsizetype null = text.indexOf(QChar(Null));
    // For example, "ab", a null, then "cd" gives a length of 2: FText keeps all five characters,
    // but the parser never reads past position 2.
    FTextLength = static_cast<int32_t>(null < 0 ? text.size() : null);
    FCharPos = 0;
    FNextWord.clear();
    // -1 never equals a position, so the first peek after SetText always scans.
    FNextWordPos = -1;
    FAllWordsParsed = false;
}

void TppPlainTextParser::SetCharPos(int32_t position)
{
    FCharPos = position;
    FAllWordsParsed = GetEndOfText();
}

void TppPlainTextParser::peek()
{
    // The token stays cached while the position is unchanged, so repeated peeks followed by
    // GetNextWord scan the text only once.
    if (FNextWordPos == FCharPos)
        return;
    FNextWordPos = FCharPos;
    const int32_t p = FCharPos;
    if (p >= FTextLength) {
        FNextWord.clear();
        FNextWordLength = 0;
        return;
    }
    const char16_t c = FText[p].unicode();
    if (c == Space) {
        FNextWord = QStringLiteral(" ");
        FNextWordLength = 1;
    } else if (c == CarriageReturn) {
        FNextWord = LineBreak;
        // The token is "\r\n" either way; only the span differs, 2 for a carriage return followed
        // by a line feed and 1 for a lone carriage return.
        FNextWordLength = p + 1 < FTextLength && FText[p + 1] == QChar(LineFeed) ? 2 : 1;
    } else if (c == LineFeed) {
        FNextWord = LineBreak;
        FNextWordLength = 1;
    } else if (c == Tab) {
        FNextWord = QStringLiteral("\t");
        FNextWordLength = 1;
    } else if (isParagraphMarker(FText, p, FTextLength)) {
        FNextWord = LineBreak;
        FNextWordLength = 2;
    } else {
        // The first character is known not to end a word, because the branches above took blanks,
        // breaks, tabs and markers. A "$" without a following "¶" therefore starts or continues a
        // word.
        int32_t end = p + 1;
        while (end < FTextLength && !endsWord(FText, end, FTextLength))
            ++end;
        FNextWord = FText.mid(p, end - p);
        FNextWordLength = end - p;
    }
}

QString TppPlainTextParser::GetPeekNextWord()
{
    peek();
    return FNextWord;
}

QString TppPlainTextParser::GetNextWord()
{
    peek();
    const QString word = FNextWord;
    // The parser advances by the span, not by the token's size: a lone carriage return yields a
    // 2-character token but moves only 1 position.
    FCharPos += FNextWordLength;
    FAllWordsParsed = GetEndOfText();
    return word;
}

QString TppPlainTextParser::GetPeekNextChar() const
{
    if (FCharPos >= FTextLength)
        return {};
    return FText.mid(FCharPos, charLength(FText, FCharPos, FTextLength));
}

QString TppPlainTextParser::GetNextChar()
{
    const QString c = GetPeekNextChar();
    // Advancing by the returned size moves 2 positions for a surrogate pair and 0 at the end of
    // the text.
    FCharPos += static_cast<int32_t>(c.size());
    FAllWordsParsed = GetEndOfText();
    return c;
}

// --- wrapper ---

TppPlainTextWrapper::TppPlainTextWrapper(const QString &text, const TppRect &areaAvailable, TppTextAlignment alignment,
                                         bool autoSize, const plat::Font &font, bool charWrap, int32_t leading,
                                         const QStringList *tabs, const TppPrinterMetrics *printer, int32_t charPos)
    : FAlignment(alignment), FAreaAvailable(areaAvailable), FAutoSize(autoSize), FCharPos(charPos),
      FCharWrap(charWrap), FLeading(leading), FPrinter(printer), FTabs(tabs), FText(text)
{
    Initialize(font);
}

TppPlainTextWrapper::~TppPlainTextWrapper() = default;

void TppPlainTextWrapper::Initialize(const plat::Font &font)
{
    FWrappedText.clear();
    // Without a printer canvas the wrapper creates a screen canvas and owns it in FScratchCanvas,
    // which keeps FCanvas valid for the wrapper's lifetime.
    FCanvas = FPrinter ? FPrinter->GetCanvas() : nullptr;
    if (FCanvas) {
        FDeviceUnits = utPrinterPixels;
    } else {
        FScratchCanvas = plat::Canvas::CreateScreenCanvas();
        FCanvas = FScratchCanvas.get();
        FDeviceUnits = utScreenPixels;
    }
    FCanvas->SetFont(font);

    // The line height is the pixel height of "W" converted to microns, plus the leading.
    FLineHeight = ppToMMThousandths(static_cast<float>(FCanvas->TextHeight(QStringLiteral("W"))), FDeviceUnits,
                                    pprtVertical, FPrinter)
        + FLeading;
    if (FTabs)
        TppPlainText::ConvertTabStopPos(utPrinterPixels, *FTabs, FTabStopArray, FTabStopCount, FPrinter);

    int32_t extraWidth = 0;
    // With auto-size on, the width gets slack of 30% of a blank's width, so the measurement does
    // not wrap text the box is sized to hold.
    if (FAutoSize)
        extraWidth = ppToMMThousandths(0.3f * static_cast<float>(FCanvas->TextWidth(QStringLiteral(" "))),
                                       FDeviceUnits, pprtVertical, FPrinter);

    FTextParser.SetText(FText);
    FTextParser.SetCharPos(FCharPos);
    FWidthAvailable = FAreaAvailable.Right - FAreaAvailable.Left + extraWidth;
    // For example, an area 10000 microns high with 4200-micron lines gives 2 lines. A zero line
    // height gives 0 lines rather than a division by zero.
    FMaxLines = FLineHeight > 0 ? (FAreaAvailable.Bottom - FAreaAvailable.Top) / FLineHeight : 0;
}

int32_t TppPlainTextWrapper::TextWidth(const QString &text) const
{
    // Text containing a tab is measured with the converted tab stops; any other text is measured
    // plainly.
    const int pixels = text.contains(QChar(Tab))
        ? TppPlainText::GetTabbedTextWidth(*FCanvas, text, FTabStopCount, FTabStopArray.data())
        : FCanvas->TextWidth(text);
    return ppToMMThousandths(static_cast<float>(pixels), FDeviceUnits, pprtHorizontal, FPrinter);
}

// True when wrapping could only ever give the text back unchanged as one line, provided it fits:
// words separated by single blanks, with no blank at either end and no tab, line break, end of
// paragraph or null.
bool TppPlainTextWrapper::IsSingleLineText(const QString &text)
{
    if (text.isEmpty() || text.front() == QChar(Space) || text.back() == QChar(Space)
        || text.contains(EndOfParagraph))
        return false;
    char16_t previous = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == Tab || u == CarriageReturn || u == LineFeed || u == Null || (u == Space && previous == Space))
            return false;
        previous = u;
    }
    return true;
}

void TppPlainTextWrapper::Wrap()
{
    // Most texts of a list fit their box: measured once as a whole they need no word-by-word
    // measuring, which shapes every growing prefix of the line again.
    if (FCharPos == 0 && FMaxLines >= 1 && IsSingleLineText(FText)) {
        const int32_t width = TextWidth(FText);
        if (width <= FWidthAvailable) {
            FMaxLineWidth = width;
            FWrappedText.append(FText);
            FCharPos = static_cast<int32_t>(FText.size());
            return;
        }
    }
    // With FMaxLines at 0 nothing is wrapped and the position stays where it was.
    while (!FTextParser.GetEndOfText() && FWrappedText.size() < FMaxLines) {
        const QString line = WrapLine();
        FMaxLineWidth = std::max(FMaxLineWidth, TextWidth(line));
        FWrappedText.append(line);
    }
    // The position is copied back so that WordWrap can return where the next rectangle should
    // resume.
    FCharPos = FTextParser.GetCharPos();
}

QString TppPlainTextWrapper::WrapLine()
{
    const int32_t pos = FTextParser.GetCharPos();
    // A line that continues a paragraph after a wrap may lose its leading blanks; one at the
    // start of the text or after a hard break keeps them.
    if (pos > 0) {
        const char16_t before = FText[pos - 1].unicode();
        FTrimLeadingSpaces = before != CarriageReturn && before != LineFeed;
    } else {
        FTrimLeadingSpaces = false;
    }

    QString line;
    const bool hardBreak = AddWordsToLine(line);
    if (FTextParser.GetEndOfText() || hardBreak)
        return line;

    // With character wrapping on, the rest of the line is filled with characters, up to the text's
    // end at most.
    if (FCharWrap) {
        FillLineWithChars(line, static_cast<int32_t>(FText.size()));
    } else {
        const QString next = FTextParser.GetPeekNextWord();
        // Without character wrapping, a word that does not fit is broken only when it cannot fit
        // even on a line of its own; its characters are then taken up to the word's end. A word
        // that fits alone waits for the next line.
        if (next != QStringLiteral(" ") && next != QStringLiteral("\t") && next != LineBreak && !Fits(next))
            FillLineWithChars(line, FTextParser.GetCharPos() + static_cast<int32_t>(next.size()));
    }
    // A line must take something, or wrapping would never move on: a first character wider than
    // the box goes on a line of its own.
    if (FTextParser.GetCharPos() == pos)
        line += FTextParser.GetNextChar();
    return line;
}

bool TppPlainTextWrapper::AddWordsToLine(QString &line)
{
    int spaces = 0;
    while (FTextParser.GetPeekNextWord() == QStringLiteral(" ")) {
        FTextParser.GetNextWord();
        ++spaces;
    }
    // With trimming on, one or two leading blanks are dropped but three or more are all kept. For
    // example, two blanks then "x" after a wrap gives "x", while three blanks then "x" keeps all
    // three.
    if (!(FTrimLeadingSpaces && spaces <= 2))
        line += QString(spaces, QChar(Space));

    for (;;) {
        QString token = FTextParser.GetPeekNextWord();
        QString candidate = token;
        bool spaceTaken = false;
        // A blank joins the word after it, so the two fit together or not at all. A blank before a
        // hard break stays on the line.
        if (token == QStringLiteral(" ")) {
            FTextParser.GetNextWord();
            spaceTaken = true;
            token = FTextParser.GetPeekNextWord();
            if (token == LineBreak)
                line += QChar(Space);
            else
                candidate = QChar(Space) + token;
        }
        // An empty token means the text is exhausted.
        if (token.isEmpty())
            return false;
        if (token == LineBreak) {
            FTextParser.GetNextWord();
            // In a fully justified text the marker ends the paragraph's last line, so the
            // justifying step can tell where the paragraph ends.
            if (FAlignment == taFullJustified)
                line += EndOfParagraph;
            return true;
        }
        if (Fits(line + candidate)) {
            line += candidate;
            FTextParser.GetNextWord();
        } else {
            // The blank taken with a word that does not fit is the break between the lines,
            // unless the word is to be broken into characters on this line: with character
            // wrapping on, or when the word is wider than the box. Then the blank is given back
            // so the word's first characters never run into the word before it.
            const bool splitHere = FCharWrap
                || (token != QStringLiteral(" ") && token != QStringLiteral("\t") && !Fits(token));
            // The blank is a single character, so stepping back one position puts it back in front
            // of the word.
            if (spaceTaken && splitHere)
                FTextParser.SetCharPos(FTextParser.GetCharPos() - 1);
            return false;
        }
    }
}

void TppPlainTextWrapper::FillLineWithChars(QString &line, int32_t limit)
{
    while (FTextParser.GetCharPos() < limit) {
        const QString next = FTextParser.GetPeekNextChar();
        // Stops at a carriage return, a line feed or the paragraph marker, so character filling
        // never takes a hard break; the next WrapLine reads it as a token.
        if (next.isEmpty() || next == QChar(CarriageReturn) || next == QChar(LineFeed)
            || (next == QChar(u'$') && FTextParser.GetPeekNextWord() == LineBreak))
            return;
        if (!Fits(line + next))
            return;
        line += FTextParser.GetNextChar();
    }
}

// --- entry points ---

void TppPlainText::WordWrap(const QString &text, const TppRect &areaAvailable, TppTextAlignment alignment,
                            bool autoSize, const plat::Font &font, bool charWrap, int32_t leading,
                            const QStringList *tabs, const TppPrinterMetrics *printer, int32_t &charPos,
                            QStringList &lines)
{
    TppPlainTextWrapper wrapper(text, areaAvailable, alignment, autoSize, font, charWrap, leading, tabs, printer,
                                charPos);
    wrapper.Wrap();
    charPos = wrapper.CharPos();
    lines = wrapper.WrappedText();
}

void TppPlainText::ConvertTabStopPos(TppUnitType unit, const QStringList &tabs, std::array<int32_t, 100> &stops,
                                     int32_t &count, const TppPrinterMetrics *printer)
{
    // The count is cleared first, so units other than pixels leave no stops and nothing is thrown.
    count = 0;
    if (unit != utPrinterPixels && unit != utScreenPixels)
        return;
    for (const QString &entry : tabs) {
        bool ok = false;
        // Entries are trimmed, then read as integers: " 12700 " gives 12700, while "1.5" or an
        // empty entry is skipped.
        const int32_t microns = entry.trimmed().toInt(&ok);
        if (!ok)
            continue;
        if (count >= static_cast<int32_t>(stops.size()))
            throw ERangeError(QStringLiteral("Range check error: more than %1 tab stops").arg(stops.size()));
        stops[static_cast<size_t>(count++)] =
            static_cast<int32_t>(std::trunc(ppFromMMThousandths(microns, unit, pprtHorizontal, printer)));
    }
}

int32_t TppPlainText::GetTabbedTextWidth(const plat::Canvas &canvas, const QString &text, int32_t tabCount,
                                         const int32_t *tabStops)
{
    // The count is capped at 100, the size of the stop array.
    return canvas.TabbedTextWidth(text, std::min(tabCount, 100), tabStops);
}

void TppPlainText::SetCanvasToJustify(plat::Canvas &canvas, const QRect &rect, QString &line, int32_t tabCount,
                                      const int32_t *tabStops)
{
    // Justification is reset first, so every early return leaves the canvas with no spread.
    canvas.SetTextJustification(0, 0);
    qsizetype first = 0;
    qsizetype last = line.size() - 1;
    // Leading and trailing blanks are skipped; the line handed back is only the visible part
    // between them.
    while (first <= last && line[first] == QChar(Space))
        ++first;
    while (last >= first && line[last] == QChar(Space))
        --last;
    if (first > last)
        return; // empty, or only blanks: nothing to spread
    QString visible = line.mid(first, last - first + 1);
    int blanks = static_cast<int>(visible.count(QChar(Space)));
    if (blanks == 0) {
        // One word: a blank after every character but the last (pairs stay whole).
        QString spaced;
        for (qsizetype i = 0; i < visible.size();) {
            const int32_t n = charLength(visible, static_cast<int32_t>(i), static_cast<int32_t>(visible.size()));
            if (i > 0) {
                spaced += QChar(Space);
                ++blanks;
            }
            spaced += visible.mid(i, n);
            i += n;
        }
        if (blanks == 0)
            return; // a single character: left as it is
        visible = spaced;
    }
    const int32_t width = GetTabbedTextWidth(canvas, visible, tabCount, tabStops);
    // The spare width is the rectangle's width minus the measured width of the visible text,
    // spread over the blanks.
    canvas.SetTextJustification(rect.width() - width, blanks);
    line = visible;
}

int32_t TppPlainText::MaxLinesFit(const plat::Font &font, int32_t leading, int32_t availableHeight,
                                  const TppPrinterMetrics *printer, int32_t &lineHeight)
{
    std::unique_ptr<plat::Canvas> scratch;
    plat::Canvas *canvas = printer ? printer->GetCanvas() : nullptr;
    if (!canvas) {
        scratch = plat::Canvas::CreateScreenCanvas();
        canvas = scratch.get();
    }
    canvas->SetFont(font);
    // The leading and the height are each converted to whole printer pixels, truncated, so the
    // count of lines is found in pixels.
    const int32_t leadingPixels =
        static_cast<int32_t>(std::trunc(ppFromMMThousandths(leading, utPrinterPixels, pprtVertical, printer)));
    const int32_t linePixels = canvas->TextHeight(QStringLiteral("W")) + leadingPixels;
    const int32_t availablePixels =
        static_cast<int32_t>(std::trunc(ppFromMMThousandths(availableHeight, utPrinterPixels, pprtVertical, printer)));
    lineHeight = ppToMMThousandths(static_cast<float>(linePixels), utPrinterPixels, pprtVertical, printer);
    // Integer division rounds down to whole lines; a line of 0 pixels gives 0 lines.
    return linePixels > 0 ? availablePixels / linePixels : 0;
}
