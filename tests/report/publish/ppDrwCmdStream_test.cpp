// The stored form of pages: a page written and read back (or copied) is the page it was, defaults
// stay out of the stream, older entries are understood and damaged streams are refused clearly.
#include "platform/streaming/ObjectBinary.h"
#include "platform/streaming/ObjectStream.h"
#include "report/publish/ppDrwCmdGraphic.h"
#include "report/publish/ppDrwCmdPage.h"
#include "report/publish/ppDrwCmdText.h"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>

namespace {

// Looks only at the node's own property list, not at its children, and matches the name exactly,
// so a dotted name such as "Border.Visible" must be given in full. A missing name means the value
// was not written at all.
bool hasProperty(const plat::StreamNode &node, const QString &name)
{
    return std::any_of(node.properties.begin(), node.properties.end(),
                       [&](const plat::StreamProperty &p) { return p.name == name; });
}

class PageStreamTest : public ::testing::Test {
protected:
    // Builds one page holding seven commands of different kinds, with most settings moved off
    // their defaults. This way a round trip has real values to lose. The draw command classes are
    // registered first because reading creates commands by class name, and an unregistered name is
    // refused (see "an unknown class" below).
    void SetUp() override
    {
        ppRegisterDrawCommandClasses();
        page.SetAbsolutePageNo(3);
        page.SetAbsolutePageCount(12);
        page.SetPageNo(1);
        page.SetPageCount(4);
        page.SetColor(0x00FFEE);
        page.SetLastPage(true);
        page.SetPassSetting(psTwoPass);
        // The print time is kept as a double; the round trip test turns it back into this exact
        // QDateTime.
        page.SetPrintDateTime(ppDateTimeToDouble(QDateTime(QDate(2026, 12, 13), QTime(4, 30))));
        page.SetFileSuffix(u"_de"_qs);
        page.EmailSettings().Recipients = {u"team@example.org"_qs};
        page.PrinterSetup().SetmmMarginTop(20000);

        auto text = std::make_unique<TppDrawText>();
        text->SetLeft(1000);
        text->SetTop(2000);
        text->SetWidth(30000);
        text->SetHeight(4000);
        // The text holds characters beyond ASCII, double quotes and a line break, so the stored
        // form is checked on all three.
        text->SetText(u"Übersetzung \"quoted\"\nnext"_qs);
        // A date value together with dtDate; after reading, the stored value must again be a QDate
        // and not a string or a number.
        text->SetValue(QDate(2026, 3, 7));
        text->SetDataType(dtDate);
        text->SetDisplayFormat(u"dd.mm.yyyy"_qs);
        // The text is turned, so its rotated origin is written (an upright text leaves it out, see
        // the defaults test).
        text->SetAngle(90);
        text->SetRotatedOrigin(QPoint(1500, 2500));
        text->Font().SetName(u"Courier New"_qs);
        text->Font().SetStyle(plat::Font::fsBold | plat::Font::fsItalic);
        text->Border().SetBorderPositions(ppAllBorderPositions);
        text->Border().SetWeight(1.5f);
        text->SetTextAlignment(taFullJustified);
        text->SetWrappedText({u"Übersetzung"_qs, u"next"_qs});
        text->SetTabStopPositions({u"12700"_qs});
        text->SetBandType(btDetail);
        // Clickable, so the component name is written; a component name on a text that is not
        // clickable stays out of the stream.
        text->SetClickable(true);
        text->SetComponentName(u"DBText1"_qs);
        text->SetReportSaveNo(1000);
        page.AddDrawCommand(std::move(text));

        auto var = std::make_unique<TppDrawVar>();
        // This page-set text and the page-count calculation below are the two commands the read
        // page must list as updateable.
        var->SetVarType(vtPageSetDesc);
        var->SetText(u"Page 1 of 4"_qs);
        page.AddDrawCommand(std::move(var));

        auto calc = std::make_unique<TppDrawCalc>();
        calc->SetCalcType(ctPageCount);
        calc->SetValue(12.5);
        calc->SetDataType(dtDouble);
        page.AddDrawCommand(std::move(calc));

        auto variable = std::make_unique<TppDrawVariable>();
        // Milliseconds are included so the round trip must keep time precision below a second.
        variable->SetValue(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 600)));
        variable->SetDataType(dtDateTime);
        page.AddDrawCommand(std::move(variable));

        auto line = std::make_unique<TppDrawLine>();
        line->SetLinePosition(lpDiagRight);
        line->SetLineStyle(lsDouble);
        line->Pen().width = 3;
        line->SetWeight(0.75f);
        page.AddDrawCommand(std::move(line));

        auto shape = std::make_unique<TppDrawShape>();
        shape->SetShapeType(stRoundRect);
        shape->SetXCornerRound(400);
        shape->Gradient().SetStyle(gsVertical);
        shape->Gradient().SetEndColor(0x0000FF);
        shape->Brush().style = plat::Brush::bsClear;
        shape->SetOldStyle(false);
        page.AddDrawCommand(std::move(shape));

        auto image = std::make_unique<TppDrawImage>();
        // A 3 by 2 red picture with one blue pixel at (1, 1). Reading that single pixel back shows
        // that the pixel data survives, not just the size.
        QImage picture(3, 2, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        picture.setPixel(1, 1, qRgb(0, 0, 255));
        image->SetPicture(picture);
        image->SetAlignHorizontal(ahRight);
        image->SetImageName(u"flag.png"_qs);
        image->SetValue(true);
        page.AddDrawCommand(std::move(image));
    }

    TppPage page;
};

TEST_F(PageStreamTest, APageReadBackIsThePageWritten)
{
    // Saves to bytes and loads a new page from them. EqualTo fills the message with the first
    // difference, so a failure names the command that differs.
    const std::unique_ptr<TppPage> read = TppPage::LoadFromBinary(page.SaveToBinary());
    QString message;
    EXPECT_TRUE(page.EqualTo(*read, message)) << message.toStdString();
    // What comparing leaves out must survive as well.
    EXPECT_EQ(read->GetAbsolutePageNo(), 3);
    EXPECT_EQ(read->GetAbsolutePageCount(), 12);
    EXPECT_EQ(read->GetPageCount(), 4);
    EXPECT_EQ(read->GetColor(), 0x00FFEEu);
    EXPECT_TRUE(read->GetLastPage());
    EXPECT_EQ(read->GetPassSetting(), psTwoPass);
    EXPECT_EQ(ppDoubleToDateTime(read->GetPrintDateTime()), QDateTime(QDate(2026, 12, 13), QTime(4, 30)));
    EXPECT_EQ(read->GetFileSuffix(), u"_de"_qs);
    EXPECT_EQ(read->GetEmailSettings(), page.GetEmailSettings());
    EXPECT_EQ(read->GetPageDef(), page.GetPageDef());
    // Seven commands in the order SetUp added them: index 0 is the text, 3 the variable, 5 the
    // shape and 6 the image.
    ASSERT_EQ(read->GetDrawCommandCount(), 7);

    auto *text = static_cast<TppDrawText *>(read->GetDrawCommandForIndex(0));
    EXPECT_EQ(text->GetStoredValue(), QVariant(QDate(2026, 3, 7)));
    EXPECT_EQ(text->GetRotatedOrigin(), QPoint(1500, 2500));
    EXPECT_EQ(text->GetComponentName(), u"DBText1"_qs);
    EXPECT_TRUE(text->Border().EqualTo(static_cast<TppDrawText *>(page.GetDrawCommandForIndex(0))->Border()));
    EXPECT_EQ(text->GetOrder(), static_cast<TppDrawText *>(page.GetDrawCommandForIndex(0))->GetOrder());
    // The clickable list of the read page points at the newly read text object, not at the
    // original, so the list is rebuilt while loading.
    EXPECT_EQ(read->GetClickable(0), text);
    EXPECT_EQ(read->GetUpdateableCount(), 2); // the page-set text and the calculation
    EXPECT_EQ(read->GetDrawCommandForIndex(3)->GetStoredValue().toDateTime(),
              QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 600)));
    EXPECT_FALSE(static_cast<TppDrawShape *>(read->GetDrawCommandForIndex(5))->GetOldStyle());
    auto *image = static_cast<TppDrawImage *>(read->GetDrawCommandForIndex(6));
    ASSERT_NE(image->AsBitmap(), nullptr);
    EXPECT_EQ(image->AsBitmap()->pixel(1, 1), qRgb(0, 0, 255));
    EXPECT_EQ(image->GetAlignHorizontal(), ahRight);
    EXPECT_EQ(image->GetImageName(), u"flag.png"_qs);
}

TEST_F(PageStreamTest, ACopyEqualsTheOriginal)
{
    // Assign makes the copy. Saving and loading the copy again must also give an equal page, so a
    // copied page can be stored as it is.
    TppPage copy;
    copy.Assign(page);
    EXPECT_TRUE(page.EqualTo(copy));
    EXPECT_TRUE(copy.EqualTo(*TppPage::LoadFromBinary(copy.SaveToBinary())));
}

TEST_F(PageStreamTest, DefaultsStayOutOfTheStream)
{
    // For each case: a factory for the command, the property name to look for, and whether that
    // property must be present.
    struct Case {
        const char *name;
        std::function<std::unique_ptr<TppDrawCommand>()> make;
        QString property;
        bool stored;
    };
    // Wraps a lambda that returns a concrete unique_ptr so that it returns a base-class pointer,
    // which the shared std::function type needs.
    auto make = [](auto change) {
        return [change]() -> std::unique_ptr<TppDrawCommand> { return change(); };
    };
    // Defaults are paired with their non-default twins: a text with dtGraphic writes its data
    // type, and a text turned by 45 degrees writes its rotated origin even at (0, 0).
    const Case cases[] = {
        {"a fresh text's data type", make([] { return std::make_unique<TppDrawText>(); }), u"DataType"_qs, false},
        {"a fresh line's data type", make([] { return std::make_unique<TppDrawLine>(); }), u"DataType"_qs, false},
        {"a text holding a graphic", make([] {
             auto t = std::make_unique<TppDrawText>();
             t->SetDataType(dtGraphic);
             return t;
         }),
         u"DataType"_qs, true},
        {"a fresh text's colour", make([] { return std::make_unique<TppDrawText>(); }), u"Color"_qs, false},
        {"a fresh text's band type", make([] { return std::make_unique<TppDrawText>(); }), u"BandType"_qs, false},
        {"an invisible border", make([] { return std::make_unique<TppDrawText>(); }), u"Border.Visible"_qs, false},
        {"a component name while not clickable", make([] {
             auto t = std::make_unique<TppDrawText>();
             t->SetComponentName(u"Label1"_qs);
             return t;
         }),
         u"ComponentName"_qs, false},
        {"the rotated origin of an upright text", make([] { return std::make_unique<TppDrawText>(); }),
         u"RotatedOriginLeft"_qs, false},
        {"the rotated origin of a turned text at (0, 0)", make([] {
             auto t = std::make_unique<TppDrawText>();
             t->SetAngle(45);
             return t;
         }),
         u"RotatedOriginLeft"_qs, true},
        {"the older alignment", make([] {
             auto t = std::make_unique<TppDrawText>();
             t->SetAlignment(taCenter);
             return t;
         }),
         u"Alignment"_qs, false},
        {"a picture not to be stored", make([] {
             auto i = std::make_unique<TppDrawImage>();
             i->SetPicture(QImage(2, 2, QImage::Format_ARGB32));
             i->SetStoreImage(false);
             return i;
         }),
         u"Picture"_qs, false},
        {"a shape's old style", make([] { return std::make_unique<TppDrawShape>(); }), u"OldStyle"_qs, false},
        {"an empty value", make([] { return std::make_unique<TppDrawVar>(); }), u"Value"_qs, false},
    };
    for (const Case &c : cases) {
        const std::unique_ptr<TppDrawCommand> command = c.make();
        // ObjectToNode builds the node tree without writing bytes, so the properties can be
        // inspected by name.
        EXPECT_EQ(hasProperty(plat::ObjectToNode(*command), c.property), c.stored) << c.name;
    }
    // The paper colour has no default worth leaving out; e-mail settings only with a recipient.
    TppPage fresh;
    const plat::StreamNode node = plat::ObjectToNode(fresh);
    EXPECT_TRUE(hasProperty(node, u"Color"_qs));
    EXPECT_FALSE(hasProperty(node, u"EmailSettings.Recipients"_qs));
    EXPECT_TRUE(hasProperty(plat::ObjectToNode(page), u"EmailSettings.Recipients"_qs));
}

TEST_F(PageStreamTest, OlderEntriesAreUnderstood)
{
    // A hand-made page node with two children that use older property names: an "Alignment"
    // identifier on a text and "Center" on an image. Reading must map them to the current text
    // alignment and centre settings.
    plat::StreamNode node{u"TppPage"_qs, {}, 0, {}, {}};
    node.children.push_back({u"TppDrawText"_qs, {}, 0, {{u"Alignment"_qs, {{plat::StreamIdent{u"taRightJustify"_qs}}}}}, {}});
    node.children.push_back({u"TppDrawImage"_qs, {}, 0, {{u"Center"_qs, {{true}}}}, {}});
    // WriteStreamBinary gives the same kind of bytes that SaveToBinary gives, so the normal loader
    // reads this node.
    const std::unique_ptr<TppPage> read = TppPage::LoadFromBinary(plat::WriteStreamBinary(node));
    EXPECT_EQ(static_cast<TppDrawText *>(read->GetDrawCommandForIndex(0))->GetTextAlignment(), taRightJustified);
    EXPECT_TRUE(static_cast<TppDrawImage *>(read->GetDrawCommandForIndex(1))->GetCenter());
}

TEST_F(PageStreamTest, DamagedStreamsAreRefusedSayingWhatWasExpected)
{
    // A valid stream, used to derive the cut-short and trailing-bytes cases.
    const QByteArray good = page.SaveToBinary();
    // Writes a root node named root. If child is not empty, the root gets one child with the given
    // properties; an empty child name leaves the root on its own.
    auto node = [](const QString &root, const QString &child, std::vector<plat::StreamProperty> properties) {
        plat::StreamNode n{root, {}, 0, {}, {}};
        if (!child.isEmpty())
            n.children.push_back({child, {}, 0, std::move(properties), {}});
        return plat::WriteStreamBinary(n);
    };
    struct Case {
        const char *name;
        QByteArray data;
        QString expected; // part of the message
    };
    // Each case pairs broken input with a part of the error text. Examples: half of a good stream,
    // bytes without the expected signature, one extra byte, wrong classes at root or child level,
    // a data type of 99 outside 0 to 18, a set where a value is expected, and GIF header bytes
    // where a PNG is expected.
    const Case cases[] = {
        {"cut short", good.left(good.size() / 2), u"expected"_qs},
        {"not a stream", QByteArray("TPF0 page"), u"expected \"FVOB\""_qs},
        {"trailing bytes", good + QByteArray("x"), u"unexpected data"_qs},
        {"a text at the root", node(u"TppDrawText"_qs, {}, {}), u"a TppPage was expected"_qs},
        {"a page on a page", node(u"TppPage"_qs, u"TppPage"_qs, {}), u"a draw command was expected"_qs},
        {"an unknown class", node(u"TppPage"_qs, u"TppDrawNothing"_qs, {}), u"TppDrawNothing is not registered"_qs},
        {"a data type out of range", node(u"TppPage"_qs, u"TppDrawText"_qs, {{u"DataType"_qs, {{int64_t(99)}}}}),
         u"99 is not a value between 0 and 18"_qs},
        {"a value of no known kind", node(u"TppPage"_qs, u"TppDrawText"_qs, {{u"Value"_qs, {{plat::StreamSet{}}}}}),
         u"tagged date was expected"_qs},
        {"a picture that is no PNG", node(u"TppPage"_qs, u"TppDrawImage"_qs, {{u"Picture"_qs, {{QByteArray("GIF89a")}}}}),
         u"PNG picture"_qs},
    };
    // Every case must throw a StreamError. A case that loads is reported as a failure with its
    // name.
    for (const Case &c : cases) {
        try {
            TppPage::LoadFromBinary(c.data);
            ADD_FAILURE() << c.name << ": read without error";
        } catch (const plat::StreamError &e) {
            EXPECT_TRUE(e.Message().contains(c.expected)) << c.name << ": " << e.Message().toStdString();
            // Every refusal message must also begin with "Offset", whatever the cause.
            EXPECT_TRUE(e.Message().startsWith(u"Offset"_qs)) << c.name << ": " << e.Message().toStdString();
        }
    }
}

} // namespace
