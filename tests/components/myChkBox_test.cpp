/*
 * Checks the plain and data-bound check boxes: how the data box turns a field's text into its
 * checked state against BooleanTrue and BooleanFalse, which symbol character each style and state
 * picks, what draw command printing builds, and how both register for streaming, scripts and the
 * toolbar. OneRecordPipeline feeds the data box one text for every field, and the fixture fixes
 * the screen at 96 pixels per inch and registers the check boxes before each test.
 */
#include "components/myChkBox.h"

#include "platform/graphics/Screen.h"
#include "platform/streaming/ClassRegistry.h"
#include "platform/streaming/ObjectStream.h"
#include "report/data/ppDB.h"
#include "report/model/ppComponentRegistry.h"
#include "report/model/ppScriptTypes.h"
#include "report/publish/ppDrwCmdText.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// One record whose every field reads as `text`; none raises the data error a missing field gives.
class OneRecordPipeline : public TppDataPipeline {
public:
    ~OneRecordPipeline() override { BeforeDestruction(); }
    bool GetActive() const override { return true; }
    QString GetFieldAsString(const QString &name) override
    {
        // An empty optional makes the field read fail, as in the last case of the first test,
        // where the box must read as unchecked rather than throw.
        if (!text)
            throw EDataError(QStringLiteral("Field not found: ") + name);
        return *text;
    }
    std::optional<QString> text;

protected:
    // BOF and EOF are both true and TraverseBy moves nowhere, so the pipeline stays on its single
    // record.
    bool CheckBOF() override { return true; }
    bool CheckEOF() override { return true; }
    void OpenDataSet() override {}
    void CloseDataSet() override {}
    int TraverseBy(int) override { return 0; }
};

class CheckBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fixed 96 pixels per inch makes the font height in the draw-command test predictable;
        // TearDown puts it back to 0 for the tests that follow.
        plat::SetScreenPixelsPerInch(96);
        myRegisterCheckBoxes();
    }
    void TearDown() override { plat::SetScreenPixelsPerInch(0); }
};

TEST_F(CheckBoxTest, DataCheckBoxReadsItsStateFromTheField)
{
    // Read together, the cases give the rule: a field equal to BooleanTrue, letter case counted,
    // is checked; with BooleanTrue empty, any non-empty text other than BooleanFalse is checked; a
    // failed read is unchecked.
    const struct {
        const char *booleanTrue, *booleanFalse;
        std::optional<QString> field; // none: the pipeline raises a data error
        bool checked;
    } cases[] = {
        {"True", "False", QStringLiteral("True"), true},
        {"True", "False", QStringLiteral("False"), false},
        {"True", "False", QString(), false}, // a null field reads as empty text
        {"Y", "False", QStringLiteral("y"), false}, // letter case counts
        {"Y", "False", QStringLiteral("Y"), true},
        {"", "False", QStringLiteral("anything"), true},
        {"", "False", QStringLiteral("False"), false},
        {"", "", QStringLiteral("x"), true},
        {"", "", QString(), false},
        {"True", "False", std::nullopt, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1/%2/%3").arg(QLatin1String(c.booleanTrue), QLatin1String(c.booleanFalse),
                                                    c.field.value_or(QStringLiteral("<error>")))
                         .toStdString());
        OneRecordPipeline pipeline;
        pipeline.text = c.field;
        TmyDBCheckBox box;
        box.SetDataPipeline(&pipeline);
        // Any field name works, since the pipeline returns the same text for every field.
        box.SetDataField(QStringLiteral("screenshot"));
        box.SetBooleanTrue(QString::fromLatin1(c.booleanTrue));
        box.SetBooleanFalse(QString::fromLatin1(c.booleanFalse));
        EXPECT_EQ(box.GetChecked(), c.checked);
    }
    TmyDBCheckBox unbound;
    // With no pipeline the box reads as unchecked.
    EXPECT_FALSE(unbound.GetChecked());
}

TEST_F(CheckBoxTest, StyleAndStateChooseTheSymbolCharacter)
{
    const struct {
        TmyCheckStyleType style;
        char16_t checked, unchecked;
    } cases[] = {{csCheckInBox, 254, 168}, {csXInBox, 253, 168}, {csCheckMark, 252, 32}, {csXMark, 251, 32}};
    for (const auto &c : cases) {
        TmyCheckBox box;
        box.SetStyle(c.style);
        EXPECT_EQ(box.GetCheckCharacter(), QString(QChar(c.checked))) << c.style;
        box.SetChecked(false);
        EXPECT_EQ(box.GetCheckCharacter(), QString(QChar(c.unchecked))) << c.style;
    }
    TmyCheckBox outside;
    // A style value outside the enum falls back to a space.
    outside.SetStyle(static_cast<TmyCheckStyleType>(7));
    EXPECT_EQ(outside.GetCheckCharacter(), QStringLiteral(" "));
}

// The command a printing makes: the symbol font as tall as the component in screen pixels, the
// check colour on the background colour, the print rectangle as its box.
TEST_F(CheckBoxTest, TheDrawCommandCarriesTheCharacterInTheSymbolFont)
{
    OneRecordPipeline pipeline;
    pipeline.text = QStringLiteral("True");
    TmyDBCheckBox box;
    EXPECT_EQ((std::array{box.GetmmWidth(), box.GetmmHeight()}), (std::array{6350, 6350})); // a quarter inch
    box.SetDataPipeline(&pipeline);
    box.SetStyle(csCheckMark);
    box.SetmmHeight(5556);
    box.SetCheckBoxColor(0x0000FF);
    box.SetColor(0x00FFFF);
    box.SetTransparent(true);
    // The command's box comes from this rectangle: left 23548 + 6350 = 29898, top 6350 + 5556 =
    // 11906, width 5556 and height 4233, not the component's own width.
    box.SetPrintPosRect({23548 + 6350, 6350 + 5556, 23548 + 6350 + 5556, 6350 + 5556 + 4233});

    const std::unique_ptr<TppDrawCommand> command = box.CreateDrawCommand();
    auto *text = dynamic_cast<TppDrawText *>(command.get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ((std::array{text->GetLeft(), text->GetTop(), text->GetWidth(), text->GetHeight()}),
              (std::array{29898, 11906, 5556, 4233}));
    EXPECT_EQ(text->GetText(), QString(QChar(252)));
    EXPECT_EQ(text->Font().Name(), QStringLiteral("Wingdings"));
    EXPECT_EQ(text->Font().Charset(), plat::Font::SymbolCharset);
    // The font height follows mmHeight rather than the rectangle: 5556 / 25400 inch × 96 ≈ 21.0
    // pixels.
    EXPECT_EQ(text->Font().Height(), 21); // 5556 microns at 96 pixels per inch
    EXPECT_EQ(text->Font().GetColor(), plat::Color(0x0000FF));
    EXPECT_NE(text->Font().MapText(text->GetText()), text->GetText()); // drawn as the check glyph
    EXPECT_EQ(text->GetColor(), plat::Color(0x00FFFF));
    EXPECT_TRUE(text->GetTransparent());
    EXPECT_TRUE(text->GetAutoSize());
    EXPECT_EQ(text->GetAlignment(), taLeftJustify);
    EXPECT_FALSE(text->GetWordWrap());

    pipeline.text = QStringLiteral("False");
    // Each CreateDrawCommand reads the field again; with False the check mark style gives its
    // unchecked space.
    EXPECT_EQ(dynamic_cast<TppDrawText *>(box.CreateDrawCommand().get())->GetText(), QStringLiteral(" "));
}

TEST_F(CheckBoxTest, RegisteredForDefinitionsScriptsAndTheDesigner)
{
    plat::Component form;
    TmyDBCheckBox box(&form);
    box.SetName(QStringLiteral("myDBCheckBox1"));
    box.SetStyle(csCheckMark);
    box.SetBooleanTrue(QStringLiteral("Y"));
    box.SetDataField(QStringLiteral("screenshot"));
    plat::Component other;
    // Read into a different owner; BooleanFalse was never set yet reads back as its default,
    // False.
    const std::unique_ptr<plat::Component> copy = plat::ReadObjectText(plat::WriteObjectText(box), &other);
    auto *read = dynamic_cast<TmyDBCheckBox *>(copy.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetStyle(), csCheckMark);
    EXPECT_EQ(read->GetBooleanTrue(), QStringLiteral("Y"));
    EXPECT_EQ(read->GetBooleanFalse(), QStringLiteral("False"));
    EXPECT_EQ(read->GetDataField(), QStringLiteral("screenshot"));

    EXPECT_EQ(ppScriptEnumValues(QStringLiteral("TmyCheckStyleType")), myCheckStyleNames());
    const TppScriptProperty *style = ppFindScriptProperty(box, QStringLiteral("Style"));
    ASSERT_NE(style, nullptr);
    style->Set(box, int(csXInBox));
    EXPECT_EQ(box.GetStyle(), csXInBox);
    // The data box has no scriptable Checked, since its state comes from the field; the plain box
    // has one.
    EXPECT_EQ(ppFindScriptProperty(box, QStringLiteral("Checked")), nullptr);
    TmyCheckBox plain;
    ASSERT_NE(ppFindScriptProperty(plain, QStringLiteral("Checked")), nullptr);
    ppFindScriptProperty(plain, QStringLiteral("Checked"))->Set(plain, false);
    EXPECT_FALSE(plain.GetChecked());

    const std::optional<TppComponentEntry> standard = ppFindComponent(QStringLiteral("TmyCheckBox"));
    const std::optional<TppComponentEntry> data = ppFindComponent(QStringLiteral("TmyDBCheckBox"));
    ASSERT_TRUE(standard && data);
    EXPECT_EQ(standard->ToolbarName + QLatin1Char('/') + standard->Hint, QStringLiteral("Standard Components/CheckBox"));
    EXPECT_EQ(data->ToolbarName + QLatin1Char('/') + data->Hint, QStringLiteral("Data Components/DBCheckBox"));
    EXPECT_EQ((std::array{standard->ToolbarPosition, data->ToolbarPosition}), (std::array{10, 10}));

    // Unregistering removes both the component entry and the script properties of a box that still
    // exists.
    myUnRegisterCheckBoxes();
    EXPECT_FALSE(ppFindComponent(QStringLiteral("TmyDBCheckBox")));
    EXPECT_EQ(ppFindScriptProperty(box, QStringLiteral("Style")), nullptr);
    // With no registry handler, registration throws EFolvaneError; the default handler is then
    // restored and the boxes registered again, leaving the registry as SetUp made it.
    ppSetComponentRegistryHandler(nullptr);
    try {
        myRegisterCheckBoxes();
        ADD_FAILURE() << "registered without a handler";
    } catch (const EFolvaneError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Unable to register component classes."));
    }
    ppSetComponentRegistryHandler(&ppDefaultComponentRegistry());
    myRegisterCheckBoxes();
}

} // namespace
