// Plain texts measured without shaping must come out exactly as Qt's shaped width, in whole
// pixels, or not at all.
#include "platform/graphics/PlainTextWidths.h"
#include "support/textFaces.h"

#include <QFontMetrics>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

using fvtest::Face;
using fvtest::fontOf;

// The report's faces and one whose layout tables ligate and position marks, at the screen's and a
// printer's sizes and a large one where every kerning figure shows.
const auto &kFaces = fvtest::kTextFaces;
const int kPixels[] = {8, 13, 83, 400};

std::string describe(const Face &face, int pixels, const QString &text)
{
    return std::string(face.Family) + (face.Bold ? " bold" : "") + (face.Italic ? " italic" : "") + " "
        + std::to_string(pixels) + "px \"" + text.toStdString() + "\"";
}

TEST(PlainTextWidths, GivesQtsShapedWidthOrNothing)
{
    const char16_t *texts[] = {
        u"Customer name for row number 00000000042",
        u"AVATAR WAVE Yo To Ty P. L' T, \"A\" 'A' F. r. y, v.", // kerning pairs, with blanks and signs
        u"  leading and trailing blanks  ",
        u"Crème brûlée, Ærøskøbing, Œuvre, Łódź, ŞĞİ ǅ ș",    // accents, Latin extended
        u"office fifty fluffy ffi ffl",                        // ligatures where the face has them
        u"12,345.67 - 8/9 (10%) [#] {@} <=> ± × ÷ ¿¡ «» °",   // common to all scripts only
        u"A1 1A .A A. -A",                                       // common signs next to Latin letters
        u"no\u00A0break A\u00A0V",                               // no-break blanks
        u"soft\u00ADhyphen",
        u"",
        u"✓", u"☐", u"☒", u"€", u"∑", // symbols alone
        u" ", u"   ",                    // blanks alone
    };
    for (const Face &face : kFaces)
        for (const int pixels : kPixels) {
            const QFont font = fontOf(face, pixels);
            plat::PlainTextWidths widths(font);
            const QFontMetrics metrics(font);
            for (const char16_t *text : texts) {
                const QString s = QString::fromUtf16(text);
                if (const std::optional<int> fast = widths.Width(s)) {
                    EXPECT_EQ(*fast, metrics.horizontalAdvance(s)) << describe(face, pixels, s);
                }
            }
            // The plain text of a list row in the report's faces never needs shaping. (A face that
            // positions marks on its letters leaves its letters to Qt.)
            if (QString::fromLatin1(face.Family).startsWith(QLatin1String("Liberation"))) {
                EXPECT_TRUE(widths.Width(QString::fromUtf16(texts[0])).has_value()) << describe(face, pixels, {});
            }
        }
}

TEST(PlainTextWidths, RandomTextsOfTheBlockMatchQt)
{
    // Every pair of the block a face kerns shows up somewhere in enough random texts.
    QRandomGenerator random(28);
    QString alphabet;
    for (char16_t c = 0x20; c < 0x7F; ++c)
        alphabet += QChar(c);
    alphabet += QStringLiteral("àáâãäåæçèéêëìíîïñòóôõöøùúûüýÿÀÁÂÃÄÅÆÇÈÉÊËÑÖØÜŒœŠšŽžƒ«»¡¿£€");
    for (const Face &face : kFaces)
        for (const int pixels : {13, 83}) {
            const QFont font = fontOf(face, pixels);
            plat::PlainTextWidths widths(font);
            const QFontMetrics metrics(font);
            int measured = 0;
            for (int n = 0; n < 400; ++n) {
                QString text;
                const int length = 1 + random.bounded(40);
                for (int i = 0; i < length; ++i)
                    text += alphabet[random.bounded(static_cast<int>(alphabet.size()))];
                if (const std::optional<int> fast = widths.Width(text)) {
                    ++measured;
                    ASSERT_EQ(*fast, metrics.horizontalAdvance(text)) << describe(face, pixels, text);
                }
            }
            EXPECT_GT(measured, 0) << describe(face, pixels, {});
        }
}

TEST(PlainTextWidths, MeasuresTheCheckBoxSymbolsAlone)
{
    // The check box's face draws its marks from its own glyphs: alone, each is its advance. (An
    // unchecked box is a blank, which this face ligates with marks: Qt's width of it is kept.)
    const QFont font = fontOf({"DejaVu Sans", false, false}, 16);
    plat::PlainTextWidths widths(font);
    const QFontMetrics metrics(font);
    for (const char16_t *text : {u"✓", u"✗", u"☐", u"☑", u"☒", u" "}) {
        const std::optional<int> fast = widths.Width(QString::fromUtf16(text));
        ASSERT_TRUE(fast.has_value()) << QString::fromUtf16(text).toStdString();
        EXPECT_EQ(*fast, metrics.horizontalAdvance(QString::fromUtf16(text))) << QString::fromUtf16(text).toStdString();
    }
    // Next to other characters a symbol may pair or be shaped with them; letters of other
    // scripts take their script's forms.
    for (const char16_t *text : {u"a✓", u"✓✓", u"α", u"ж", u"\u0627"})
        EXPECT_FALSE(widths.Width(QString::fromUtf16(text)).has_value()) << QString::fromUtf16(text).toStdString();
}

TEST(PlainTextWidths, LeavesTextsThatNeedShapingToQt)
{
    const char16_t *texts[] = {
        u"line\nbreak", u"tab\there", u"e\u0301", u"Ελληνικά", u"Русский", u"日本語", u"🎉", u"\u0001",
        u"arabic \u0627\u0644", u"a\u200Db", u"✓", // a symbol the face lacks comes from another face
    };
    const QFont font = fontOf(kFaces[0], 13);
    plat::PlainTextWidths widths(font);
    for (const char16_t *text : texts)
        EXPECT_FALSE(widths.Width(QString::fromUtf16(text)).has_value()) << QString::fromUtf16(text).toStdString();
    EXPECT_FALSE(widths.Width(QString(plat::PlainTextWidths::kLongest + 1, QLatin1Char('x'))).has_value());
}

} // namespace
