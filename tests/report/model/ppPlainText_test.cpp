// Word wrapping measured through the real font (Arial, measured with Liberation Sans): box widths
// are built from the widths of the words themselves, so each case sits exactly on the boundary it
// is about.
#include "report/model/ppPlainText.h"

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Screen.h"

#include <gtest/gtest.h>

namespace {

// Fixes the screen at 96 pixels per inch, so pixel widths measured on the screen canvas convert to
// the same microns the wrapper uses. lineHeight is one line of the default font in microns and
// gives a box room for a chosen number of lines.
class Wrap : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::SetScreenPixelsPerInch(96);
        canvas = plat::Canvas::CreateScreenCanvas();
        canvas->SetFont(font);
        lineHeight = ppToMMThousandths(float(canvas->TextHeight(QStringLiteral("W"))), utScreenPixels, pprtVertical, nullptr);
    }
    // The resolution setting outlives the test, so it is set back afterward.
    void TearDown() override { plat::SetScreenPixelsPerInch(0); }

    // Width of a text in microns as the wrapper measures it.
    int32_t width(const QString &text) const
    {
        // Uses the same pixel-to-micron conversion as the box widths, so a box exactly width(text)
        // wide is the point at which the text just fits.
        return ppToMMThousandths(float(canvas->TextWidth(text)), utScreenPixels, pprtHorizontal, nullptr);
    }

    struct Result {
        QStringList lines;
        int32_t position;
    };
    // Calls WordWrap on a box tall enough for the given number of lines; the box starts at x =
    // 1000, so only its width matters. The position is where wrapping starts and, on return, how
    // far into the text it got.
    Result wrap(const QString &text, int32_t boxWidth, int lines = 100, bool charWrap = false,
                TppTextAlignment alignment = taLeftJustified, bool autoSize = false, const QStringList *tabs = nullptr,
                int32_t start = 0)
    {
        Result r{{}, start};
        TppPlainText::WordWrap(text, TppRect{1000, 0, 1000 + boxWidth, lines * lineHeight}, alignment, autoSize, font,
                               charWrap, 0, tabs, nullptr, r.position, r.lines);
        return r;
    }

    plat::Font font;
    std::unique_ptr<plat::Canvas> canvas;
    int32_t lineHeight = 0;
};

TEST_F(Wrap, AWordThatDoesNotFitMovesToTheNextLineAndTheBlankBetweenIsConsumed)
{
    // One micron short of the full text, so "second" moves down. Position 12 is all of "first
    // second", 5 + 1 + 6 characters, counting the blank used up at the break.
    const Result r = wrap(QStringLiteral("first second"), width(QStringLiteral("first second")) - 1);
    EXPECT_EQ(r.lines, (QStringList{"first", "second"}));
    EXPECT_EQ(r.position, 12);
}

TEST_F(Wrap, AWidthThatFitsExactlyKeepsTheLine)
{
    EXPECT_EQ(wrap(QStringLiteral("first second"), width(QStringLiteral("first second"))).lines,
              QStringList{"first second"});
}

TEST_F(Wrap, HardBreaksEndLinesAndCloseJustifiedParagraphsWithTheMarker)
{
    // CR LF, LF, CR and the two-character "$¶" marker all end a line; left-justified output drops
    // the break, and full justification keeps the marker at the end of the line it closes.
    const QString breaks[] = {QStringLiteral("a\r\nb"), QStringLiteral("a\nb"), QStringLiteral("a\rb"),
                              QStringLiteral("a$\u00B6b")};
    for (const QString &text : breaks) {
        EXPECT_EQ(wrap(text, 100000).lines, (QStringList{"a", "b"})) << text.toStdString();
        EXPECT_EQ(wrap(text, 100000, 100, false, taFullJustified).lines, (QStringList{"a$\u00B6", "b"}))
            << text.toStdString();
    }
    // A blank before a hard break stays on its line.
    EXPECT_EQ(wrap(QStringLiteral("a \r\nb"), 100000).lines, (QStringList{"a ", "b"}));
}

TEST_F(Wrap, AnOverlongWordIsSplitCharacterByCharacterWithOrWithoutCharWrap)
{
    const QString word = QStringLiteral("incomprehensibilities");
    // The box holds exactly the first seven letters, so the first line must be "incompr"; every
    // later line must fit too, and joining the lines must give back the word unchanged.
    const int32_t box = width(QStringLiteral("incompr"));
    for (const bool charWrap : {false, true}) {
        const QStringList lines = wrap(word, box, 100, charWrap).lines;
        ASSERT_GT(lines.size(), 2);
        EXPECT_EQ(lines.join(QString()), word);
        EXPECT_EQ(lines.first(), QStringLiteral("incompr"));
        for (const QString &line : lines)
            EXPECT_LE(width(line), box) << line.toStdString();
    }
}

TEST_F(Wrap, AnOverlongWordAfterOtherWordsNeverRunsIntoThem)
{
    const QString text = QStringLiteral("aa verylongword");
    const int32_t box = width(QStringLiteral("aa very"));
    // Without character wrapping the long word starts on a new line after "aa" and is split there.
    const QStringList off = wrap(text, box).lines;
    EXPECT_EQ(off.first(), QStringLiteral("aa"));
    EXPECT_EQ(off.mid(1).join(QString()), QStringLiteral("verylongword"));
    // With character wrapping on, the blank and the word's first letters fill the first line.
    const QStringList on = wrap(text, box, 100, true).lines;
    EXPECT_EQ(on.first(), QStringLiteral("aa very"));
    EXPECT_EQ(on.join(QString()), text);
}

TEST_F(Wrap, NoMoreLinesThanTheBoxHoldsAndThePositionSaysWhereItStopped)
{
    // Two lines fit, so wrapping stops after "two": position 10 counts "one", CR LF, "two" and CR
    // LF, 3 + 2 + 3 + 2.
    const Result r = wrap(QStringLiteral("one\r\ntwo\r\nthree\r\nfour\r\nfive"), 100000, 2);
    EXPECT_EQ(r.lines, (QStringList{"one", "two"}));
    EXPECT_EQ(r.position, 10);
    // Going on from there gives the rest.
    const Result rest = wrap(QStringLiteral("one\r\ntwo\r\nthree\r\nfour\r\nfive"), 100000, 100, false, taLeftJustified,
                             false, nullptr, r.position);
    EXPECT_EQ(rest.lines, (QStringList{"three", "four", "five"}));
}

TEST_F(Wrap, ContinuationLinesLoseUpToTwoLeadingBlanksButLinesAfterAHardBreakKeepThem)
{
    // The box holds "WWWW" and also "   ii", but not "WWWW" with a blank after it.
    const int32_t box = width(QStringLiteral("WWWW"));
    ASSERT_GE(box, width(QStringLiteral("   ii")));
    // One blank after "WWWW" is the break and goes; with two blanks the second would start the
    // next line and is stripped.
    EXPECT_EQ(wrap(QStringLiteral("WWWW ii"), box).lines, (QStringList{"WWWW", "ii"}));
    EXPECT_EQ(wrap(QStringLiteral("WWWW  ii"), box).lines, (QStringList{"WWWW", "ii"}));
    // The blank that ends a line is the break itself: two of three are left, and go.
    EXPECT_EQ(wrap(QStringLiteral("WWWW   ii"), box).lines, (QStringList{"WWWW", "ii"}));
    // With four blanks, three are left after the break, more than the two that can go, and all
    // three stay; the box still holds "   ii".
    EXPECT_EQ(wrap(QStringLiteral("WWWW    ii"), box).lines, (QStringList{"WWWW", "   ii"}));
    const int32_t narrow = width(QStringLiteral("aa"));
    // Three blanks after a narrow first line follow the same rule: the break takes one and the
    // other two go.
    EXPECT_EQ(wrap(QStringLiteral("aa   bb"), narrow).lines, (QStringList{"aa", "bb"}));
    // Blanks after a hard break open a new paragraph and stay.
    EXPECT_EQ(wrap(QStringLiteral("word\r\n  next"), 100000).lines, (QStringList{"word", "  next"}));
    // Several blanks between words that fit are kept as they are.
    EXPECT_EQ(wrap(QStringLiteral("a   b"), 100000).lines, QStringList{"a   b"});
}

// A text that fits whole is still taken as the word-by-word wrapping takes it: a blank that ends
// the text goes, one that starts it stays.
TEST_F(Wrap, ATextThatFitsWholeKeepsTheBlankRulesAtItsEnds)
{
    EXPECT_EQ(wrap(QStringLiteral("first second "), 100000).lines, QStringList{"first second"});
    EXPECT_EQ(wrap(QStringLiteral(" first second"), 100000).lines, QStringList{" first second"});
    // With room for one line the whole text still fits, and position 12 is its full length.
    const Result r = wrap(QStringLiteral("first second"), 100000, 1);
    EXPECT_EQ(r.lines, QStringList{"first second"});
    EXPECT_EQ(r.position, 12);
}

TEST_F(Wrap, TextAfterANullCharacterIsIgnored)
{
    const Result r = wrap(QStringLiteral("shown") + QChar(0) + QStringLiteral("hidden"), 100000);
    EXPECT_EQ(r.lines, QStringList{"shown"});
    // Position 5 is the length of "shown": wrapping stops at the null character.
    EXPECT_EQ(r.position, 5);
}

TEST_F(Wrap, AutoSizeLetsALineBeUpToThirtyPercentOfABlankWider)
{
    const QString text = QStringLiteral("first second");
    // The allowance is three tenths of a blank's pixel width, in microns. With auto-size on, a box
    // that much narrower than the text still holds it on one line and a box one micron narrower
    // does not; without auto-size the same box needs two lines.
    const int32_t slack = ppToMMThousandths(0.3f * float(canvas->TextWidth(QStringLiteral(" "))), utScreenPixels,
                                            pprtVertical, nullptr);
    ASSERT_GT(slack, 0);
    const int32_t box = width(text) - slack;
    EXPECT_EQ(wrap(text, box, 100, false, taLeftJustified, true).lines, QStringList{text});
    EXPECT_EQ(wrap(text, box - 1, 100, false, taLeftJustified, true).lines.size(), 2);
    EXPECT_EQ(wrap(text, box, 100, false, taLeftJustified, false).lines.size(), 2);
}

TEST_F(Wrap, TabsAreMeasuredAtTheirStops)
{
    // A stop of 25400 microns, one inch, is 96 pixels at this resolution, and the text after the
    // tab starts there.
    const QStringList tabs{QStringLiteral("25400")}; // one inch: 96 pixels, then every 96 pixels
    const QString text = QStringLiteral("a\tb");
    // The exact width of "a", tab and "b": 96 pixels to the stop plus the width of "b". 300
    // microns less, just over a pixel at 96 per inch, pushes "b" down and leaves the tab on the
    // first line.
    const int32_t atStop = ppToMMThousandths(float(96 + canvas->TextWidth(QStringLiteral("b"))), utScreenPixels,
                                             pprtHorizontal, nullptr);
    EXPECT_EQ(wrap(text, atStop, 100, false, taLeftJustified, false, &tabs).lines, QStringList{text});
    EXPECT_EQ(wrap(text, atStop - 300, 100, false, taLeftJustified, false, &tabs).lines, (QStringList{"a\t", "b"}));
}

TEST_F(Wrap, ASurrogatePairIsNeverSplit)
{
    // Twelve copies of a letter outside the basic plane, each a high and a low surrogate, 24
    // UTF-16 units in all; the box holds three letters and one micron more.
    QString word;
    for (int i = 0; i < 12; ++i)
        word += QString::fromUcs4(U"\U0001D49C"); // a letter outside the basic plane
    const int32_t box = width(word.left(6)) + 1;
    for (const bool charWrap : {false, true}) {
        const QStringList lines = wrap(word, box, 100, charWrap).lines;
        ASSERT_GT(lines.size(), 1);
        EXPECT_EQ(lines.join(QString()), word);
        for (const QString &line : lines) {
            EXPECT_FALSE(line.back().isHighSurrogate());
            EXPECT_FALSE(line.front().isLowSurrogate());
        }
    }
}

TEST_F(Wrap, ACharacterWiderThanTheBoxStillMovesWrappingOn)
{
    // A 10-micron box is narrower than one "W", yet each line still takes one character so
    // wrapping always moves on, and position 2 shows both were used.
    const Result r = wrap(QStringLiteral("WW"), 10, 5);
    EXPECT_EQ(r.lines, (QStringList{"W", "W"}));
    EXPECT_EQ(r.position, 2);
}

// A printer that measures on its own 600 per inch canvas.
class FakePrinter : public TppPrinterMetrics {
public:
    // The 1-by-1 image only backs a canvas that measures at 600 pixels per inch; the canvas is
    // mutable because GetCanvas is const but hands out a non-const pointer.
    FakePrinter() : surface(1, 1, QImage::Format_RGB32), canvas(&surface, 600, 600) {}
    int32_t GetPixelsPerInchX() const override { return 600; }
    int32_t GetPixelsPerInchY() const override { return 600; }
    plat::Canvas *GetCanvas() const override { return &canvas; }
    QImage surface;
    mutable plat::Canvas canvas;
};

TEST_F(Wrap, WithAPrinterTheTextIsMeasuredInPrinterPixels)
{
    FakePrinter printer;
    printer.canvas.SetFont(font);
    // Measures the way the wrapper does when given a printer: on the printer's canvas, converted
    // from printer pixels.
    auto printerWidth = [&](const QString &text) {
        return ppToMMThousandths(float(printer.canvas.TextWidth(text)), utPrinterPixels, pprtHorizontal, &printer);
    };
    const int32_t box = printerWidth(QStringLiteral("first second"));
    for (const int32_t width : {box, box - 1}) {
        QStringList lines;
        int32_t position = 0;
        TppPlainText::WordWrap(QStringLiteral("first second"), TppRect{0, 0, width, 100000}, taLeftJustified, false, font,
                               false, 0, nullptr, &printer, position, lines);
        // A box exactly the printer-measured width keeps one line and a micron less gives two, so
        // the printer's measurements set the boundary.
        EXPECT_EQ(lines.size(), width == box ? 1 : 2) << width;
    }
    int32_t height = 0;
    // With zero leading the height reported is exactly one line of the font on the printer's
    // canvas.
    TppPlainText::MaxLinesFit(font, 0, 100000, &printer, height);
    EXPECT_EQ(height, ppToMMThousandths(float(printer.canvas.TextHeight(QStringLiteral("W"))), utPrinterPixels,
                                        pprtVertical, &printer));
}

TEST(TabStops, ConvertToWholeDevicePixelsSkippingEntriesThatAreNotIntegers)
{
    plat::SetScreenPixelsPerInch(96);
    std::array<int32_t, 100> stops{};
    int32_t count = -1;
    TppPlainText::ConvertTabStopPos(utScreenPixels, {QStringLiteral("25400"), QStringLiteral("x"), QStringLiteral("1.5"),
                                                     QStringLiteral("5556")},
                                    stops, count, nullptr);
    // "x" and "1.5" are not integers and are skipped without leaving gaps: 25400 becomes 96 pixels
    // and 5556 becomes 21, since 5556 × 96 / 25400 is about 20.998.
    ASSERT_EQ(count, 2);
    EXPECT_EQ(stops[0], 96);
    EXPECT_EQ(stops[1], 21);
    // In inch units the same stop gives no entries.
    TppPlainText::ConvertTabStopPos(utInches, {QStringLiteral("25400")}, stops, count, nullptr);
    EXPECT_EQ(count, 0);

    QStringList tooMany;
    for (int i = 1; i <= 101; ++i)
        tooMany << QString::number(i * 1000);
    // Stops go into a fixed array of 100: 101 entries throw ERangeError, while exactly 100 are
    // taken.
    EXPECT_THROW(TppPlainText::ConvertTabStopPos(utScreenPixels, tooMany, stops, count, nullptr), ERangeError);
    tooMany.removeLast();
    EXPECT_NO_THROW(TppPlainText::ConvertTabStopPos(utScreenPixels, tooMany, stops, count, nullptr));
    EXPECT_EQ(count, 100);
    plat::SetScreenPixelsPerInch(0);
}

class Justify : public Wrap {};

TEST_F(Justify, SpreadsTheRestOfTheWidthOverTheBlanksBetweenVisibleCharacters)
{
    QString line = QStringLiteral("  one two three  ");
    const int visibleWidth = canvas->TextWidth(QStringLiteral("one two three"));
    // The blanks at both ends are dropped and the 40 extra pixels are spread over the two inner
    // blanks, so the line measures exactly the box width on the canvas set up for it.
    TppPlainText::SetCanvasToJustify(*canvas, QRect(0, 0, visibleWidth + 40, 20), line, 0, nullptr);
    EXPECT_EQ(line, QStringLiteral("one two three"));
    EXPECT_EQ(canvas->TextWidth(line), visibleWidth + 40);
}

TEST_F(Justify, ASingleWordIsRespacedAndALineWithNothingToWidenIsLeftAsItIs)
{
    QString word = QStringLiteral("ab") + QString::fromUcs4(U"\U0001D49C");
    // With no blank to widen, a blank goes after each visible character but the last, and the
    // surrogate pair counts as one character; the canvas is then set so that the result measures
    // 200.
    TppPlainText::SetCanvasToJustify(*canvas, QRect(0, 0, 200, 20), word, 0, nullptr);
    EXPECT_EQ(word, QStringLiteral("a b ") + QString::fromUcs4(U"\U0001D49C"));
    EXPECT_EQ(canvas->TextWidth(word), 200);

    // A single character, only blanks, empty text and a lone surrogate pair have nowhere to add
    // space, so the line comes back unchanged.
    for (const QString &untouched : {QStringLiteral("x"), QStringLiteral("   "), QString(), QString::fromUcs4(U"\U0001D49C")}) {
        QString line = untouched;
        TppPlainText::SetCanvasToJustify(*canvas, QRect(0, 0, 200, 20), line, 0, nullptr);
        EXPECT_EQ(line, untouched);
        // The canvas's justification must be cleared too: "a b" has to measure as it does on a
        // fresh screen canvas.
        EXPECT_EQ(canvas->TextWidth(QStringLiteral("a b")), plat::Canvas::CreateScreenCanvas()->TextWidth(QStringLiteral("a b")))
            << "justification must be reset";
    }
}

TEST_F(Wrap, MaxLinesFitCountsWholeLinesWithTheLeading)
{
    int32_t height = 0;
    const int32_t pixels = canvas->TextHeight(QStringLiteral("W"));
    const int32_t leading = 2646; // ten pixels at 96 per inch
    const int32_t lines = TppPlainText::MaxLinesFit(font, leading, 50800, nullptr, height); // two inches
    // 50800 microns, two inches, is 192 pixels; each line takes the font height plus ten pixels of
    // leading, and only whole lines count. The height returned is one such line.
    EXPECT_EQ(lines, 192 / (pixels + 10));
    EXPECT_EQ(height, ppToMMThousandths(float(pixels + 10), utScreenPixels, pprtVertical, nullptr));
}

} // namespace
