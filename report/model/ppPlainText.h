// Plain-text word wrapping for text components: the tokens a text is split into, the
// line-breaking algorithm with its width test (measured in device pixels on the printer's canvas,
// or a screen canvas, and compared in microns), the end-of-paragraph marker "$¶" that closes a
// paragraph of a fully justified text, tab stops, and the justification step devices call.
//
// Positions count UTF-16 units; a surrogate pair is always taken, measured and respaced whole.
#pragma once

#include "report/base/ppTypes.h"
#include "report/base/ppUtils.h"

#include <QRect>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>

namespace plat {
class Canvas;
class Font;
} // namespace plat

// Fixed characters and strings of the wrapped text.
namespace TppTextMarkups {
inline constexpr char16_t Tab = 9;
inline constexpr char16_t CarriageReturn = 13;
inline constexpr char16_t LineFeed = 10;
inline constexpr char16_t Null = 0;
inline constexpr char16_t Space = 32;
inline const QString LineBreak = QStringLiteral("\r\n");
inline const QString EndOfParagraph = QStringLiteral("$\u00B6");
} // namespace TppTextMarkups

// Splits a text into tokens: " " for each space; "\r\n" for a carriage return (with an optional
// line feed), a lone line feed or the end-of-paragraph marker; "\t" for a tab; otherwise a word
// running up to the next of those. A null character ends the text.
class TppPlainTextParser {
public:
    void SetText(const QString &text);
    void SetCharPos(int32_t position);
    int32_t GetCharPos() const { return FCharPos; }
    // The next token, consumed; empty when the text is exhausted.
    QString GetNextWord();
    QString GetPeekNextWord();
    // The next character (a surrogate pair whole), consumed; empty past the end.
    QString GetNextChar();
    QString GetPeekNextChar() const;
    bool GetEndOfText() const { return FCharPos >= FTextLength; }
    const QString &Text() const { return FText; }

private:
    // The token at FCharPos and how many characters it spans (cached until the position moves).
    void peek();

    int32_t FCharPos = 0;
    bool FAllWordsParsed = false;
    QString FNextWord;
    QString FText;
    int32_t FTextLength = 0;
    int32_t FNextWordPos = -1;  // position FNextWord was read at, -1 for none
    int32_t FNextWordLength = 0;
};

// One run of wrapping: builds the lines that fit a rectangle.
class TppPlainTextWrapper {
public:
    TppPlainTextWrapper(const QString &text, const TppRect &areaAvailable, TppTextAlignment alignment,
                        bool autoSize, const plat::Font &font, bool charWrap, int32_t leading,
                        const QStringList *tabs, const TppPrinterMetrics *printer, int32_t charPos);
    ~TppPlainTextWrapper();

    void Wrap();
    const QStringList &WrappedText() const { return FWrappedText; }
    int32_t CharPos() const { return FCharPos; }
    int32_t MaxLineWidth() const { return FMaxLineWidth; }
    int32_t LineHeight() const { return FLineHeight; }

private:
    void Initialize(const plat::Font &font);
    QString WrapLine();
    // Appends the words that fit; true when the line ended at a hard break.
    bool AddWordsToLine(QString &line);
    // Appends characters while they fit, up to the limit position (never past a line break).
    void FillLineWithChars(QString &line, int32_t limit);
    int32_t TextWidth(const QString &text) const;
    static bool IsSingleLineText(const QString &text);
    bool Fits(const QString &text) const { return TextWidth(text) <= FWidthAvailable; }

    TppTextAlignment FAlignment;
    TppRect FAreaAvailable;
    bool FAutoSize;
    bool FBottomless = false;
    int32_t FCharPos;
    bool FCharWrap;
    int32_t FLeading;
    int32_t FMaxLines = 0;
    int32_t FMaxLineWidth = 0;
    const TppPrinterMetrics *FPrinter;
    const QStringList *FTabs;
    QString FText;
    bool FWantReturns = false;
    QStringList FWrappedText;
    plat::Canvas *FCanvas = nullptr;
    std::unique_ptr<plat::Canvas> FScratchCanvas;
    TppUnitType FDeviceUnits = utScreenPixels;
    int32_t FLineHeight = 0;
    std::array<int32_t, 100> FTabStopArray{};
    int32_t FTabStopCount = 0;
    TppPlainTextParser FTextParser;
    bool FTrimLeadingSpaces = false;
    int32_t FWidthAvailable = 0;
};

class TppPlainText {
public:
    // Wraps the text into `lines` (replacing them) from `charPos`, which is updated to where
    // wrapping stopped: at the end, or after the lines that fit the rectangle's height.
    static void WordWrap(const QString &text, const TppRect &areaAvailable, TppTextAlignment alignment,
                         bool autoSize, const plat::Font &font, bool charWrap, int32_t leading,
                         const QStringList *tabs, const TppPrinterMetrics *printer, int32_t &charPos,
                         QStringList &lines);
    // Tab positions in microns to whole device pixels (pixel units only; other units give no
    // stops). Entries that are not integers are skipped; more than 100 stops is a range error.
    static void ConvertTabStopPos(TppUnitType unit, const QStringList &tabs, std::array<int32_t, 100> &stops,
                                  int32_t &count, const TppPrinterMetrics *printer);
    static int32_t GetTabbedTextWidth(const plat::Canvas &canvas, const QString &text, int32_t tabCount,
                                      const int32_t *tabStops);
    // Prepares the canvas to spread one line over the rectangle's width (device pixels) and hands
    // back the visible part of the line; a line with no blank to widen is respaced, and one that
    // cannot be (one character, or only blanks) is left as it is.
    static void SetCanvasToJustify(plat::Canvas &canvas, const QRect &rect, QString &line, int32_t tabCount,
                                   const int32_t *tabStops);
    // How many lines of the font with the leading fit the height (microns); hands back the line
    // height in microns.
    static int32_t MaxLinesFit(const plat::Font &font, int32_t leading, int32_t availableHeight,
                               const TppPrinterMetrics *printer, int32_t &lineHeight);
};
