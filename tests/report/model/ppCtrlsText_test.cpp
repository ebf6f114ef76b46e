/*
 * Tests for the text components of a report: labels, data texts, system variables and their
 * borders. They cover hyperlink detection and styling, angle and alignment switches, auto-sizing
 * that keeps its anchor, word wrapping, ellipsis, text events, reading and formatting of a data
 * field, suppression of repeated values, streaming round trips and loading a stored definition.
 * Most tests use TextFixture: add() puts a component on the header band, place() runs BeforePrint
 * and CalcPrintPosition as the band engine does, and report->SetPrinting switches data texts from
 * their designer behaviour to printing. The Measure helper measures with the component's own
 * canvas and font, so expected sizes come from the machine's fonts rather than fixed numbers.
 */
#include "ppCtrlsTextFixture.h"

#include "platform/graphics/TextMeasure.h"
#include "components/myChkBox.h"
#include "platform/streaming/ObjectStream.h"
#include "report/data/ppDBPipe.h"
#include "report/model/ppPlainText.h"

#include <QFile>
#include <QImage>
#include <array>

namespace {

// Widths and heights in microns measured as the component measures: through the real font on
// the report printer's canvas, or on a screen canvas when the report has no printer (the machine
// decides which).
class Measure {
public:
    explicit Measure(const TppCustomText &text) : FPrinter(text.GetPrinter())
    {
        // A printer that has no canvas is handled like no printer for measuring, yet FPrinter
        // stays set and still goes to every unit conversion.
        FCanvas = FPrinter ? FPrinter->GetCanvas() : nullptr;
        if (!FCanvas) {
            FScratch = plat::Canvas::CreateScreenCanvas();
            FCanvas = FScratch.get();
        }
        // The unit follows the canvas that actually measures: screen pixels for the scratch
        // canvas, printer pixels for the printer's canvas.
        FUnit = FScratch ? utScreenPixels : utPrinterPixels;
        // The font is taken once, so a Measure made before a font change measures the old font;
        // the tests therefore build a fresh Measure after each change.
        FCanvas->SetFont(text.GetFont());
    }
    int32_t width(const QString &s) const { return x(FCanvas->TextWidth(s)); }
    // Pixel heights are multiplied before the conversion, so rounding happens once: cellHeight(2)
    // need not equal twice cellHeight(1). "l" is the same text an empty caption is measured as.
    int32_t cellHeight(int lines = 1) const { return y(lines * FCanvas->TextHeight(u"l"_qs)); }
    // The font's line height from the canvas, which may differ from the height of "l"; the
    // printing tests compare space used with it.
    int32_t lineHeight() const { return y(plat::LineHeight(*FCanvas)); }
    const TppPrinterMetrics *printer() const { return FPrinter; }

private:
    // Horizontal and vertical pixels convert separately because the conversion takes the axis.
    int32_t x(int pixels) const { return ppToMMThousandths(static_cast<float>(pixels), FUnit, pprtHorizontal, FPrinter); }
    int32_t y(int pixels) const { return ppToMMThousandths(static_cast<float>(pixels), FUnit, pprtVertical, FPrinter); }
    const TppPrinterMetrics *FPrinter;
    // Owned only when no printer canvas was found; FCanvas points either at it or at the printer's
    // canvas, which Measure does not own.
    std::unique_ptr<plat::Canvas> FScratch;
    plat::Canvas *FCanvas = nullptr;
    TppUnitType FUnit = utScreenPixels;
};

using TextTest = TextFixture;

} // namespace

TEST(ppCtrlsTextHyperlink, DetectionLeavesLinksAlone)
{
    // Each case pairs an input with the link expected back; an empty QString means no link is
    // detected.
    const struct {
        QString text, link;
    } cases[] = {
        {u"www.example.com"_qs, u"www.example.com"_qs},
        {u"Www.Example.com"_qs, u"Www.Example.com"_qs},
        {u"HTTP://EXAMPLE.COM"_qs, u"HTTP://EXAMPLE.COM"_qs},
        {u"ann@example.com"_qs, u"mailto:ann@example.com"_qs},
        {u"mailto:ann@example.com"_qs, u"mailto:ann@example.com"_qs},   // never doubled
        {u"MailTo:ann@example.com"_qs, u"MailTo:ann@example.com"_qs},   // any letter case
        {u"https://example.com/@ann.v2"_qs, u"https://example.com/@ann.v2"_qs}, // "@" in a web path
        {u"see: ftp://ann@example.com"_qs, u"see: ftp://ann@example.com"_qs},   // a colon before the link
        {u"to: ann@example.com"_qs, u"mailto:to: ann@example.com"_qs},         // a colon, no link
        {u"ann@localhost"_qs, {}},                                     // no "." after "@"
        {u"v1.2 @home"_qs, {}},                                        // "@" after the last "."
        {u"Ordered by String"_qs, {}},
    };
    // The streamed message names the input, so a failing case can be told from the others.
    for (const auto &c : cases)
        EXPECT_EQ(TppCustomText::DetectHyperlink(c.text), c.link) << c.text.toStdString();
}

TEST_F(TextTest, LinkCaptionIsStyledAndStoredWithItsStandardFont)
{
    TppLabel *label = add<TppLabel>();
    plat::Font font;
    // 0x00AA00 is 43520 in decimal, the number the stored text is checked for below.
    font.SetColor(0x00AA00);
    label->SetFont(font);
    // A caption detected as a link switches the shown font to the link style (colour 0xFF0000 and
    // underline) while the standard font keeps the user's colour.
    label->SetCaption(u"WWW.example.com"_qs);
    EXPECT_EQ(label->GetEffectiveHyperlink(), u"WWW.example.com"_qs);
    EXPECT_EQ(label->GetFont().GetColor(), 0xFF0000u);
    EXPECT_TRUE(label->GetFont().Style() & plat::Font::fsUnderline);
    TppTextDrawData data;
    label->PropertiesToDrawCommand(data);
    EXPECT_EQ(data.Hyperlink, u"WWW.example.com"_qs);
    EXPECT_EQ(data.Font.GetColor(), 0xFF0000u);

    // The stream holds the standard font, not the link style: the user's colour 43520 is there,
    // and no underline is.
    const QString stored = QString::fromUtf8(plat::WriteObjectText(*label));
    EXPECT_TRUE(stored.contains(u"Font.Color = 43520"_qs)) << stored.toStdString();
    EXPECT_FALSE(stored.contains(u"fsUnderline"_qs));

    // A caption that is no link gives back the user's font.
    label->SetCaption(u"Ordered by String"_qs);
    EXPECT_EQ(label->GetFont().GetColor(), 0x00AA00u);
    EXPECT_FALSE(label->GetFont().Style() & plat::Font::fsUnderline);

    // An e-mail address set as hyperlink gets "mailto:" in front; a value that already has the
    // prefix is not prefixed again.
    label->SetHyperlink(u"ann@example.com"_qs);
    EXPECT_EQ(label->GetHyperlink(), u"mailto:ann@example.com"_qs);
    label->SetHyperlink(u"mailto:ann@example.com"_qs);
    EXPECT_EQ(label->GetHyperlink(), u"mailto:ann@example.com"_qs);
}

TEST_F(TextTest, AngleAlignmentAndExclusiveSwitches)
{
    TppLabel *label = add<TppLabel>();
    label->SetWordWrap(true);
    // -90 is normalised to 270; a non-zero angle turns word wrap off and keeps it off when it is
    // set again.
    label->SetAngle(-90);
    EXPECT_EQ(label->GetAngle(), 270);
    EXPECT_FALSE(label->GetWordWrap());
    label->SetWordWrap(true);
    EXPECT_FALSE(label->GetWordWrap());
    // 400 is not taken: the angle stays at its previous 270.
    label->SetAngle(400);
    EXPECT_EQ(label->GetAngle(), 270);
    label->SetAngle(0);
    EXPECT_EQ(label->GetAngle(), 0);

    // TextAlignment and Alignment are two views of one setting; taCentered reads back as taCenter.
    label->SetTextAlignment(taCentered);
    EXPECT_EQ(label->GetAlignment(), taCenter);
    // taFullJustified is not kept: the previous taCentered holds.
    label->SetTextAlignment(taFullJustified);
    EXPECT_EQ(label->GetTextAlignment(), taCentered);
    label->SetAlignment(taRightJustify);
    EXPECT_EQ(label->GetTextAlignment(), taRightJustified);

    // Labels start auto-sized; Ellipsis and AutoSize exclude each other, and turning one on turns
    // the other off.
    EXPECT_TRUE(label->GetAutoSize());
    label->SetEllipsis(true);
    EXPECT_FALSE(label->GetAutoSize());
    label->SetAutoSize(true);
    EXPECT_FALSE(label->GetEllipsis());
}

TEST_F(TextTest, NewTextHasItsDefaultBox)
{
    const TppLabel *label = add<TppLabel>();
    // The default box in microns for a new text; a data text has the same width but starts without
    // AutoSize.
    EXPECT_EQ(label->GetmmWidth(), 17198);
    EXPECT_EQ(label->GetmmHeight(), 4498);
    const TppDBText *text = add<TppDBText>();
    EXPECT_FALSE(text->GetAutoSize());
    EXPECT_EQ(text->GetmmWidth(), 17198);
}

TEST_F(TextTest, AutoSizeKeepsTheAnchorOfItsAlignment)
{
    TppLabel *centred = add<TppLabel>();
    centred->SetTextAlignment(taCentered);
    centred->SetCaption(u"Ordered by String"_qs);
    centred->SetmmLeft(80000);
    // Twice the centre, left * 2 + width, keeps the comparison in integers; with left 80000 and
    // width W the doubled centre is 160000 + W. The shorter caption moves the left by half the
    // width change, and the tolerance of 1 absorbs an odd change that cannot halve exactly.
    const int64_t movedCentre = 80000 * 2 + int64_t(centred->GetmmWidth());
    centred->SetCaption(u"Ordered by ID"_qs);
    EXPECT_EQ(centred->GetmmWidth(), Measure(*centred).width(u"Ordered by ID"_qs));
    EXPECT_NEAR(int64_t(centred->GetmmLeft()) * 2 + centred->GetmmWidth(), movedCentre, 1);

    // A right-aligned label with a border keeps its right edge through every change, the
    // change of border included: the new left comes from the width with its borders.
    TppLabel *right = add<TppLabel>();
    right->SetTextAlignment(taRightJustified);
    right->SetCaption(u"Page"_qs);
    right->SetmmLeft(100000);
    const int64_t rightEdge = int64_t(right->GetmmLeft()) + right->GetmmWidth();
    // Weight is set in points, and GetMMWeight gives it in microns; the left and right edges add
    // one weight each to the width.
    right->Border().SetWeight(2);
    right->Border().SetBorderPositions(ppBorderPosition(bpLeft) | ppBorderPosition(bpRight));
    // Choosing border positions makes the border visible without setting Visible.
    EXPECT_TRUE(right->Border().GetVisible());
    const int32_t weight = right->Border().GetMMWeight();
    EXPECT_EQ(right->GetmmWidth(), Measure(*right).width(u"Page"_qs) + 2 * weight);
    EXPECT_EQ(int64_t(right->GetmmLeft()) + right->GetmmWidth(), rightEdge);
    // Each new caption, longer or shorter, keeps the right edge set before the border was added.
    for (const QString &caption : {u"Page 10"_qs, u"Pg"_qs, u"Page 1 of 1"_qs}) {
        right->SetCaption(caption);
        EXPECT_EQ(int64_t(right->GetmmLeft()) + right->GetmmWidth(), rightEdge) << caption.toStdString();
    }

    // An empty caption is measured as "l": one line high.
    TppLabel *empty = add<TppLabel>();
    // The caption is set to "x" first, so clearing it is a real change that refits the box.
    empty->SetCaption(u"x"_qs);
    empty->SetCaption(QString());
    // An empty caption is sized like "l": one cell high and as wide as that letter.
    EXPECT_EQ(empty->GetmmHeight(), Measure(*empty).cellHeight());
    EXPECT_EQ(empty->GetmmWidth(), Measure(*empty).width(u"l"_qs));
}

TEST_F(TextTest, BoundsFollowTheMeasuredLines)
{
    // Word-wrapped and auto-sized: the widest line and one cell per line, line breaks included.
    TppLabel *label = add<TppLabel>();
    label->SetWordWrap(true);
    label->SetmmWidth(40000);
    // The "\r\n" forces a break; the expected width is that of "English Strings", the widest of
    // the two lines, and the height is two cells.
    label->SetCaption(u"English Strings\r\nfvPrint"_qs);
    EXPECT_EQ(label->GetmmWidth(), Measure(*label).width(u"English Strings"_qs));
    EXPECT_EQ(label->GetmmHeight(), Measure(*label).cellHeight(2));

    // Without AutoSize the width stays; the height follows the text unless a border holds it.
    TppLabel *fixed = add<TppLabel>();
    fixed->SetAutoSize(false);
    fixed->SetmmWidth(50000);
    fixed->SetmmHeight(12000);
    fixed->SetCaption(u"Ordered by ID No."_qs);
    // Setting the font again refits the height to one cell while the width of 50000 stays.
    fixed->SetFont(fixed->GetStdFont()); // a font change fits the box
    EXPECT_EQ(fixed->GetmmWidth(), 50000);
    EXPECT_EQ(fixed->GetmmHeight(), Measure(*fixed).cellHeight());
    fixed->Border().SetWeight(1);
    // The height is set back to 12000 before the top and bottom edges are chosen, so the check
    // shows the border keeps that height instead of refitting it.
    fixed->SetmmHeight(12000);
    fixed->Border().SetBorderPositions(ppBorderPosition(bpTop) | ppBorderPosition(bpBottom));
    EXPECT_EQ(fixed->GetmmHeight(), 12000);
    // Word-wrapped without AutoSize the box is the user's: nothing is fitted.
    fixed->SetWordWrap(true);
    // With word wrap and no AutoSize a new caption leaves both 12000 and 50000 untouched.
    fixed->SetCaption(u"Ordered by String"_qs);
    EXPECT_EQ(fixed->GetmmHeight(), 12000);
    EXPECT_EQ(fixed->GetmmWidth(), 50000);
}

TEST_F(TextTest, EllipsisShortensOnlyWhenTheBoxCanHoldIt)
{
    TppLabel *label = add<TppLabel>();
    label->SetEllipsis(true);
    label->SetmmWidth(12000);
    const QString caption = u"A caption far wider than its box"_qs;
    label->SetCaption(caption);
    // GetText returns the shortened caption: a leading part of it followed by "...".
    const QString text = label->GetText();
    ASSERT_TRUE(text.endsWith(u"..."_qs)) << text.toStdString();
    EXPECT_TRUE(caption.startsWith(text.chopped(3)));
    // The shortened text must be narrower than the box, not merely as wide as it.
    EXPECT_LT(Measure(*label).width(text), 12000);
    // One character more would not fit.
    EXPECT_GE(Measure(*label).width(caption.left(text.size() - 2) + u"..."_qs), 12000);

    // A box exactly as wide as "..." cannot hold even the ellipsis under the strict width check,
    // so the whole caption is returned unshortened.
    label->SetmmWidth(Measure(*label).width(u"..."_qs));
    EXPECT_EQ(label->GetText(), caption);
}

TEST_F(TextTest, OnGetTextAndEvent53MayChangeTheText)
{
    TppLabel *label = add<TppLabel>();
    label->SetCaption(u"Draft"_qs);
    // OnGetText runs before the event listeners: " 1" is added first and "!" after it.
    label->OnGetText = [](TppCustomText *, QString &text) { text += u" 1"_qs; };
    class Listener : public TppCommunicator {
    public:
        // The listener subscribes to the GetText event and edits the "Text" string of the
        // parameter list in place.
        Listener() { AddEvent(ppev::GetText); }
        ~Listener() override { BeforeDestruction(); }
        void EventNotify(TppCommunicator *, int, TppParameterList *params) override { *params->String(u"Text"_qs) += u"!"_qs; }
    } listener;
    label->AddEventNotify(&listener);
    EXPECT_EQ(label->GetText(), u"Draft 1!"_qs);
    EXPECT_TRUE(label->GetOnGetTextUsed());
    // The label lives on in the band after the listener leaves scope, so the link to the listener
    // is removed first.
    label->RemoveEventNotify(&listener);
}

TEST_F(TextTest, WordWrappedAutoSizedTextUsesOneLineHeightPerLine)
{
    TppLabel *label = add<TppLabel>();
    label->SetWordWrap(true);
    label->SetmmWidth(30000);
    const QString caption = u"The quick brown fox jumps over the lazy dog and keeps running"_qs;
    label->SetCaption(caption);
    // Fits the box to the wrapped text in the designer: the width stays, the height follows.
    place(*label);
    const int32_t line = Measure(*label).lineHeight();
    // A reference to the lines CalcPrintPosition wrapped during place().
    const QStringList &lines = label->GetWrappedText();
    // Every word is printed: the box the designer fitted loses no line at generation, however
    // the line heights round in microns.
    EXPECT_EQ(lines.join(u" "_qs), caption);
    ASSERT_GT(lines.size(), 1);
    // One line height per wrapped line: five lines of 4233 microns would use 21165.
    EXPECT_EQ(label->GetSpaceUsed(), lines.size() * line);
    EXPECT_EQ(label->GetPrintPosRect().Bottom - label->GetPrintPosRect().Top, label->GetSpaceUsed());
    QStringList expected;
    int32_t charPos = 0;
    TppRect area = label->GetPrintPosRect();
    // The expected lines come from TppPlainText::WordWrap on the same print rectangle, font and
    // printer, starting at character 0.
    TppPlainText::WordWrap(caption, area, taLeftJustified, true, label->GetFont(), false, 0, nullptr, label->GetPrinter(), charPos,
                           expected);
    EXPECT_EQ(lines, expected);
    // Each wrapped line, without its surrounding spaces, fits the 30000 width.
    for (const QString &l : lines)
        EXPECT_LE(Measure(*label).width(l.trimmed()), 30000) << l.toStdString();

    // Without AutoSize the fixed box is the space used, and it holds the lines that fit it.
    label->SetAutoSize(false);
    // Integer division gives how many whole lines fit: with a line height of 4233, 9000 / 4233
    // keeps 2 lines.
    label->SetmmHeight(9000);
    place(*label);
    EXPECT_EQ(label->GetSpaceUsed(), 9000);
    expected = expected.mid(0, 9000 / line);
    EXPECT_EQ(label->GetWrappedText(), expected);

    TppTextDrawData data;
    // The draw command carries the cut lines and the fixed height, not the full text.
    label->PropertiesToDrawCommand(data);
    EXPECT_EQ(data.WrappedText, expected);
    EXPECT_EQ(data.Height, 9000);
    EXPECT_TRUE(data.WordWrap);
}

TEST_F(TextTest, AutoSizedSingleLineUsesTheFontsLineHeight)
{
    TppLabel *label = add<TppLabel>();
    plat::Font font;
    // A larger font makes sure the single-line space follows the font's line height rather than a
    // default box height.
    font.SetSize(20);
    label->SetFont(font);
    label->SetCaption(u"Title"_qs);
    place(*label);
    EXPECT_EQ(label->GetSpaceUsed(), Measure(*label).lineHeight());
    // A text with a caption is drawn.
    EXPECT_TRUE(label->GetDrawComponent());
}

TEST(ppCtrlsTextBorder, PositionsSetVisibilityAndDrawInsideTheBox)
{
    TppBorder border;
    int notices = 0;
    // Counts change notices; the three setters below each send one.
    border.OnChange = [&] { ++notices; };
    border.SetBorderPositions(ppBorderPosition(bpTop) | ppBorderPosition(bpLeft));
    EXPECT_TRUE(border.GetVisible());
    // SetNone hides the border but remembers the positions it had.
    border.SetNone(true);
    EXPECT_FALSE(border.GetVisible());
    EXPECT_EQ(border.GetPreviousPositions(), ppBorderPosition(bpTop) | ppBorderPosition(bpLeft));
    border.SetAll(true);
    EXPECT_EQ(border.GetBorderPositions(), ppAllBorderPositions);
    EXPECT_EQ(notices, 3);
    TppBorder copy;
    // Assign copies every setting, so EqualTo holds; a different colour alone breaks equality.
    copy.Assign(border);
    EXPECT_TRUE(copy.EqualTo(border));
    copy.SetColor(0x0000FF);
    EXPECT_FALSE(copy.EqualTo(border));

    // 3 points at 96 pixels per inch are 4 pixels per edge.
    border.SetWeight(3);
    // 3 points are 3 / 72 inch, which at 96 pixels per inch is 4 pixels.
    border.SetBorderPositions(ppBorderPosition(bpLeft) | ppBorderPosition(bpBottom));
    border.SetColor(0x0000FF); // red
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The canvas lives in its own scope, so it is gone before the image is read.
        plat::Canvas canvas(&image, 96, 96);
        // The box spans x 5..34 and y 5..24: the left edge fills x 5..8 and x 9 stays white; the
        // bottom edge fills y 21..24 and y 20 stays white.
        TppBorder::DrawBorder(canvas, QRect(5, 5, 30, 20), border);
    }
    const QRgb red = qRgb(255, 0, 0);
    EXPECT_EQ(image.pixel(5, 15), red);
    EXPECT_EQ(image.pixel(8, 15), red);
    EXPECT_NE(image.pixel(9, 15), red);
    EXPECT_EQ(image.pixel(20, 24), red);
    EXPECT_EQ(image.pixel(20, 21), red);
    EXPECT_NE(image.pixel(20, 20), red);
    EXPECT_NE(image.pixel(34, 10), red); // no right edge
    EXPECT_NE(image.pixel(20, 5), red);  // no top edge
}

TEST_F(TextTest, DataTextReadsTheCurrentFieldAndPrintsNothingWithoutData)
{
    // Three records: a number, a null value and zero.
    MemoryPipeline pipeline(dtInteger, {43001, QVariant(), 0});
    TppDBText *text = add<TppDBText>();
    text->SetDataPipeline(&pipeline);
    text->SetDataField(u"Value"_qs);
    // Designer, pipeline closed: the field name.
    EXPECT_EQ(text->GetText(), u"Value"_qs);
    // While printing, a closed pipeline gives an empty text instead of the field name.
    report->SetPrinting(true);
    EXPECT_EQ(text->GetText(), QString()); // printing, closed
    pipeline.Open();
    pipeline.First();
    EXPECT_EQ(text->GetText(), u"43001"_qs);
    pipeline.Next();
    EXPECT_EQ(text->GetText(), QString()); // null
    pipeline.Next();
    EXPECT_EQ(text->GetText(), u"0"_qs);
    // BlankWhenZero empties the zero record.
    text->SetBlankWhenZero(true);
    EXPECT_EQ(text->GetText(), QString());
    // MemoryPipeline throws for any field but "Value", yet the text reads empty while printing.
    text->SetDataField(u"Missing"_qs);
    EXPECT_EQ(text->GetText(), QString());
    report->SetPrinting(false);
    // With no field and outside printing, the text shows the component's user name.
    text->SetDataField(QString());
    EXPECT_EQ(text->GetText(), text->GetUserName());
}

TEST_F(TextTest, DataTextFormatsItsFieldAndFillsTheDrawCommand)
{
    MemoryPipeline pipeline(dtDouble, {1234.5, 0.0});
    TppDBText *text = add<TppDBText>();
    text->SetDataPipeline(&pipeline);
    text->SetDataField(u"Value"_qs);
    text->SetDisplayFormat(u"#,0.00"_qs);
    pipeline.Open();
    pipeline.First();
    report->SetPrinting(true);
    // The US English locale the fixture sets decides the thousands and decimal separators.
    EXPECT_EQ(text->GetText(), u"1,234.50"_qs);
    // The record's text is made once, but a format changed within the record applies at once.
    text->SetDisplayFormat(u"0.0"_qs);
    EXPECT_EQ(text->GetText(), u"1234.5"_qs);
    text->SetDisplayFormat(u"#,0.00"_qs);
    EXPECT_EQ(text->GetText(), u"1,234.50"_qs);
    // place() fills the print position, so the draw command's Left can be compared.
    place(*text);
    TppTextDrawData data;
    text->PropertiesToDrawCommand(data);
    EXPECT_EQ(data.Text, u"1,234.50"_qs);
    EXPECT_EQ(data.DataType, dtDouble);
    // The draw command keeps the raw value and type beside the formatted text.
    EXPECT_EQ(data.Value, QVariant(1234.5));
    EXPECT_EQ(data.DisplayFormat, u"#,0.00"_qs);
    EXPECT_EQ(data.Left, text->GetmmLeft());

    // OnFormat receives the display format and the raw value; what it writes to out becomes the
    // text.
    text->OnFormat = [](TppCustomText *, const QString &format, TppDataType, const QVariant &value, QString &out) {
        EXPECT_EQ(format, u"#,0.00"_qs);
        out = u"<"_qs + value.toString() + u">"_qs;
    };
    EXPECT_EQ(text->GetText(), u"<1234.5>"_qs); // formatted without the display format first

    text->OnFormat = nullptr;
    // The second record is 0.0: BlankWhenZero gives an empty text and the draw command gets "#" as
    // its format.
    text->SetBlankWhenZero(true);
    pipeline.Next();
    TppTextDrawData zero;
    text->PropertiesToDrawCommand(zero);
    EXPECT_EQ(zero.Text, QString());
    EXPECT_EQ(zero.DisplayFormat, u"#"_qs);

    // Once OnGetText replaces the text, the draw command no longer describes the field: a string
    // type and an empty value.
    text->OnGetText = [](TppCustomText *, QString &t) { t = u"changed"_qs; };
    TppTextDrawData changed;
    text->PropertiesToDrawCommand(changed);
    EXPECT_EQ(changed.DataType, dtString);
    EXPECT_EQ(changed.Value, QVariant(QString()));
    report->SetPrinting(false);
}

// A record's link is detected once, yet every ask for the text leaves the link of that text,
// whatever was switched between the asks.
TEST_F(TextTest, DataTextLinksFollowTheRecordOnEveryAsk)
{
    MemoryPipeline pipeline(dtString, {u"ann@example.com"_qs, u"plain"_qs});
    TppDBText *text = add<TppDBText>();
    text->SetDataPipeline(&pipeline);
    text->SetDataField(u"Value"_qs);
    report->SetPrinting(true);
    pipeline.Open();
    pipeline.First();
    // With hyperlinks off the address gives no automatic link.
    text->SetHyperlinkEnabled(false);
    EXPECT_EQ(text->GetText(), u"ann@example.com"_qs);
    EXPECT_EQ(text->GetHyperlinkAuto(), QString());
    // Turning links on within the same record gives the link at the next ask, and asking again
    // keeps it.
    text->SetHyperlinkEnabled(true);
    EXPECT_EQ(text->GetText(), u"ann@example.com"_qs);
    EXPECT_EQ(text->GetHyperlinkAuto(), u"mailto:ann@example.com"_qs);
    EXPECT_EQ(text->GetText(), u"ann@example.com"_qs);
    EXPECT_EQ(text->GetHyperlinkAuto(), u"mailto:ann@example.com"_qs);
    // The next record's plain text clears the link.
    pipeline.Next();
    EXPECT_EQ(text->GetText(), u"plain"_qs);
    EXPECT_EQ(text->GetHyperlinkAuto(), QString());
    report->SetPrinting(false);
}

TEST_F(TextTest, RepeatedValuesAreSuppressedAcrossRecords)
{
    MemoryPipeline pipeline(dtString, {u"Print"_qs, u"Print"_qs, u"IDE"_qs, u"IDE"_qs, u"IDE"_qs});
    TppDBText *text = add<TppDBText>();
    text->SetDataPipeline(&pipeline);
    text->SetDataField(u"Value"_qs);
    text->SetSuppressRepeatedValues(true);
    report->SetPrinting(true);
    pipeline.Open();
    // Init clears the remembered value, so the first record always prints.
    text->Init();
    QStringList printed;
    pipeline.First();
    for (int record = 0; record < 5; ++record) {
        // The page turns before the fifth record.
        if (record == 4) {
            run.absolutePage = 2;
            // PageStart on the component; without ReprintOnSubsequent it does not make the
            // repeated value print again.
            text->PageStart();
        }
        report->SendEventNotify(report.get(), ppev::EngineCompute); // not the engine: ignored
        text->Compute();
        place(*text);
        // "-" marks a suppressed record, which also uses no space.
        printed << (text->GetDrawComponent() ? text->GetText() : u"-"_qs);
        if (text->GetDrawComponent())
            EXPECT_GT(text->GetSpaceUsed(), 0);
        else
            EXPECT_EQ(text->GetSpaceUsed(), 0);
        pipeline.Next();
    }
    // The fifth "IDE" stays suppressed although the page turned.
    EXPECT_EQ(printed, (QStringList{u"Print"_qs, u"-"_qs, u"IDE"_qs, u"-"_qs, u"-"_qs}));

    // ReprintOnSubsequent prints the repeated value again at the top of a later page; the band
    // starts the page for its components.
    text->SetReprintOnSubsequent(true);
    run.absolutePage = 1;
    // Page and remembered value are reset so the second pass starts like the first.
    text->Init();
    printed.clear();
    pipeline.First();
    for (int record = 0; record < 5; ++record) {
        if (record == 4) {
            run.absolutePage = 2;
            // The band's PageStart reaches its components, so the fifth record prints "IDE" again.
            band->PageStart();
        }
        text->Compute();
        place(*text);
        printed << (text->GetDrawComponent() ? text->GetText() : u"-"_qs);
        pipeline.Next();
    }
    EXPECT_EQ(printed, (QStringList{u"Print"_qs, u"-"_qs, u"IDE"_qs, u"-"_qs, u"IDE"_qs}));
    report->SetPrinting(false);
}

// A caption that still shows the label's name follows a new name; one the user wrote stays.
TEST_F(TextTest, ALabelCaptionShowingItsNameFollowsARename)
{
    TppLabel *label = add<TppLabel>();
    // A caption equal to the user name follows the next rename.
    label->SetCaption(label->GetUserName());
    label->SetUserName(u"Title"_qs);
    EXPECT_EQ(label->GetCaption(), u"Title"_qs);
    // A caption the user wrote stays through a rename.
    label->SetCaption(u"Strings"_qs);
    label->SetUserName(u"Heading"_qs);
    EXPECT_EQ(label->GetCaption(), u"Strings"_qs);
    label->SetCaption(u"Heading"_qs);
    // While loading, a rename leaves the caption alone even when it equals the name.
    label->SetLoading(true);
    label->SetUserName(u"Other"_qs);
    EXPECT_EQ(label->GetCaption(), u"Heading"_qs);
    label->SetLoading(false);
}

TEST_F(TextTest, StoredFormRoundTrips)
{
    TppLabel *label = add<TppLabel>();
    label->SetUserName(u"Title"_qs);
    label->SetCaption(u"String Sets"_qs);
    label->SetTextAlignment(taCentered);
    label->Border().SetWeight(1.5f);
    label->Border().SetBorderPositions(ppBorderPosition(bpBottom));
    plat::Font font;
    font.SetStyle(plat::Font::fsBold);
    label->SetFont(font);
    TppDBText *text = add<TppDBText>();
    text->SetDataField(u"IDNo"_qs);
    text->SetDisplayFormat(u"#,0"_qs);
    text->SetSuppressRepeatedValues(true);
    TppSystemVariable *variable = add<TppSystemVariable>();
    variable->SetVarType(vtTime);
    // The whole report is streamed, so the three texts are read back through their band.
    const QByteArray stored = plat::WriteObjectText(*report);

    plat::Component otherForm;
    std::unique_ptr<plat::Component> read = plat::ReadObjectText(stored, &otherForm);
    auto *copy = dynamic_cast<TppCustomReport *>(read.get());
    ASSERT_NE(copy, nullptr);
    // Children come back in the order they were added: label, data text, variable.
    ASSERT_EQ(copy->GetBands(0)->GetChildCount(), 3);
    auto *labelCopy = dynamic_cast<TppLabel *>(copy->GetBands(0)->GetChildForIndex(0));
    ASSERT_NE(labelCopy, nullptr);
    EXPECT_EQ(labelCopy->GetCaption(), u"String Sets"_qs);
    EXPECT_EQ(labelCopy->GetTextAlignment(), taCentered);
    EXPECT_TRUE(labelCopy->GetAutoSize());
    EXPECT_TRUE(labelCopy->Border().EqualTo(label->Border()));
    EXPECT_EQ(labelCopy->GetStdFont(), label->GetStdFont());
    EXPECT_EQ(labelCopy->GetmmWidth(), label->GetmmWidth());
    auto *textCopy = dynamic_cast<TppDBText *>(copy->GetBands(0)->GetChildForIndex(1));
    ASSERT_NE(textCopy, nullptr);
    EXPECT_FALSE(textCopy->GetAutoSize());
    EXPECT_EQ(textCopy->GetDataField(), u"IDNo"_qs);
    EXPECT_TRUE(textCopy->GetSuppressRepeatedValues());
    auto *variableCopy = dynamic_cast<TppSystemVariable *>(copy->GetBands(0)->GetChildForIndex(2));
    ASSERT_NE(variableCopy, nullptr);
    EXPECT_EQ(variableCopy->GetVarType(), vtTime);
    // Writing the copy gives the same text again, so nothing changed while reading.
    EXPECT_EQ(plat::WriteObjectText(*copy), stored);
}

TEST_F(TextTest, TheStringSetsDefinitionLoadsItsTexts)
{
    // FV_SOURCE_DIR is a build-time macro pointing at the source tree.
    QFile file(QStringLiteral(FV_SOURCE_DIR "/translator/stReport.fvr"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    myRegisterCheckBoxes(); // the definition holds the application's check box too
    plat::Component definitionForm;
    TppDBPipeline pipeline(&definitionForm);
    // The pipeline shares the definition's form and carries the name the stored texts refer to, so
    // they resolve to it.
    pipeline.SetName(u"ppBDEPipeline1"_qs);
    const std::unique_ptr<TppReport> loaded = plat::ReadObjectTextAs<TppReport>(file.readAll(), &definitionForm);

    // Style masks for the rows below: bold-italic and bold.
    const int bi = plat::Font::fsBold | plat::Font::fsItalic, b = plat::Font::fsBold;
    const struct {
        const char *name, *userName;
        TppBandType band;
        QString text; // caption, field name or the designer's text
        int style;
        TppTextAlignment alignment;
        int32_t left, top, width, height;
    } texts[] = {
        {"ppLabel2", "Label1", btHeader, u"Ordered by String"_qs, bi, taCentered, 86784, 265, 29369, 4233},
        {"ppReport1Label2", "Label2", btHeader, u"English Strings"_qs, b, taLeftJustified, 265, 265, 24871, 4233},
        {"ppLabel1", "Label3", btHeader, u"fvPrint"_qs, bi, taCentered, 48683, 265, 11113, 4233},
        {"ppReport1Calc2", "SystemVariable2", btHeader, u"Page 1 of 1"_qs, b, taRightJustified, 183092, 265, 18785, 4233},
        {"ppReport1DBText1", "DBText1", btDetail, u"idno"_qs, 0, taLeftJustified, 1323, 0, 15875, 4233},
        {"ppReport1DBText2", "DBText2", btDetail, u"string"_qs, 0, taLeftJustified, 34396, 0, 167482, 4233},
        {"ppLabel3", "Label4", btFooter, u"English Strings"_qs, b, taLeftJustified, 265, 1057, 24871, 4233},
        {"ppLabel4", "Label5", btFooter, u"fvPrint"_qs, bi, taCentered, 48683, 1058, 11113, 4233},
        {"ppLabel5", "Label6", btFooter, u"Ordered by String"_qs, bi, taCentered, 86784, 1058, 29369, 4233},
        {"ppCalc1", "SystemVariable1", btFooter, u"Page 1 of 1"_qs, b, taRightJustified, 182563, 1058, 18785, 4233},
    };
    // SCOPED_TRACE adds the component's name to every failure in the loop.
    for (const auto &t : texts) {
        SCOPED_TRACE(t.name);
        // Components are found on the form by their stored names.
        auto *text = dynamic_cast<TppCustomText *>(definitionForm.FindComponent(QString::fromLatin1(t.name)));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->GetUserName(), QString::fromLatin1(t.userName));
        // Each text sits in the loaded report's band of its stored type.
        EXPECT_EQ(text->GetBand(), loaded->GetBand(t.band));
        EXPECT_EQ(text->GetBandType(), t.band);
        EXPECT_EQ((std::array{text->GetmmLeft(), text->GetmmTop(), text->GetmmWidth(), text->GetmmHeight()}),
                  (std::array{t.left, t.top, t.width, t.height}));
        EXPECT_EQ(text->GetStdFont().Name(), u"Arial"_qs);
        EXPECT_EQ(text->GetStdFont().Size(), 10);
        EXPECT_EQ(text->GetStdFont().Style(), t.style);
        EXPECT_EQ(text->GetTextAlignment(), t.alignment);
        EXPECT_TRUE(text->GetTransparent());
        // Checks split by kind: data texts by field and pipeline, variables by type and text,
        // labels by caption.
        if (auto *dbText = dynamic_cast<TppDBText *>(text)) {
            EXPECT_EQ(dbText->GetDataField(), t.text);
            EXPECT_EQ(dbText->GetDataPipeline(), &pipeline);
            EXPECT_FALSE(dbText->GetAutoSize());
        } else if (auto *variable = dynamic_cast<TppSystemVariable *>(text)) {
            EXPECT_EQ(variable->GetVarType(), vtPageSetDesc);
            // FakeRun defaults to page 1 of 1 and the provider gives it to any host, so the
            // page-set text reads "Page 1 of 1".
            EXPECT_EQ(variable->GetText(), t.text);
        } else {
            EXPECT_EQ(text->GetCaption(), t.text);
            EXPECT_EQ(text->GetText(), t.text);
        }
    }
    // Reading did not switch passes itself: the stored setting holds.
    EXPECT_EQ(loaded->GetPassSetting(), psTwoPass);
}
