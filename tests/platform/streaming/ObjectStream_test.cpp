// The streaming system on its own: nested objects, collections, floats and strings in the text
// grammar, both forms carrying the same tree, and readers that refuse bad input with a position.
#include "platform/streaming/ClassRegistry.h"
#include "platform/streaming/ObjectBinary.h"
#include "platform/streaming/ObjectStream.h"
#include "platform/streaming/ObjectText.h"

#include <QVariant>
#include <gtest/gtest.h>
#include <cmath>

namespace {

// Values equal to a property's registered default are left out of the written text, as the
// expected output below shows; here the defaults match the struct's own initialisers.
struct Pen {
    int32_t width = 1;
    QString style = QStringLiteral("solid");
};

// Collection item whose Rule nests a Pen, written as Rule.Width and Rule.Style inside each item.
struct Column {
    QString title;
    double width = 0;
    Pen rule;
};

// A component with one property of each kind plus owned child pages; the overrides below let the
// streamers list the pages and hand read children back.
class Sheet : public plat::Component {
public:
    using plat::Component::Component;
    Pen pen;
    std::vector<Column> columns;
    float ratio = 0;
    double scale = 0;
    QString text;
    int64_t big = 0;
    std::vector<std::unique_ptr<Sheet>> pages;

    // Children are listed by index, and the written text shows them after the properties.
    int StreamChildCount() const override { return static_cast<int>(pages.size()); }
    plat::Component *StreamChild(int i) const override { return pages[static_cast<size_t>(i)].get(); }
    // Readers hand each child object they make to this override; Sheet children are kept in pages.
    void AdoptStreamChild(std::unique_ptr<plat::Component> child) override
    {
        if (!dynamic_cast<Sheet *>(child.get()))
            plat::Component::AdoptStreamChild(std::move(child));
        pages.emplace_back(static_cast<Sheet *>(child.release()));
    }
};

// Registers the three classes under their streamed names once per process, through a local static
// set by a lambda, so repeated SetUp calls do not register them again.
void registerClasses()
{
    static const bool once = [] {
        plat::ClassBuilder<Pen>(QStringLiteral("TSheetPen"))
            .Integer(QStringLiteral("Width"), [](const Pen &p) { return p.width; }, [](Pen &p, int32_t v) { p.width = v; }, 1)
            .String(QStringLiteral("Style"), [](const Pen &p) { return p.style; },
                    [](Pen &p, const QString &v) { p.style = v; }, QStringLiteral("solid"))
            .Register();
        plat::ClassBuilder<Column>(QStringLiteral("TSheetColumn"))
            .String(QStringLiteral("Title"), [](const Column &c) { return c.title; }, [](Column &c, const QString &v) { c.title = v; })
            .Float(QStringLiteral("Width"), [](const Column &c) { return c.width; }, [](Column &c, double v) { c.width = v; })
            .Nested<Pen>(QStringLiteral("Rule"), [](Column &c) { return &c.rule; })
            .Register();
        // The Columns collection is given a count, an item accessor by index, an adder that
        // appends a default item and returns it, and a clear.
        plat::ClassBuilder<Sheet>(QStringLiteral("TSheet"))
            .Nested<Pen>(QStringLiteral("Pen"), [](Sheet &s) { return &s.pen; })
            .Collection<Column>(
                QStringLiteral("Columns"), [](const Sheet &s) { return s.columns.size(); },
                [](Sheet &s, int i) { return &s.columns[static_cast<size_t>(i)]; },
                [](Sheet &s) { return &s.columns.emplace_back(); }, [](Sheet &s) { s.columns.clear(); })
            .Float(QStringLiteral("Ratio"), [](const Sheet &s) { return s.ratio; }, [](Sheet &s, float v) { s.ratio = v; })
            .Float(QStringLiteral("Scale"), [](const Sheet &s) { return s.scale; }, [](Sheet &s, double v) {
                // A setter may refuse a value by throwing; the last test expects the readers to
                // turn that into a stream error with the property and its place.
                if (v < 0)
                    throw std::domain_error("a scale cannot be negative");
                s.scale = v;
            })
            .String(QStringLiteral("Text"), [](const Sheet &s) { return s.text; }, [](Sheet &s, const QString &v) { s.text = v; })
            .Integer(QStringLiteral("Big"), [](const Sheet &s) { return s.big; }, [](Sheet &s, int64_t v) { s.big = v; })
            .Register();
        return true;
    }();
    (void)once;
}

// The fixture only ensures the classes are registered before each test.
class Streaming : public ::testing::Test {
protected:
    void SetUp() override { registerClasses(); }
};

TEST_F(Streaming, NestedObjectsCollectionsAndChildrenRoundTripInBothForms)
{
    Sheet sheet;
    sheet.SetName(QStringLiteral("Main"));
    sheet.pen.width = 3;
    sheet.columns = {{QStringLiteral("Number"), 12.5, {}}, {QStringLiteral("Text"), 0, {2, QStringLiteral("dotted")}}};
    // 0.1f and 1/3 check that each is written as the shortest text that reads back to the same
    // float or double: 0.1 and 0.3333333333333333.
    sheet.ratio = 0.1f;
    sheet.scale = 1.0 / 3.0;
    sheet.text = QStringLiteral("it's\ttabbed\nand 😀");
    // -9007199254740993 is -(2^53 + 1), which a double cannot hold exactly, so Big must travel as
    // a 64-bit integer.
    sheet.big = -9007199254740993;
    auto page = std::make_unique<Sheet>();
    page->text = QStringLiteral("page");
    sheet.pages.push_back(std::move(page));

    const QByteArray text = plat::WriteObjectText(sheet);
    // Default values are left out and nested properties are dotted. Collections are <item ... end>
    // lists, quotes are doubled and control characters become #code. The unnamed child follows the
    // properties as object : TSheet.
    EXPECT_EQ(text, QByteArray(R"(object Main: TSheet
  Pen.Width = 3
  Columns = <
    item
      Title = 'Number'
      Width = 12.5
    end
    item
      Title = 'Text'
      Rule.Width = 2
      Rule.Style = 'dotted'
    end>
  Ratio = 0.1
  Scale = 0.3333333333333333
  Text = 'it''s'#9'tabbed'#10'and 😀'
  Big = -9007199254740993
  object : TSheet
    Text = 'page'
  end
end
)"));
    std::unique_ptr<plat::Component> fromText = plat::ReadObjectText(text, nullptr);
    auto *copy = dynamic_cast<Sheet *>(fromText.get());
    // The object read back must be a Sheet with every field and the child page rebuilt.
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->pen.width, 3);
    ASSERT_EQ(copy->columns.size(), 2u);
    EXPECT_EQ(copy->columns[0].width, 12.5);
    EXPECT_EQ(copy->columns[1].rule.style, QStringLiteral("dotted"));
    EXPECT_EQ(copy->ratio, 0.1f);
    EXPECT_EQ(copy->scale, 1.0 / 3.0);
    EXPECT_EQ(copy->text, sheet.text);
    EXPECT_EQ(copy->big, sheet.big);
    ASSERT_EQ(copy->pages.size(), 1u);
    EXPECT_EQ(copy->pages[0]->text, QStringLiteral("page"));

    // Objects are written to the binary form directly, not through nodes: both ways give the same bytes.
    const QByteArray binary = plat::WriteObjectBinary(sheet);
    EXPECT_EQ(plat::WriteStreamBinary(plat::ObjectToNode(sheet)), binary);
    std::unique_ptr<plat::Component> fromBinary = plat::ReadObjectBinary(binary, nullptr);
    // Reading the binary form and writing text again reproduces the text byte for byte.
    EXPECT_EQ(plat::WriteObjectText(*fromBinary), text);
    // For the path from text through nodes to binary, only the size is compared.
    EXPECT_EQ(plat::WriteStreamBinary(plat::ReadStreamText(text)).size(), binary.size());
}

TEST_F(Streaming, ASurrogateWithoutItsPartnerSurvivesTheUtf8Text)
{
    Sheet sheet;
    // 0xD800 is a high surrogate with no low one, which UTF-8 cannot encode, so the writer must
    // write it as #55296.
    sheet.text = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b");
    const QByteArray text = plat::WriteObjectText(sheet);
    EXPECT_TRUE(text.contains("'a'#55296'b'")) << text.constData();
    // The text reader accepts a leading UTF-8 byte order mark.
    std::unique_ptr<plat::Component> copy = plat::ReadObjectText("\xEF\xBB\xBF" + text, nullptr); // with a BOM
    EXPECT_EQ(static_cast<Sheet *>(copy.get())->text, sheet.text);
}

TEST_F(Streaming, ANumberThatCannotBeReadBackIsNotWritten)
{
    Sheet sheet;
    sheet.scale = std::nan("");
    // NaN has no text form a reader accepts, so writing refuses with StreamError instead.
    EXPECT_THROW(plat::WriteObjectText(sheet), plat::StreamError);
}

TEST_F(Streaming, TextErrorsSayWhatWasExpectedAndWhatWasFound)
{
    // Lines count from 1. Pen alone needs a dotted sub-property, and an unknown sub-property names
    // the class that lacks it. Extra text after the last end is refused, and an empty input still
    // expects 'object'.
    const std::pair<const char *, const char *> cases[] = {
        {"object A: TSheet\n  Text = 'open\nend\n", "Line 2: unterminated string"},
        {"object A: TSheet\n  Pen = 3\nend\n", "Line 2: property \"Pen\" needs a sub-property"},
        {"object A: TSheet\n  Pen.Colour = 3\nend\n", "Line 2: unknown property \"Pen.Colour\" of TSheetPen"},
        {"object A: TSheet\n  Text.Size = 3\nend\n", "Line 2: unknown property \"Text.Size\" of TSheet"},
        {"object A: TSheet\n  Columns = < item Title = 'x' >\nend\n", "Line 2: expected a property or 'end', found '>'"},
        {"object A: TSheet\n  Big = 99999999999999999999\nend\n", "Line 2: the integer 99999999999999999999 is out of range"},
        {"object A: TSheet\nend\nend\n", "Line 3: expected the end of the text, found 'end'"},
        {"object A TSheet\nend\n", "Line 1: expected ':', found 'TSheet'"},
        {"", "Line 1: expected 'object', found the end of the text"},
    };
    for (const auto &[text, message] : cases) {
        try {
            plat::ReadObjectText(QByteArray(text), nullptr);
            ADD_FAILURE() << text << ": no error";
        } catch (const plat::StreamError &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(message)) << text;
        }
    }
}

// The binary form by hand, so that nesting far beyond what any writer makes can be built.
struct BinaryBuilder {
    // The five bytes the binary form starts with, before the root node.
    QByteArray out = QByteArray("FVOB\x01", 5);
    // Little-endian 32-bit value, lowest byte first.
    void u32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out.append(static_cast<char>(v >> (8 * i)));
    }
    // A string is its byte length as a 32-bit value, then its bytes, with no terminator.
    void string(const char *s)
    {
        u32(static_cast<uint32_t>(qstrlen(s)));
        out.append(s);
    }
};

// The message of the StreamError reading `input` raises, or "no error".
std::string readError(const QByteArray &input, bool objects)
{
    try {
        // The form is chosen from the input itself; objects picks the object readers over the node
        // readers.
        const bool binary = plat::IsStreamBinary(input);
        if (objects)
            binary ? plat::ReadObjectBinary(input, nullptr) : plat::ReadObjectText(input, nullptr);
        else
            binary ? plat::ReadStreamBinary(input) : plat::ReadStreamText(input);
        return "no error";
    } catch (const plat::StreamError &e) {
        return e.Message().toStdString();
    }
}

// Every level of either reader counts against one limit, objects and collections alike, so no
// stored definition can exhaust the stack; the error names what was nested and where.
TEST_F(Streaming, DeeplyNestedInputIsRefusedInsteadOfExhaustingTheStack)
{
    // 2100 levels lie well beyond kMaxStreamNesting, so each input must reach the limit.
    const int levels = 2100;
    // Each text level opens one more object, or one more collection whose only item's property a
    // is again a collection, and nothing is ever closed.
    QByteArray objects, collections = "object:A a=\n";
    for (int i = 0; i < levels; ++i) {
        objects += "object : TSheet\n";
        collections += "<item a=\n";
    }
    BinaryBuilder objectBytes, collectionBytes;
    int objectAt = 0, collectionAt = 0;
    for (int i = 0; i < levels; ++i) { // each node: class, name, no properties, one child
        // Records where node index kMaxStreamNesting + 1 starts, the offset at which the binary
        // object error is expected.
        if (i == plat::kMaxStreamNesting + 1)
            objectAt = static_cast<int>(objectBytes.out.size());
        objectBytes.string("TSheet");
        objectBytes.string("");
        objectBytes.u32(0);
        objectBytes.u32(1);
    }
    collectionBytes.string("TSheet");
    collectionBytes.string("");
    for (int i = 0; i < levels; ++i) { // one property holding a collection of one item
        collectionBytes.u32(1);
        collectionBytes.string("a");
        // Records the offset of the 0x09 byte that starts the collection value at index
        // kMaxStreamNesting, where the binary collection error is expected.
        if (i == plat::kMaxStreamNesting)
            collectionAt = static_cast<int>(collectionBytes.out.size());
        collectionBytes.out.append('\x09');
        collectionBytes.u32(1);
    }
    // Line kMaxStreamNesting + 2 holds object index kMaxStreamNesting + 1 in the first text and
    // collection index kMaxStreamNesting in the second, the same levels whose offsets were
    // recorded.
    const int line = plat::kMaxStreamNesting + 2;
    struct Case { QByteArray input; QString message; } cases[] = {
        {objects, QStringLiteral("Line %1: objects nested too deeply").arg(line)},
        {collections, QStringLiteral("Line %1: collections nested too deeply").arg(line)},
        {objectBytes.out, QStringLiteral("Offset %1: objects nested too deeply").arg(objectAt)},
        {collectionBytes.out, QStringLiteral("Offset %1: collections nested too deeply").arg(collectionAt)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(readError(c.input, false), c.message.toStdString());
}

// The binary reader makes objects as it reads and keeps the names it resolved for the next read
// on its thread. Streams read one after another, each spelling and ordering names its own way,
// must give what the tree of nodes gives, and a name resolved earlier must not hide a fault.
TEST_F(Streaming, BinaryReadsAgreeWithTheNodeTreeWhateverTheNamesBefore)
{
    // A sheet with a pen, text and a child: the properties in the order given.
    const auto sheet = [](std::initializer_list<std::pair<const char *, QVariant>> properties) {
        // A TSheet node by hand: class, empty name, property count, each property as name, type
        // byte and value, then zero children.
        BinaryBuilder b;
        b.string("TSheet");
        b.string("");
        b.u32(static_cast<uint32_t>(properties.size()));
        for (const auto &[name, value] : properties) {
            b.string(name);
            // A QString goes as type byte 4 with a length-prefixed UTF-8 value, anything else as
            // type byte 1 with its integer in eight little-endian bytes.
            if (value.typeId() == QMetaType::QString) {
                b.out.append('\x04');
                b.string(value.toString().toUtf8().constData());
            } else {
                b.out.append('\x01');
                for (int i = 0; i < 8; ++i)
                    b.out.append(static_cast<char>(value.toLongLong() >> (8 * i)));
            }
        }
        b.u32(0);
        return b.out;
    };
    // The same properties in other orders and spellings (text, PEN.style) are read one after
    // another, so a name resolved in an earlier read must not change how the next is matched.
    const QByteArray streams[] = {
        sheet({{"Pen.Width", 3}, {"Text", QStringLiteral("a")}, {"Big", 7}}),
        sheet({{"Big", 8}, {"Text", QStringLiteral("b")}, {"Pen.Width", 4}}),
        sheet({{"text", QStringLiteral("c")}, {"PEN.style", QStringLiteral("dashed")}}),
        sheet({{"Text", QStringLiteral("d")}, {"Big", 9}}),
        sheet({{"Pen.Width", 5}, {"Text", QStringLiteral("e")}}),
    };
    for (const QByteArray &stream : streams) {
        const std::unique_ptr<plat::Component> direct = plat::ReadObjectBinary(stream, nullptr);
        const std::unique_ptr<plat::Component> viaNodes
            = plat::NodeToObject(plat::ReadStreamBinary(stream), nullptr, plat::StreamPositionKind::Offset);
        // Equal written text shows that both paths built the same object.
        EXPECT_EQ(plat::WriteObjectText(*direct), plat::WriteObjectText(*viaNodes));
    }
    // Pen and Text.Size follow a valid use of the same root name, so an earlier resolution must
    // not let them through; a string for Big is the wrong type.
    const QByteArray faults[] = {
        sheet({{"Pen.Width", 3}, {"Pen", 1}}),
        sheet({{"Text", QStringLiteral("x")}, {"Text.Size", 3}}),
        sheet({{"Pen.Colour", 3}}),
        sheet({{"Big", QStringLiteral("many")}}),
    };
    for (const QByteArray &stream : faults) {
        std::string viaNodes = "no error";
        try {
            plat::NodeToObject(plat::ReadStreamBinary(stream), nullptr, plat::StreamPositionKind::Offset);
        } catch (const plat::StreamError &e) {
            viaNodes = e.Message().toStdString();
        }
        EXPECT_NE(viaNodes, "no error");
        // The direct reader must raise the identical message, position included.
        EXPECT_EQ(readError(stream, true), viaNodes);
    }
}

// Whatever refuses a value, the reader's own checks or the property's setter, the caller gets a
// stream error with the property and its place; a value that reads must also write.
TEST_F(Streaming, RefusedValuesAreStreamErrorsWithTheirPlace)
{
    Sheet nan;
    nan.scale = 2.5;
    QByteArray nanBytes = plat::WriteObjectBinary(nan);
    const double two = 2.5, notANumber = std::nan("");
    // Finds the eight bytes of 2.5 in the binary form and swaps in a NaN's bytes, a value the
    // writer itself would refuse to write.
    const qsizetype at = nanBytes.indexOf(QByteArray(reinterpret_cast<const char *>(&two), sizeof two));
    ASSERT_GT(at, 0);
    nanBytes.replace(at, 8, QByteArray(reinterpret_cast<const char *>(&notANumber), sizeof notANumber));
    // Four bytes back from "Scale" is its length prefix, the start of the property, where the
    // error is reported.
    const int scaleAt = static_cast<int>(nanBytes.indexOf("Scale") - 4);

    // Ratio is a float, so 1e39 is out of its range though a double holds it. 1e999 fails as a
    // number before any property sees it. The setter's domain_error message is carried into the
    // stream error together with its line.
    struct Case { QByteArray input; QString message; } cases[] = {
        {"object A: TSheet\n  Ratio = 1e39\nend\n", "Line 2: property \"Ratio\" of TSheet: 1e+39 is out of range"},
        {"object A: TSheet\n\n  Scale = -1.0\nend\n", "Line 3: property \"Scale\" of TSheet: a scale cannot be negative"},
        {"object A: TSheet\n  Columns = <item Width = 1e999 end>\nend\n", "Line 2: the number 1e999 is out of range"},
        {nanBytes, QStringLiteral("Offset %1: property \"Scale\" of TSheet: nan is not a finite number").arg(scaleAt)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(readError(c.input, true), c.message.toStdString());
}

} // namespace
