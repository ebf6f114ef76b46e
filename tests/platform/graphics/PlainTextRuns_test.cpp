// A plain text drawn as a run of glyphs must give drawText's pixels exactly, at every size the
// screen and the printer draw at; what it cannot draw so it must leave untouched for drawText.
#include "platform/graphics/PlainTextRuns.h"
#include "support/textFaces.h"

#include <QFontMetrics>
#include <QImage>
#include <QPicture>
#include <gtest/gtest.h>

namespace {

using fvtest::Face;
using fvtest::fontOf;

std::string describe(const Face &face, int pixels, int x, const QString &text)
{
    return std::string(face.Family) + (face.Bold ? " bold" : "") + (face.Italic ? " italic" : "") + " "
        + std::to_string(pixels) + "px at x " + std::to_string(x) + " \"" + text.toStdString() + "\"";
}

// A bitmap of the text's size with margins, the paper's white.
QImage paper(const QFont &font, const QString &text)
{
    const QFontMetrics metrics(font);
    QImage image(metrics.horizontalAdvance(text) + 2 * metrics.height() + 8, 3 * metrics.height(),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

TEST(PlainTextRuns, DrawsDrawTextsPixels)
{
    // The report's faces and faces whose layout tables ligate, position marks or kern otherwise.
    const auto &faces = fvtest::kTextFaces;
    // A 13-pixel report font at the viewer's zooms (25 % to 400 %), and 10 points on a 300 and a
    // 600 pixels-per-inch printer.
    const int sizes[] = {3, 8, 9, 13, 15, 26, 52, 42, 83};
    const char16_t *texts[] = {
        u"Customer name for row number 00000000042",
        u"AVATAR WAVE Yo To Ty P. L' T, \"A\" 'A' F. r. y, v. LT AT VA",   // kerning pairs
        u"Crème brûlée, Ærøskøbing, Œuvre, Łódź, ŞĞİ ș ÀÉÎÕÜ ñ ÿ",        // accents
        u"  12,345.67 - 8/9 (10%) [#] {@} <=> ± × ÷ ¿¡ «» ° ",             // signs only, blanks
        u"office fifty fluffy",                                             // ligatures in some faces
        u"Page 1 of 1,667",
        u"✓", u"☐", u"☒", u"€",                                            // symbols alone
        u" ", u"    ",                                                      // blanks alone
    };
    // Where texts start (left-aligned at the box, right-aligned or centred at odd places), and
    // whether a box clips them through their glyphs.
    const struct {
        int X;
        bool Clipped;
    } starts[] = {{0, false}, {3, true}, {17, false}};
    for (const Face &face : faces)
        for (const int pixels : sizes) {
            const QFont font = fontOf(face, pixels);
            plat::PlainTextRuns runs(font, std::make_shared<plat::PlainTextWidths>(font));
            int asRuns = 0;
            for (const char16_t *text : texts) {
                const QString s = QString::fromUtf16(text);
                for (const auto &start : starts) {
                    QImage expected = paper(font, s), drawn = paper(font, s);
                    const QFontMetrics metrics(font);
                    const QPoint origin(start.X + 4, metrics.ascent() + 2);
                    const QRect clip(origin.x() + metrics.height() / 3, 2 + metrics.ascent() / 2,
                                     metrics.horizontalAdvance(s) / 2, metrics.height());
                    auto prepare = [&](QPainter &painter) {
                        painter.setFont(font);
                        painter.setPen(QColor(0x20, 0x30, 0x90));
                        if (start.Clipped)
                            painter.setClipRect(clip);
                    };
                    {
                        QPainter painter(&expected);
                        prepare(painter);
                        painter.drawText(origin, s);
                    }
                    {
                        QPainter painter(&drawn);
                        prepare(painter);
                        const bool asRun = runs.Draw(painter, origin, s);
                        if (!asRun)
                            painter.drawText(origin, s);
                        asRuns += asRun ? 1 : 0;
                        // The check box's face draws its marks as runs, and its blank (an
                        // unchecked box) as nothing.
                        if ((s == QStringLiteral("✓") || s == QStringLiteral(" "))
                            && QString::fromLatin1(face.Family) == QLatin1String("DejaVu Sans")) {
                            EXPECT_TRUE(asRun) << describe(face, pixels, start.X, s);
                        }
                    }
                    ASSERT_TRUE(drawn == expected) << describe(face, pixels, start.X, s) << (start.Clipped ? " clipped" : "");
                }
            }
            // The report's faces draw their texts without the text engine.
            if (QString::fromLatin1(face.Family).startsWith(QLatin1String("Liberation"))) {
                EXPECT_GE(asRuns, 4 * static_cast<int>(std::size(starts))) << describe(face, pixels, 0, {});
            }
        }
}

TEST(PlainTextRuns, LeavesToDrawTextWhatItCannotDrawAlike)
{
    QFont font = fontOf({"Liberation Sans", false, false}, 13);
    const QString plain = QStringLiteral("AVATAR");
    QImage image(200, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    const QImage blank = image;
    auto drawsNothing = [&](plat::PlainTextRuns &runs, QPainter &painter, const QString &text) {
        return !runs.Draw(painter, QPoint(2, 20), text);
    };
    {
        plat::PlainTextRuns runs(font, std::make_shared<plat::PlainTextWidths>(font));
        QPainter painter(&image);
        for (const char16_t *text : {u"e\u0301", u"Ελληνικά", u"tab\there", u"日本語", u""})
            EXPECT_TRUE(drawsNothing(runs, painter, QString::fromUtf16(text))) << QString::fromUtf16(text).toStdString();
        painter.setLayoutDirection(Qt::RightToLeft);
        EXPECT_TRUE(drawsNothing(runs, painter, QStringLiteral("(12)")));
        painter.setLayoutDirection(Qt::LeftToRight);
        painter.rotate(90);
        EXPECT_TRUE(drawsNothing(runs, painter, plain)) << "turned";
        painter.resetTransform();
        painter.scale(2, 2);
        EXPECT_TRUE(drawsNothing(runs, painter, plain)) << "scaled";
    }
    {
        // A bitmap of another pixel ratio scales what is drawn on it.
        QImage fine(400, 80, QImage::Format_ARGB32_Premultiplied);
        fine.setDevicePixelRatio(2);
        plat::PlainTextRuns runs(font, std::make_shared<plat::PlainTextWidths>(font));
        QPainter painter(&fine);
        EXPECT_TRUE(drawsNothing(runs, painter, plain)) << "pixel ratio";
    }
    {
        // A surface that records or writes texts keeps them texts.
        plat::PlainTextRuns runs(font, std::make_shared<plat::PlainTextWidths>(font));
        QPicture picture;
        QPainter painter(&picture);
        EXPECT_TRUE(drawsNothing(runs, painter, plain)) << "picture";
    }
    for (auto decorate : {&QFont::setUnderline, &QFont::setStrikeOut, &QFont::setOverline}) {
        QFont decorated = font;
        (decorated.*decorate)(true);
        plat::PlainTextRuns runs(decorated, std::make_shared<plat::PlainTextWidths>(decorated));
        QPainter painter(&image);
        EXPECT_TRUE(drawsNothing(runs, painter, plain)) << "decorated";
    }
    {
        QFont spaced = font;
        spaced.setLetterSpacing(QFont::AbsoluteSpacing, 2);
        plat::PlainTextRuns runs(spaced, std::make_shared<plat::PlainTextWidths>(spaced));
        QPainter painter(&image);
        EXPECT_TRUE(drawsNothing(runs, painter, plain)) << "spaced";
    }
    EXPECT_EQ(image, blank);
}

} // namespace
