// Fonts, substitutes, the symbol font, the screen values and the canvas measures.
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/FontClass.h"
#include "platform/graphics/Screen.h"
#include "platform/streaming/ClassRegistry.h"
#include "platform/streaming/ObjectStream.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace {

class Graphics : public ::testing::Test {
protected:
    // Fixes the screen at 96 pixels per inch so every point-to-pixel conversion below is
    // predictable: 10 pt becomes 10 × 96 / 72 = 13.33, rounded to 13 pixels.
    void SetUp() override { plat::SetScreenPixelsPerInch(96); }
    // Puts the value back to 0 after each test, so a test that changes it, such as the 120 and 144
    // cases below, leaves nothing behind for the next one.
    void TearDown() override { plat::SetScreenPixelsPerInch(0); }
};

TEST_F(Graphics, FacesOfTheOriginalPlatformAreMeasuredWithTheirTwins)
{
    const std::pair<const char *, const char *> faces[] = {
        {"MS Sans Serif", "Liberation Sans"}, {"Tahoma", "Liberation Sans"}, {"Arial", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"}, {"Courier New", "Liberation Mono"},
    };
    const QString sample = QStringLiteral("Translated strings 0123");
    for (const auto &[face, twin] : faces) {
        plat::Font font;
        font.SetName(QString::fromLatin1(face));
        const QFont resolved = font.ToQFont(96);
        // The face name stays as given, but the face Qt actually resolves must be the listed twin.
        EXPECT_EQ(QFontInfo(resolved).family(), QString::fromLatin1(twin)) << face;
        QFont reference{QString::fromLatin1(twin)};
        // 13 pixels is the default 10 pt at 96 per inch, the size the canvas uses when only the
        // name is set.
        reference.setPixelSize(13);
        // A new canvas for each face, so a width measured for one face cannot be reused for the
        // next.
        auto canvas = plat::Canvas::CreateScreenCanvas();
        canvas->SetFont(font);
        EXPECT_EQ(canvas->TextWidth(sample), QFontMetrics(reference).horizontalAdvance(sample)) << face;
    }
}

TEST_F(Graphics, ASubstituteRegisteredAfterAFontWasUsedIsMeasuredWith)
{
    plat::Font font;
    font.SetName(QStringLiteral("Late Substituted Face"));
    const QString sample = QStringLiteral("iiii MMMM");
    auto canvas = plat::Canvas::CreateScreenCanvas();
    canvas->SetFont(font);
    // Measured with whatever fallback Qt picks for an unknown face, before any substitute exists.
    const int before = canvas->TextWidth(sample);
    // Registered in lower case while the font uses mixed case, so substitutes are expected to
    // match names without regard to case.
    plat::RegisterFontSubstitute(QStringLiteral("late substituted face"), QStringLiteral("Liberation Mono"));
    // Setting the same font again must pick up the new substitute, so nothing resolved earlier may
    // stick to the font or the canvas.
    canvas->SetFont(font);
    QFont mono{QStringLiteral("Liberation Mono")};
    mono.setPixelSize(13);
    EXPECT_EQ(canvas->TextWidth(sample), QFontMetrics(mono).horizontalAdvance(sample));
    // The sample mixes narrow and wide letters, so a monospace width cannot equal the proportional
    // fallback's width by chance.
    EXPECT_NE(canvas->TextWidth(sample), before);
}

// Translations in the scripts of the languages users commonly add show as letters, not as
// missing-glyph boxes: some installed face draws every character, whichever face the text names.
TEST_F(Graphics, TheScriptsOfCommonlyAddedLanguagesHaveAFace)
{
    const std::pair<const char *, QString> samples[] = {
        {"Arabic", QStringLiteral("مرحبا بالعالم")},     {"Hebrew", QStringLiteral("שלום עולם")},
        {"Greek", QStringLiteral("Γειά σου κόσμε")},      {"Russian", QStringLiteral("Привет, мир")},
        {"Thai", QStringLiteral("สวัสดีชาวโลก")},         {"Hindi", QStringLiteral("नमस्ते दुनिया")},
        {"Bengali", QStringLiteral("ওহে বিশ্ব")},          {"Tamil", QStringLiteral("வணக்கம் உலகம்")},
        {"Vietnamese", QStringLiteral("Xin chào thế giới")}, {"Chinese", QStringLiteral("你好，世界")},
        {"Japanese", QStringLiteral("こんにちは世界")},      {"Korean", QStringLiteral("안녕하세요 세계")},
    };
    plat::Font font;
    font.SetName(QStringLiteral("Arial"));
    font.SetSize(10);
    for (const auto &[language, sample] : samples) {
        SCOPED_TRACE(language);
        // QTextLayout applies Qt's per-script font fallback, which is what the Arial-named text
        // will get when drawn.
        QTextLayout layout(sample, font.ToQFont(96));
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        int glyphs = 0, boxes = 0;
        for (const QGlyphRun &run : layout.glyphRuns()) {
            const QList<quint32> indexes = run.glyphIndexes();
            glyphs += static_cast<int>(indexes.size());
            // Glyph index 0 is a font's missing-glyph box, so any zero counts as a character with
            // no face.
            boxes += static_cast<int>(indexes.count(0));
        }
        // Stops an empty layout from passing the box check trivially.
        EXPECT_GT(glyphs, 0);
        EXPECT_EQ(boxes, 0);
    }
}

TEST_F(Graphics, PointSizeAndPixelHeightFollowThePixelsPerInch)
{
    plat::Font font;
    EXPECT_EQ(font.Size(), 10);
    // A negative height is the pixel height of the characters, −round(10 × 96 / 72) = −13.
    EXPECT_EQ(font.Height(), -13);
    // 10 × 600 / 72 = 83.3, so the pixel size is 83.
    EXPECT_EQ(font.ToQFont(600).pixelSize(), 83); // 10 pt on a 600 per inch printer
    plat::SetScreenPixelsPerInch(120);
    plat::Font large;
    // 10 × 120 / 72 = 16.67 becomes 17, so the conversion rounds to the nearest pixel rather than
    // truncating.
    EXPECT_EQ(large.Height(), -17);
    EXPECT_EQ(large.Size(), 10);
}

TEST_F(Graphics, APositiveHeightIsTheWholeCell)
{
    plat::Font font;
    // A positive height counts the whole cell, leading included, so a line of text may be no
    // taller than 21 pixels; the lower bound of 19 allows for rounding.
    font.SetHeight(21);
    auto canvas = plat::Canvas::CreateScreenCanvas();
    canvas->SetFont(font);
    EXPECT_LE(canvas->TextHeight(QStringLiteral("W")), 21);
    EXPECT_GE(canvas->TextHeight(QStringLiteral("W")), 19);
}

TEST_F(Graphics, TheSymbolFontDrawsItsCheckBoxCharactersWithUnicodeGlyphs)
{
    plat::Font font;
    font.SetName(QStringLiteral("Wingdings"));
    font.SetCharset(plat::Font::SymbolCharset);
    const std::pair<char16_t, char32_t> codes[] = {
        {168, U'\u2610'}, {251, U'\u2717'}, {252, U'\u2713'}, {253, U'\u2612'}, {254, U'\u2611'}, {0xF0FE, U'\u2611'}};
    const QFontMetrics metrics(font.ToQFont(96));
    for (const auto &[code, glyph] : codes) {
        const QString mapped = font.MapText(QString(QChar(code)));
        EXPECT_EQ(mapped, QString::fromUcs4(&glyph, 1)) << int(code);
        // The mapped character must also exist in the resolved face, otherwise it would still draw
        // as a box.
        EXPECT_TRUE(metrics.inFontUcs4(glyph)) << int(code);
    }
    // Codes outside the table pass through unchanged.
    EXPECT_EQ(font.MapText(QStringLiteral(" ")), QStringLiteral(" "));
    plat::Font plain;
    // Without the symbol charset no mapping happens, even for a code the table holds.
    EXPECT_EQ(plain.MapText(QString(QChar(254))), QString(QChar(254)));
}

TEST_F(Graphics, TabsMoveToTheirStops)
{
    auto canvas = plat::Canvas::CreateScreenCanvas();
    const int b = canvas->TextWidth(QStringLiteral("b"));
    const int a = canvas->TextWidth(QStringLiteral("a"));
    const int32_t stops[] = {50, 120};
    // "a" ends before 50, so the tab jumps to 50 and "b" follows: 50 + b.
    EXPECT_EQ(canvas->TabbedTextWidth(QStringLiteral("a\tb"), 2, stops), 50 + b);
    // The second tab moves on to the next stop, 120.
    EXPECT_EQ(canvas->TabbedTextWidth(QStringLiteral("a\t\tb"), 2, stops), 120 + b);
    const int32_t every[] = {30};
    // A single stop repeats every 30 pixels: the first tab goes to 30, the second to 60.
    EXPECT_EQ(canvas->TabbedTextWidth(QStringLiteral("a\t\tb"), 1, every), 60 + b);
    // With no stops and a null array, the width is the plain sum of the letters.
    EXPECT_EQ(canvas->TabbedTextWidth(QStringLiteral("ab"), 0, nullptr), a + b);
}

// A canvas remembers the widths it measured: measuring the same texts again, with the fonts switched
// text by text as a page switches them, gives each font's own width, never another font's.
TEST_F(Graphics, RepeatedTextsMeasureInTheFontSetNow)
{
    auto fontOf = [](const char *name, int height, int charset) {
        plat::Font font;
        font.SetName(QString::fromLatin1(name));
        font.SetHeight(height);
        font.SetCharset(charset);
        return font;
    };
    // The fonts differ in size, face and charset; only the symbol-charset font maps code 252, so
    // the same text yields different characters.
    const plat::Font fonts[] = {fontOf("Arial", -13, 0), fontOf("Arial", -31, 0), fontOf("Courier New", -13, 0),
                                fontOf("Wingdings", 16, plat::Font::SymbolCharset)};
    const QString texts[] = {QStringLiteral("Wide WWW text"), QString(QChar(252)), QStringLiteral("i")};
    auto canvas = plat::Canvas::CreateScreenCanvas();
    // The second round repeats every text and font pair, so it reads whatever the canvas
    // remembered in the first round.
    for (int round = 0; round < 2; ++round)
        for (const QString &text : texts)
            for (const plat::Font &font : fonts) {
                canvas->SetFont(font);
                // A fresh canvas has measured nothing yet, so its width is the reference for this
                // font.
                auto fresh = plat::Canvas::CreateScreenCanvas();
                fresh->SetFont(font);
                EXPECT_EQ(canvas->TextWidth(text), fresh->TextWidth(text))
                    << "round " << round << ", " << text.toStdString() << " in " << font.Name().toStdString() << " "
                    << font.Height();
            }
}

// The right-most column that holds a dark pixel.
int rightmostInk(const QImage &image)
{
    // Scans columns from the right edge; the first column with a pixel darker than mid-gray wins,
    // and a blank image gives −1.
    for (int x = image.width() - 1; x >= 0; --x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 128)
                return x;
    return -1;
}

TEST_F(Graphics, JustificationWidensTheBlanksOfTheTextDrawn)
{
    plat::Bitmap plain(300, 30), justified(300, 30);
    plain.GetCanvas().TextOut(0, 0, QStringLiteral("I I I"));
    plat::Canvas &canvas = justified.GetCanvas();
    // Spreads 41 extra pixels over the two blanks of "I I I".
    canvas.SetTextJustification(41, 2);
    // The measured width must grow by exactly the extra, not by an approximation.
    EXPECT_EQ(canvas.TextWidth(QStringLiteral("I I I")), plain.GetCanvas().TextWidth(QStringLiteral("I I I")) + 41);
    canvas.TextOut(0, 0, QStringLiteral("I I I"));
    // Drawn piece by piece at whole pixels, the run may land a pixel off the one drawn at once.
    EXPECT_NEAR(rightmostInk(justified.Image()) - rightmostInk(plain.Image()), 41, 1);
    // Zero extra over zero breaks turns justification off, restoring the plain width.
    canvas.SetTextJustification(0, 0);
    EXPECT_EQ(canvas.TextWidth(QStringLiteral("I I I")), plain.GetCanvas().TextWidth(QStringLiteral("I I I")));
}

TEST_F(Graphics, TheScreenValuesAreInjectable)
{
    plat::SetScreenPixelsPerInch(144);
    plat::SetScreenSize(QSize(1920, 1080));
    EXPECT_EQ(plat::ScreenPixelsPerInch(), 144);
    EXPECT_EQ(plat::ScreenSize(), QSize(1920, 1080));
    // A new screen canvas takes its resolution from the injected value.
    EXPECT_EQ(plat::Canvas::CreateScreenCanvas()->PixelsPerInchX(), 144);
    plat::SetScreenSize(QSize());
    // An empty size clears the injection, and the reported size falls back to a non-empty one.
    EXPECT_FALSE(plat::ScreenSize().isEmpty());
}

TEST_F(Graphics, ShapesUseThePenAndTheBrush)
{
    plat::Bitmap bitmap(20, 20);
    plat::Canvas &canvas = bitmap.GetCanvas();
    // Colors keep red in the lowest byte, so 0xFF0000 is pure blue.
    canvas.GetBrush().color = 0x0000FF; // red in the lowest byte
    canvas.GetPen().color = 0xFF0000;   // blue
    // The rectangle is filled with the brush and outlined with the pen.
    canvas.Rectangle(QRect(0, 0, 10, 10));
    canvas.MoveTo(0, 15);
    canvas.LineTo(19, 15);
    EXPECT_EQ(bitmap.Image().pixelColor(5, 5), QColor(255, 0, 0));
    EXPECT_EQ(bitmap.Image().pixelColor(0, 0), QColor(0, 0, 255));
    // QRect(0, 0, 10, 10) spans columns 0 to 9, so column 10 stays the white background.
    EXPECT_EQ(bitmap.Image().pixelColor(10, 5), QColor(255, 255, 255)); // right edge excluded
    // The line runs along row 15 in the pen color.
    EXPECT_EQ(bitmap.Image().pixelColor(8, 15), QColor(0, 0, 255));
}

// An object with a font, stored as nested properties.
class Caption : public plat::Component {
public:
    using plat::Component::Component;
    plat::Font font;
};

TEST_F(Graphics, AFontIsStoredAsNestedPropertiesAndReadBack)
{
    // The font class has to be registered before a class nesting a font can be streamed.
    plat::RegisterFontClass();
    plat::ClassBuilder<Caption>(QStringLiteral("TTestCaption"))
        .Nested<plat::Font>(QStringLiteral("Font"), [](Caption &c) { return &c.font; })
        .Register();
    Caption caption;
    caption.font.SetName(QStringLiteral("Times New Roman"));
    caption.font.SetSize(12);
    caption.font.SetStyle(plat::Font::fsBold | plat::Font::fsUnderline);
    const QByteArray text = plat::WriteObjectText(caption);
    // Size 12 is written as Height −round(12 × 96 / 72) = −16, and the style set is written with
    // its flag names.
    EXPECT_EQ(text, QByteArray("object : TTestCaption\n  Font.Height = -16\n  Font.Name = 'Times New Roman'\n"
                               "  Font.Style = [fsBold, fsUnderline]\n"
                               "end\n"));
    std::unique_ptr<plat::Component> copy = plat::ReadObjectText(text, nullptr);
    // Reading the text back must produce a font equal in every compared property.
    EXPECT_TRUE(static_cast<Caption *>(copy.get())->font == caption.font);
    // Size is accepted on input and sets the height.
    copy = plat::ReadObjectText("object : TTestCaption\n  Font.Size = 9\nend\n", nullptr);
    // Size 9 at 96 per inch gives 9 × 96 / 72 = 12, stored as height −12.
    EXPECT_EQ(static_cast<Caption *>(copy.get())->font.Height(), -12);
}

} // namespace
