// Draw commands: copying, comparing, page-number updates, look-ahead values and the stored form.
#include "platform/streaming/ClassRegistry.h"
#include "platform/streaming/ObjectStream.h"
#include "report/base/ppLanguage.h"
#include "report/publish/ppDrwCmdGraphic.h"
#include "report/publish/ppDrwCmdPage.h"
#include "report/publish/ppDrwCmdRotate.h"
#include "report/publish/ppDrwCmdText.h"

#include "platform/graphics/Bitmap.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QImage>
#include <cmath>
#include <limits>

namespace {

class DrawCommandTest : public ::testing::Test {
protected:
    void SetUp() override { ppRegisterDrawCommandClasses(); }

    // Default-constructs a T, hands ownership to the fixture page and returns the pointer the page
    // gives back, cast to T.
    template <class T>
    T *add()
    {
        return static_cast<T *>(page.AddDrawCommand(std::make_unique<T>()));
    }

    TppPage page;
};

// A formatter standing in for the component that made a page-number command.
class HashFormatter : public TppDrawTextComponent {
public:
    // Prefixes numbers with '#' so a test can tell a number formatted by the component ("#12")
    // from a plain one ("12").
    QString FormatDrawInteger(int32_t value) const override { return QStringLiteral("#%1").arg(value); }
};

TEST_F(DrawCommandTest, AlignmentAndTextAlignmentStayPaired)
{
    TppDrawText *text = add<TppDrawText>();
    // Full justification has no older alignment of its own, so the older Alignment reads left.
    text->SetTextAlignment(taFullJustified);
    EXPECT_EQ(text->GetAlignment(), taLeftJustify);
    // Already left: nothing changes, so full justification survives.
    text->SetAlignment(taLeftJustify);
    EXPECT_EQ(text->GetTextAlignment(), taFullJustified);
    // A different older alignment overwrites the text alignment: taCenter becomes taCentered.
    text->SetAlignment(taCenter);
    EXPECT_EQ(text->GetTextAlignment(), taCentered);
    text->SetTextAlignment(taRightJustified);
    EXPECT_EQ(text->GetAlignment(), taRightJustify);
}

TEST_F(DrawCommandTest, ValueOfAnEmptyStringTextIsItsText)
{
    // With no value set, GetValue falls back to the text. Wrapped lines take the place of the
    // text, joined with CR LF, and a value that is set explicitly wins over both.
    TppDrawText *text = add<TppDrawText>();
    text->SetText(u"single"_qs);
    EXPECT_EQ(text->GetValue().toString(), u"single"_qs);
    text->SetWrappedText({u"first"_qs, u"second"_qs});
    EXPECT_EQ(text->GetValue().toString(), u"first\r\nsecond"_qs);
    text->SetValue(u"raw"_qs);
    EXPECT_EQ(text->GetValue().toString(), u"raw"_qs);
    // A number keeps its value even when it is empty of text.
    text->SetValue(QVariant());
    // With an integer data type and no value, GetValue stays invalid instead of falling back to
    // the text.
    text->SetDataType(dtInteger);
    EXPECT_FALSE(text->GetValue().isValid());
}

TEST_F(DrawCommandTest, CopyNumbersComeFromThePage)
{
    HashFormatter formatter;
    TppDrawVar *copyNo = add<TppDrawVar>();
    copyNo->SetVarType(vtCopyNo);
    copyNo->SetText(u"CopyNo"_qs);
    copyNo->SetComponent(&formatter);
    TppDrawVar *copyDesc = add<TppDrawVar>();
    copyDesc->SetVarType(vtCopyNoDesc);
    // Before the page has a copy number, both texts read empty, even the one given "CopyNo" above.
    EXPECT_EQ(copyNo->GetText(), QString());
    EXPECT_EQ(copyDesc->GetText(), QString());
    // Setting the copy number on the page fills both commands: the one with a component through
    // the formatter ("#2"), the other as a loaded word followed by the number.
    page.SetCopyNo(2);
    EXPECT_EQ(copyNo->GetText(), u"#2"_qs);
    EXPECT_EQ(copyDesc->GetText(), ppLoadStr(1099) + u" 2"_qs);
    // Copied into a plain text, the current text goes along.
    TppDrawText plain;
    // Assign from a page-number command into a plain text carries over the text as it reads now.
    plain.Assign(*copyNo);
    EXPECT_EQ(plain.GetText(), u"#2"_qs);
}

TEST_F(DrawCommandTest, PageNumberTextsFollowThePageWhenUpdated)
{
    struct Case {
        TppVarType type;
        bool withComponent;
        QString expected; // page 3 of 12
    };
    // This local page shadows the fixture member, so the fixture page is reached through
    // this->page.
    const QString page = ppLoadStr(18), of = ppLoadStr(16);
    const Case cases[] = {
        {vtPageSetDesc, false, page + u" 3 "_qs + of + u" 12"_qs},
        {vtPageSet, false, u"3 "_qs + of + u" 12"_qs},
        {vtPageNoDesc, false, page + u" 3"_qs},
        {vtPageCount, false, u"12"_qs},
        {vtPageCount, true, u"#12"_qs},
        {vtPageNo, true, u"#3"_qs},
    };
    HashFormatter formatter;
    this->page.SetPageNo(3);
    // All six commands are added while the count is still 3. Their texts only become "of 12"
    // through Update after the count changes.
    this->page.SetPageCount(3); // made before the count was known
    for (const Case &c : cases) {
        auto var = std::make_unique<TppDrawVar>();
        var->SetVarType(c.type);
        var->SetText(u"stale"_qs);
        if (c.withComponent)
            var->SetComponent(&formatter);
        this->page.AddDrawCommand(std::move(var));
    }
    // Each of the six page-number commands is counted as updateable.
    ASSERT_EQ(this->page.GetUpdateableCount(), static_cast<int>(std::size(cases)));
    this->page.SetPageCount(12);
    // With a null device, Update only recomputes the texts and draws nothing.
    this->page.Update(nullptr);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(static_cast<TppDrawText *>(this->page.GetDrawCommandForIndex(static_cast<int>(i)))->GetText(),
                  cases[i].expected)
            << ppVarTypeNames().at(cases[i].type).toStdString();
}

TEST_F(DrawCommandTest, UpdateDrawsAgainOnlyWhatChanged)
{
    // Records which commands Update hands to DrawUpdateable. Plain Draw calls are accepted and
    // ignored.
    class RecordingDevice : public TppDrawDevice {
    public:
        bool Draw(TppDrawCommand *) override { return true; }
        bool DrawUpdateable(TppDrawCommand *command) override
        {
            redrawn.push_back(command);
            return true;
        }
        std::vector<TppDrawCommand *> redrawn;
    };
    add<TppDrawText>();
    TppDrawVar *date = add<TppDrawVar>(); // vtDate: never updateable
    TppDrawCalc *pageCount = add<TppDrawCalc>();
    pageCount->SetCalcType(ctPageCount);
    TppDrawCalc *custom = add<TppDrawCalc>(); // updateable, but nothing to recompute
    custom->SetCalcType(ctCustom);
    page.SetPageCount(7);
    RecordingDevice device;
    page.Update(&device);
    // Only the page-count calculation is redrawn: the plain text and the date are not updateable,
    // and the custom calculation has nothing new to show.
    EXPECT_EQ(device.redrawn, std::vector<TppDrawCommand *>{pageCount});
    EXPECT_EQ(pageCount->GetText(), u"7"_qs);
    EXPECT_FALSE(date->IsUpdateable());
}

// Each case makes two identical commands, changes the second and compares both ways, so EqualTo
// must give the same answer in either direction.
TEST_F(DrawCommandTest, CompareCases)
{
    struct Case {
        const char *name;
        std::function<std::unique_ptr<TppDrawCommand>()> make;
        std::function<void(TppDrawCommand &)> change;
        bool equal;
    };
    // Returns a factory for a variable of the given type with its text preset to "12".
    auto var = [](TppVarType type) {
        return [type] {
            auto v = std::make_unique<TppDrawVar>();
            v->SetVarType(type);
            v->SetText(u"12"_qs);
            return std::unique_ptr<TppDrawCommand>(std::move(v));
        };
    };
    auto text = [] { return std::unique_ptr<TppDrawCommand>(std::make_unique<TppDrawText>()); };
    auto line = [] { return std::unique_ptr<TppDrawCommand>(std::make_unique<TppDrawLine>()); };
    auto shape = [] { return std::unique_ptr<TppDrawCommand>(std::make_unique<TppDrawShape>()); };
    auto asText = [](TppDrawCommand &c) -> TppDrawText & { return static_cast<TppDrawText &>(c); };
    // Returns a factory for a text holding the given value.
    auto valued = [](QVariant value) {
        return [value] {
            auto t = std::make_unique<TppDrawText>();
            t->SetValue(value);
            return std::unique_ptr<TppDrawCommand>(std::move(t));
        };
    };
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    // Print date-times and date or time variables compare equal whatever their text or type. Page
    // numbers compare their text and type. A stored NaN equals another NaN but neither 0.0 nor the
    // string "nan". Font colour, the device rectangle and line weight are not compared.
    const Case cases[] = {
        {"print date-times with other texts", var(vtPrintDateTime),
         [&](TppDrawCommand &c) { asText(c).SetText(u"07.03.2026 15:05"_qs); }, true},
        {"a date against a time", var(vtDate),
         [](TppDrawCommand &c) { static_cast<TppDrawVar &>(c).SetVarType(vtTime); }, true},
        {"page numbers with other texts", var(vtPageNo), [&](TppDrawCommand &c) { asText(c).SetText(u"13"_qs); }, false},
        {"page number against page count", var(vtPageNo),
         [](TppDrawCommand &c) { static_cast<TppDrawVar &>(c).SetVarType(vtPageCount); }, false},
        {"same text", text, [](TppDrawCommand &) {}, true},
        {"font size", text, [&](TppDrawCommand &c) { asText(c).Font().SetSize(12); }, false},
        {"font colour is not compared", text, [&](TppDrawCommand &c) { asText(c).Font().SetColor(0xFF); }, true},
        {"wrapped lines", text, [&](TppDrawCommand &c) { asText(c).SetWrappedText({u"a"_qs}); }, false},
        {"band type", text, [&](TppDrawCommand &c) { asText(c).SetBandType(btFooter); }, false},
        {"device rectangle is not compared", text, [](TppDrawCommand &c) { c.SetDrawRight(99); }, true},
        {"value", text, [](TppDrawCommand &c) { c.SetValue(42); }, false},
        {"the same not-a-number value", valued(notANumber), [](TppDrawCommand &) {}, true},
        {"not-a-number against a number", valued(notANumber), [](TppDrawCommand &c) { c.SetValue(0.0); }, false},
        {"not-a-number against a text", valued(notANumber), [](TppDrawCommand &c) { c.SetValue(u"nan"_qs); }, false},
        {"width", line, [](TppDrawCommand &c) { c.SetWidth(1000); }, false},
        {"pen width", line, [](TppDrawCommand &c) { static_cast<TppDrawLine &>(c).Pen().width = 3; }, false},
        {"line weight is not compared", line, [](TppDrawCommand &c) { static_cast<TppDrawLine &>(c).SetWeight(2); }, true},
        {"gradient end colour", shape,
         [](TppDrawCommand &c) { static_cast<TppDrawShape &>(c).Gradient().SetEndColor(0xFF); }, false},
        {"corner", shape, [](TppDrawCommand &c) { static_cast<TppDrawShape &>(c).SetYCornerRound(5); }, false},
    };
    for (const Case &c : cases) {
        std::unique_ptr<TppDrawCommand> a = c.make(), b = c.make();
        c.change(*b);
        EXPECT_EQ(a->EqualTo(*b), c.equal) << c.name;
        EXPECT_EQ(b->EqualTo(*a), c.equal) << c.name << " (the other way)";
    }
    // A line is never equal to a shape, even with the same base fields.
    EXPECT_FALSE(TppDrawLine().EqualTo(TppDrawShape()));
}

TEST_F(DrawCommandTest, AssignTakesOnlyWhatBothClassesHave)
{
    TppDrawLine line;
    line.SetLeft(100);
    line.Pen().width = 4;
    TppDrawText text;
    text.SetText(u"kept"_qs);
    // Assigning a line to a text copies the shared position, sets the data type to dtGraphic and
    // keeps the text's own Text.
    text.Assign(line);
    EXPECT_EQ(text.GetLeft(), 100);
    EXPECT_EQ(text.GetDataType(), dtGraphic);
    EXPECT_EQ(text.GetText(), u"kept"_qs);

    TppPage notACommand;
    try {
        // A page is not a draw command. The refusal is an AssignError whose message names both
        // classes.
        text.Assign(notACommand);
        FAIL() << "a page was assigned to a text";
    } catch (const plat::AssignError &e) {
        EXPECT_STREQ(e.what(), "Cannot assign a TppPage to a TppDrawText");
    }
}

TEST_F(DrawCommandTest, LookAheadTextsFollowTheirKeyUntilFinal)
{
    TppCommunicator source;
    // Packs key, traversal count and text as named parameters that point at the lambda's locals
    // and sends a LookAheadChange. The pointers are only valid during the call.
    auto announce = [&](QString key, int32_t count, QString text) {
        TppParameterList params;
        params.Add(u"aLookAheadKey"_qs, &key).Add(u"aTraversalCount"_qs, &count).Add(u"aText"_qs, &text);
        source.SendEventNotify(&source, ppev::LookAheadChange, &params);
    };
    TppDrawVariable *variable = add<TppDrawVariable>();
    // A variable is not updateable until look-ahead is switched on.
    EXPECT_FALSE(variable->IsUpdateable());
    variable->SetLookAhead(true);
    variable->SetLookAheadKey(u"Total"_qs);
    source.AddEventNotify(variable->GetLookAheadListener());
    TppPage copyPage;
    // The copy is taken before any announcement, yet it shows the announced text and reports final
    // along with the original.
    copyPage.Assign(page);
    auto *copy = static_cast<TppDrawVariable *>(copyPage.GetDrawCommandForIndex(0));

    announce(u"Total"_qs, 1, u"10"_qs);
    // The same traversal count does not replace the first value, so "11" is ignored.
    announce(u"Total"_qs, 1, u"11"_qs); // not a later traversal
    EXPECT_EQ(variable->GetText(), u"10"_qs);
    EXPECT_EQ(copy->GetText(), u"10"_qs);
    // Update returns false while the value may still change and true once another key has been
    // announced.
    EXPECT_FALSE(variable->Update());
    announce(u"Other"_qs, 2, u"99"_qs); // another key: the value is final
    EXPECT_TRUE(variable->Update());
    EXPECT_TRUE(copy->Update());
    // After the value is final, the source has no listener left.
    EXPECT_EQ(source.GetEventNotifyCount(), 0);
    EXPECT_EQ(variable->GetText(), u"10"_qs);
}

// --- the page ---

TEST_F(DrawCommandTest, ListsFollowTheCommandsOnThePage)
{
    auto made = std::make_unique<TppDrawVar>();
    made->SetVarType(vtPageNo);
    made->SetClickable(true);
    // A clickable page-number command goes into both the clickable and the updateable list, and
    // its page is set to the one it was added to.
    TppDrawCommand *both = page.AddDrawCommand(std::move(made));
    EXPECT_EQ(page.GetClickable(0), both);
    EXPECT_EQ(page.GetUpdateable(0), both);
    EXPECT_EQ(both->GetPage(), &page);

    // Moving it to another page moves its filing too.
    TppPage other;
    // Moving a command to another page returns nothing because the new page owns it. Both of the
    // old page's lists and its command list are emptied.
    EXPECT_EQ(both->SetPage(&other), nullptr);
    EXPECT_FALSE(page.HasClickables());
    EXPECT_FALSE(page.HasUpdateables());
    EXPECT_EQ(page.GetDrawCommandCount(), 0);
    EXPECT_EQ(other.GetClickable(0), both);
    // Taken off with no page, it is the caller's.
    std::unique_ptr<TppDrawCommand> taken = both->SetPage(nullptr);
    EXPECT_EQ(taken.get(), both);
    EXPECT_FALSE(other.HasUpdateables());
    EXPECT_EQ(taken->GetPage(), nullptr);
    // A command taken off its page cannot be put on a page through SetPage again; the call throws.
    EXPECT_THROW((void)taken->SetPage(&page), EFolvaneError);
}

TEST_F(DrawCommandTest, AssignMakesAnIndependentCopyOfEveryCommand)
{
    auto source = std::make_unique<TppPage>();
    source->AddDrawCommand(std::make_unique<TppDrawShape>());
    source->AddDrawCommand(std::make_unique<TppDrawVar>());
    source->AddDrawCommand(std::make_unique<TppDrawLine>());
    source->SetAbsolutePageNo(4);
    source->SetCopyNo(3);
    // These five texts must be replaced, not kept, by the Assign below.
    for (int i = 0; i < 5; ++i)
        add<TppDrawText>();
    page.Assign(*source);
    // Destroying the source shows that the copies do not depend on the original commands.
    source.reset();
    ASSERT_EQ(page.GetDrawCommandCount(), 3);
    EXPECT_NE(dynamic_cast<TppDrawShape *>(page.GetDrawCommandForIndex(0)), nullptr);
    EXPECT_NE(dynamic_cast<TppDrawVar *>(page.GetDrawCommandForIndex(1)), nullptr);
    EXPECT_NE(dynamic_cast<TppDrawLine *>(page.GetDrawCommandForIndex(2)), nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(page.GetDrawCommandForIndex(i)->GetPage(), &page);
    EXPECT_EQ(page.GetAbsolutePageNo(), 4);
    // The absolute page number is copied, but the copy number reads 0 on the new page.
    EXPECT_EQ(page.GetCopyNo(), 0);
}

TEST_F(DrawCommandTest, PageComparisonNamesTheFirstDifference)
{
    add<TppDrawText>();
    add<TppDrawLine>()->SetTop(10);
    TppPage other;
    other.Assign(page);
    other.SetAbsolutePageNo(9); // numbers are not compared
    QString message;
    EXPECT_TRUE(page.EqualTo(other, message));
    other.GetDrawCommandForIndex(1)->SetTop(11);
    EXPECT_FALSE(page.EqualTo(other, message));
    // The message names the class and index of the first command that differs, here the line at
    // index 1.
    EXPECT_EQ(message, u"Error: TppDrawLine(1)"_qs);
    // RemoveDrawCommand returns ownership, and reset deletes the command. With one command fewer
    // the pages differ.
    other.RemoveDrawCommand(other.GetDrawCommandForIndex(1)).reset();
    EXPECT_FALSE(page.EqualTo(other));
}

TEST_F(DrawCommandTest, ClearKeepsTheSetupAndFirstPage)
{
    add<TppDrawText>();
    page.SetFirstPage(true);
    page.SetLastPage(true);
    page.SetNewJob(true);
    page.SetAbsolutePageNo(1);
    page.SetDocumentName(u"Report"_qs);
    page.PrinterSetup().SetmmMarginLeft(12000);
    // Clear drops the commands, the last-page flag, the absolute number and the document name. It
    // keeps first page, new job and the printer setup margins.
    page.Clear();
    EXPECT_EQ(page.GetDrawCommandCount(), 0);
    EXPECT_TRUE(page.GetFirstPage());
    EXPECT_TRUE(page.GetNewJob());
    EXPECT_FALSE(page.GetLastPage());
    EXPECT_EQ(page.GetAbsolutePageNo(), 0);
    EXPECT_EQ(page.GetDocumentName(), QString());
    EXPECT_EQ(page.GetPageDef().mmMarginLeft, 12000);
}

TEST_F(DrawCommandTest, DescriptionsReadTheAbsoluteNumbers)
{
    page.SetAbsolutePageNo(4);
    page.SetAbsolutePageCount(12);
    page.SetPageNo(1); // a group restarted the numbers
    page.SetPageCount(2);
    // The descriptions use the absolute numbers (4 of 12), not the numbers restarted by a group (1
    // of 2).
    EXPECT_EQ(page.GetPageSetDescription(), ppLoadStr(18) + u" 4 "_qs + ppLoadStr(16) + u" 12"_qs);
    EXPECT_EQ(page.GetPageNoDescription(), ppLoadStr(18) + u" 4"_qs);
}

TEST_F(DrawCommandTest, FindingCommands)
{
    add<TppDrawText>()->SetExpansionKey(u"Group1"_qs);
    TppDrawVar *var = add<TppDrawVar>();
    // The stored key has spaces on both sides and the search key has trailing spaces; surrounding
    // spaces are ignored on both sides.
    var->SetExpansionKey(u"  Group2 "_qs);
    EXPECT_EQ(page.GetDrawCommandForExpansionKey(u"Group2  "_qs), var);
    EXPECT_EQ(page.GetDrawCommandForExpansionKey(u"Group3"_qs), nullptr);
    // GetDrawCommandFor<T> returns the first command of that type and null when there is none.
    EXPECT_EQ(page.GetDrawCommandFor<TppDrawVar>(), var);
    // A class finds its descendants too.
    EXPECT_EQ(page.GetDrawCommandForClass(plat::ClassRegistry::Instance().Find(u"TppDrawText"_qs)),
              page.GetDrawCommandForIndex(0));
    EXPECT_EQ(page.GetDrawCommandFor<TppDrawImage>(), nullptr);
}

// Adds nothing to TppDrawCommand. After it is registered under the outline class name, the page
// treats it as an outline command.
class TestOutlineCommand : public TppDrawCommand {
public:
    using TppDrawCommand::TppDrawCommand;
};

TEST_F(DrawCommandTest, APageTakesOneOutlineCommand)
{
    plat::ClassBuilder<TestOutlineCommand>(u"TppOutlineDrawCommand"_qs, u"TppDrawCommand"_qs).Register();
    add<TppDrawText>();
    TppDrawCommand *outline = page.AddDrawCommand(std::make_unique<TestOutlineCommand>());
    EXPECT_EQ(page.GetOutlineDrawCommand(), outline);
    try {
        page.AddDrawCommand(std::make_unique<TestOutlineCommand>());
        FAIL() << "a second outline command was added";
    } catch (const EOutlineError &e) {
        // The second outline command is refused, and the count of 2 shows that it was not added.
        EXPECT_EQ(e.Message(), u"TppPage.AddDrawCommand: Cannot add more than one draw outline command per page."_qs);
    }
    EXPECT_EQ(page.GetDrawCommandCount(), 2);
}

TEST_F(DrawCommandTest, ScaledPaperSize)
{
    page.PrinterSetup().SetmmPaperWidth(215900);
    page.PrinterSetup().SetmmPaperHeight(279401);
    // The paper width is 215900 thousandths of a millimetre, so at 100 percent in thousandths it
    // stays 215900.
    EXPECT_EQ(page.GetScaledWidth(100, utMMThousandths), 215900);
    EXPECT_EQ(page.GetScaledWidth(50, utMillimeters), 108);   // 216 mm at half size
    // 279401 thousandths of a millimetre are just over 11 inches; 11 doubled gives 22.
    EXPECT_EQ(page.GetScaledHeight(200, utInches), 22);       // 11 in, doubled
    // At 1000000 percent, 215900 * 10000 = 2159000000, which is more than a 32-bit int holds, so a
    // range error is thrown.
    EXPECT_THROW(page.GetScaledWidth(1000000, utMMThousandths), ERangeError);
}

} // namespace

// --- rotated text ---

namespace {

TEST(RotatedTextTest, FontRecordFollowsSizeStyleAndAngle)
{
    struct Case {
        int size;
        int style;
        int angle;
        TppLogFont expected; // Escapement, Orientation, Weight, Italic, Underline, StrikeOut (heights: below)
    };
    // Escapement and orientation are the angle times ten, for example 45 gives 450. Bold gives
    // weight 700, otherwise 0. The first two fields stand for height and width, which are checked
    // separately.
    const Case cases[] = {
        {10, 0, 90, {0, 0, 900, 900, 0, false, false, false}},
        {12, plat::Font::fsBold | plat::Font::fsUnderline, 45, {0, 0, 450, 450, 700, false, true, false}},
        {9, plat::Font::fsItalic | plat::Font::fsStrikeOut, -30, {0, 0, -300, -300, 0, true, false, true}},
    };
    plat::Font font;
    font.SetName(u"Times New Roman"_qs);
    for (const Case &c : cases) {
        font.SetSize(c.size);
        font.SetStyle(c.style);
        const TppLogFont record = ppCreateRotatedFont(font, c.angle);
        // At the font's own pixels per inch: size * ppi / 72, rounded.
        const int height = -static_cast<int>(std::nearbyint(c.size * font.PixelsPerInch() / 72.0));
        EXPECT_EQ(record.Height, height) << c.size;
        EXPECT_EQ(record.Width, 0);
        EXPECT_EQ(record.Escapement, c.expected.Escapement);
        EXPECT_EQ(record.Orientation, c.expected.Orientation);
        EXPECT_EQ(record.Weight, c.expected.Weight);
        EXPECT_EQ(record.Italic, c.expected.Italic);
        EXPECT_EQ(record.Underline, c.expected.Underline);
        EXPECT_EQ(record.StrikeOut, c.expected.StrikeOut);
        EXPECT_EQ(record.CharSet, plat::Font::DefaultCharset);
        EXPECT_EQ(record.FaceName, u"Times New Roman"_qs);
    }
}

// The rectangle around every pixel of the bitmap that is not white, and whether there is one.
std::pair<QRect, bool> inkBounds(const QImage &image)
{
    // Colour bits are masked with 0xFFFFFF so alpha is ignored. Each non-white pixel is joined in
    // as a 1 by 1 rectangle, and the rectangle stays null when no ink is found.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                bounds |= QRect(x, y, 1, 1);
    return {bounds, !bounds.isNull()};
}

TEST(RotatedTextTest, TextTurnsAboutItsOriginAndLeavesTheCanvasAsItWas)
{
    plat::Font font;
    font.SetSize(14);
    for (int angle : {0, 90}) {
        plat::Bitmap bitmap(300, 300);
        plat::Canvas &canvas = bitmap.GetCanvas();
        canvas.GetBrush().style = plat::Brush::bsSolid;
        // Draws from origin (150, 150) on a fresh bitmap. The brush must still be solid
        // afterwards, so the call restores what it changed.
        ppTextOutRotate(canvas, font, 150, 150, u"WWWWWW"_qs, angle);
        EXPECT_EQ(canvas.GetBrush().style, plat::Brush::bsSolid);
        const auto [ink, any] = inkBounds(bitmap.Image());
        ASSERT_TRUE(any) << angle;
        // Upright text lies right of and below the origin and is wider than tall. At 90 degrees
        // the ink lies right of the origin, ends within a pixel below it and is taller than wide.
        if (angle == 0) {
            // Left to right below the origin.
            EXPECT_GE(ink.left(), 149);
            EXPECT_GE(ink.top(), 149);
            EXPECT_GT(ink.width(), ink.height());
        } else {
            // Bottom to top, right of the origin.
            EXPECT_GE(ink.left(), 149);
            EXPECT_LE(ink.bottom(), 151);
            EXPECT_GT(ink.height(), ink.width());
        }
    }
}

} // namespace
