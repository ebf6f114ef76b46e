// A report definition as text: read into objects, written again, read again; the same objects in
// the binary form; the errors a damaged definition gives.
#include "TreeFixture.h"

#include "platform/streaming/ObjectBinary.h"
#include "platform/streaming/ObjectStream.h"
#include "platform/streaming/ObjectText.h"

#include <gtest/gtest.h>

namespace {

const char *const kDefinition = R"(object rptStrings: TtsReport
  mmWidth = 203200
  Units = utMillimeters
  object tsHeaderBand1: TtsBand
    UserName = 'HeaderBand1'
    mmHeight = 5556
    ChildType = 3
    object tsTitle: TtsLabel
      Caption = 'String Sets: ''Print'''#13#10'second line '
      Visible = False
      Left = 0.25
      Anchors = [atLeft, atRight]
      Lines = (
        'one'
        '✓ two')
      Data = {
        00FF10}
      TextAlignment = taCentered
      Buddy = tsPage
    end
    object tsPage: TtsLabel
      UserName = 'PageNo'
    end
  end
end
)";

// Each test reads into the fixture's form, which owns the components read and lets them be found
// by name.
class Definition : public ::testing::Test {
protected:
    // Registers the classes the text names. A name missing from the registry is an error, which
    // the unknown-class case relies on.
    void SetUp() override { RegisterTreeFixtureClasses(); }

    // Reads the text as a TtsReport owned by form. A failed read throws plat::StreamError, which
    // the damaged cases catch.
    std::unique_ptr<TtsReport> read(const QByteArray &text) { return plat::ReadObjectTextAs<TtsReport>(text, &form); }

    plat::Component form;
};

QByteArray definition()
{
    return QByteArray(kDefinition);
}

TEST_F(Definition, ReadWrittenAndReadAgainKeepsEveryProperty)
{
    std::unique_ptr<TtsReport> report = read(definition());
    ASSERT_EQ(report->GetChildCount(), 1);
    auto *band = dynamic_cast<TtsBand *>(report->GetChildForIndex(0));
    ASSERT_NE(band, nullptr);
    auto *title = dynamic_cast<TtsLabel *>(band->GetChildForIndex(0));
    auto *page = dynamic_cast<TtsLabel *>(band->GetChildForIndex(1));
    ASSERT_TRUE(title && page);
    EXPECT_EQ(report->FUnits, utMillimeters);
    EXPECT_EQ(band->FmmHeight, 5556);
    // ChildType is still read into the band, even though the written text below must leave it out.
    EXPECT_EQ(band->GetChildType(), 3);
    EXPECT_EQ(title->FCaption, QStringLiteral("String Sets: 'Print'\r\nsecond line "));
    EXPECT_FALSE(title->FVisible);
    EXPECT_EQ(title->FLeft, 0.25f);
    // The set [atLeft, atRight] is expected as bits 0 and 2.
    EXPECT_EQ(title->FAnchors, 0b101);
    EXPECT_EQ(title->FLines, (QStringList{"one", "✓ two"}));
    // The Data block's hexadecimal pairs become raw bytes, including a zero byte, so the length 3
    // is given explicitly.
    EXPECT_EQ(title->FData, QByteArray("\x00\xFF\x10", 3));
    EXPECT_EQ(title->FAlignment, taCentered);
    EXPECT_EQ(title->FBuddy, page);
    EXPECT_EQ(title->GetUserName(), QStringLiteral("Title")); // given its default after loading
    EXPECT_EQ(page->GetUserName(), QStringLiteral("PageNo"));
    EXPECT_EQ(form.FindComponent(QStringLiteral("tsTitle")), title);

    const QByteArray written = plat::WriteObjectText(*report);
    EXPECT_FALSE(written.contains("ChildType")) << "legacy entries are read, never written";
    EXPECT_FALSE(written.contains("Visible = True")) << "defaults are left out";

    // A second owner is needed because form already holds tsTitle and tsPage, and reading those
    // names into it again would be the name-taken error.
    plat::Component otherForm;
    std::unique_ptr<plat::Component> again = plat::ReadObjectText(written, &otherForm);
    // The re-read tree must write the same text byte for byte, and the binary forms of both node
    // trees must match as well.
    EXPECT_EQ(plat::WriteObjectText(*again), written);
    const plat::StreamNode first = plat::ObjectToNode(*report);
    const plat::StreamNode second = plat::ObjectToNode(*again);
    EXPECT_EQ(plat::WriteStreamBinary(first), plat::WriteStreamBinary(second));
}

TEST_F(Definition, TheBinaryFormRoundTripsTheSameObjects)
{
    std::unique_ptr<TtsReport> report = read(definition());
    // The binary written from the read objects must read back into objects that write both the
    // same binary and the same text.
    const QByteArray binary = plat::WriteObjectBinary(*report);
    plat::Component otherForm;
    std::unique_ptr<plat::Component> copy = plat::ReadObjectBinary(binary, &otherForm);
    EXPECT_EQ(plat::WriteObjectBinary(*copy), binary);
    EXPECT_EQ(plat::WriteObjectText(*copy), plat::WriteObjectText(*report));
    // The two forms carry the same tree.
    EXPECT_EQ(plat::WriteStreamText(plat::ReadStreamBinary(binary)), plat::WriteObjectText(*report));
}

// One damaged definition: the text to find, its replacement, the start of the expected message and
// the expected line.
struct BadDefinition {
    const char *name;
    QByteArray replace;
    QByteArray with;
    const char *message;
    int line;
};

TEST_F(Definition, ADamagedDefinitionNamesTheFaultAndItsLine)
{
    const BadDefinition cases[] = {
        {"unknown property", "      Visible = False", "      Visibel = False",
         "Line 10: unknown property \"Visibel\" of TtsLabel", 10},
        {"unknown class", "object tsPage: TtsLabel", "object tsPage: TtsLable", "Line 21: class TtsLable is not registered", 21},
        {"value of the wrong kind", "mmHeight = 5556", "mmHeight = 'tall'",
         "Line 6: property \"mmHeight\" of TtsBand: an integer was expected", 6},
        {"enumeration name", "taCentered", "taMiddle", "Line 18: property \"TextAlignment\" of TtsLabel: taMiddle is not one of", 18},
        {"reference to nothing", "Buddy = tsPage", "Buddy = tsNobody",
         "Line 19: property \"Buddy\" refers to \"tsNobody\", which does not exist", 19},
        {"reference of the wrong class", "Buddy = tsPage", "Buddy = tsHeaderBand1",
         "Line 19: property \"Buddy\" cannot refer to tsHeaderBand1, a TtsBand", 19},
        {"integer out of range", "mmHeight = 5556", "mmHeight = 5000000000",
         "Line 6: property \"mmHeight\" of TtsBand: 5000000000 is out of range", 6},
        {"syntax", "    mmHeight = 5556", "    mmHeight 5556", "Line 6: expected '=', found '5556'", 6},
        {"name taken", "object tsPage: TtsLabel", "object tsTitle: TtsLabel",
         "Line 21: A component named tsTitle already exists", 21},
        {"binary digits", "00FF10", "00FF1", "Line 16: expected pairs of hexadecimal digits", 16},
    };
    // Each case edits a fresh copy of the definition and reads it into the shared form.
    for (const BadDefinition &c : cases) {
        QByteArray text = definition();
        // Stops a case whose search text no longer occurs, which would otherwise read the
        // undamaged definition and fail with "no error".
        ASSERT_TRUE(text.contains(c.replace)) << c.name;
        text.replace(c.replace, c.with);
        try {
            read(text);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const plat::StreamError &e) {
            // Only the start of the message is compared, so the enumeration case passes whatever
            // list of names follows "is not one of".
            EXPECT_TRUE(e.Message().startsWith(QString::fromUtf8(c.message))) << c.name << ": " << e.what();
            EXPECT_EQ(e.Position(), c.line) << c.name;
        }
        // Because form is shared across the loop, anything left behind by a failed read would make
        // later cases fail with a taken name.
        EXPECT_EQ(form.ComponentCount(), 0) << c.name << ": nothing read survives an error";
    }
}

TEST_F(Definition, ADamagedBinaryStreamIsAnErrorWithItsOffsetNeverAReadPastTheEnd)
{
    std::unique_ptr<TtsReport> report = read(definition());
    const QByteArray binary = plat::WriteObjectBinary(*report);
    // Every seventh prefix of the binary, starting with the empty one, must throw a StreamError
    // rather than read past the end.
    for (qsizetype cut = 0; cut < binary.size(); cut += 7) {
        plat::Component scratch;
        EXPECT_THROW(plat::ReadObjectBinary(binary.left(cut), &scratch), plat::StreamError) << cut;
    }
    // Only bytes 5 and 6 of the copy are damaged. The error must carry offset 5, both as its
    // position and as the message prefix, instead of the reader taking that many bytes.
    QByteArray huge = binary;
    huge[5] = '\xFF'; // the class name claims to be huge
    huge[6] = '\xFF';
    plat::Component scratch;
    try {
        plat::ReadObjectBinary(huge, &scratch);
        ADD_FAILURE() << "no error";
    } catch (const plat::StreamError &e) {
        EXPECT_EQ(e.Position(), 5);
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Offset 5:"))) << e.what();
    }
}

} // namespace
