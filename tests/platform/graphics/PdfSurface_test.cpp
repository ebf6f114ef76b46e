// The PDF surface writes text in the very font files Qt measures with, at Qt's widths.
#include "platform/graphics/Canvas.h"
#include "platform/graphics/PdfSurface.h"
#include "platform/graphics/Screen.h"

#include <QFontMetrics>
#include <QProcess>
#include <QRawFont>
#include <QRegularExpression>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <iostream>
#include <string>

namespace {

// The PostScript name (name record 6) of the font file Qt draws the font with.
QString postScriptNameOf(const QFont &font)
{
    const QByteArray table = QRawFont::fromFont(font).fontTable("name");
    auto u16 = [&](qsizetype at) { return at + 2 <= table.size() ? qFromBigEndian<quint16>(table.constData() + at) : 0; };
    const int count = u16(2);
    const int strings = u16(4);
    for (int i = 0; i < count; ++i) {
        const qsizetype record = 6 + i * 12;
        if (u16(record + 6) != 6)
            continue;
        const QByteArray bytes = table.mid(strings + u16(record + 10), u16(record + 8));
        if (u16(record) != 3)
            return QString::fromLatin1(bytes);
        // Windows records are UTF-16, big-endian.
        QString name;
        for (qsizetype k = 0; k + 1 < bytes.size(); k += 2)
            name += QChar(qFromBigEndian<quint16>(bytes.constData() + k));
        return name;
    }
    return QString();
}

} // namespace

TEST(PdfSurface, TextIsWrittenInTheFilesQtMeasuresWithAtQtsWidths)
{
    plat::SetScreenPixelsPerInch(96);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("faces.pdf"));
    struct Face {
        const char *name;
        int style;
    };
    const Face faces[] = {{"Arial", 0},
                          {"Arial", plat::Font::fsBold},
                          {"Times New Roman", plat::Font::fsItalic},
                          {"Courier New", 0},
                          {"DejaVu Sans", plat::Font::fsBold | plat::Font::fsItalic}};
    const QString sample = QStringLiteral("Translated strings: AVAST Wave 0123");
    constexpr int PixelsPerInch = 1200;
    QSet<QString> expected;
    {
        plat::PdfSurface pdf(file, PixelsPerInch);
        ASSERT_TRUE(pdf.NewPage(QSizeF(595, 842)));
        plat::Canvas canvas(&pdf, PixelsPerInch, PixelsPerInch);
        int y = 1000;
        for (const Face &face : faces) {
            SCOPED_TRACE(face.name);
            plat::Font font;
            font.SetName(QString::fromLatin1(face.name));
            font.SetStyle(face.style);
            font.SetSize(11);
            canvas.SetFont(font);
            canvas.TextOut(1000, y, sample);
            y += 400;
            const QFont qfont = font.ToQFont(PixelsPerInch);
            expected.insert(postScriptNameOf(qfont));
            // Glyphs are placed at Qt's advances; kerning may move them by a hair.
            const int qtWidth = QFontMetrics(qfont).horizontalAdvance(sample);
            EXPECT_NEAR(canvas.TextWidth(sample), qtWidth, qtWidth / 100.0);
        }
    }
    ASSERT_FALSE(expected.contains(QString()));

    QProcess pdffonts;
    pdffonts.start(QStringLiteral("pdffonts"), {file});
    ASSERT_TRUE(pdffonts.waitForFinished(30000));
    const QStringList lines = QString::fromUtf8(pdffonts.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QSet<QString> embedded;
    for (const QString &line : lines.mid(2)) {
        // A subset's name carries a six-letter tag: ABCDEF+LiberationSans-Bold.
        const QString name = line.section(QLatin1Char(' '), 0, 0);
        EXPECT_EQ(name.indexOf(QLatin1Char('+')), 6) << line.toStdString();
        embedded.insert(name.mid(7));
    }
    auto listed = [](const QSet<QString> &names) {
        QStringList sorted = names.values();
        sorted.sort();
        return sorted.join(QStringLiteral(", ")).toStdString();
    };
    EXPECT_EQ(listed(embedded), listed(expected));
    plat::SetScreenPixelsPerInch(0);
}

// Faces of either outline format (TrueType glyphs, OpenType CFF) are embedded and draw their text:
// it reads back out of the file and leaves ink where it was written. A face this machine lacks is
// left out.
TEST(PdfSurface, FacesOfEachOutlineFormatAreEmbedded)
{
    plat::SetScreenPixelsPerInch(96);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char *family;
        const char *format; // as fontconfig names it
    };
    const Case cases[] = {{"Liberation Serif", "TrueType"}, {"C059", "CFF"}, {"Nimbus Sans", "CFF"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.family);
        QProcess match;
        match.start(QStringLiteral("fc-match"), {QStringLiteral("-f"), QStringLiteral("%{family[0]}|%{fontformat}"),
                                                 QString::fromLatin1(c.family)});
        ASSERT_TRUE(match.waitForFinished(30000));
        if (QString::fromUtf8(match.readAllStandardOutput()) != QStringLiteral("%1|%2").arg(QLatin1String(c.family), QLatin1String(c.format)))
            continue;
        const QString file = dir.filePath(QStringLiteral("%1.pdf").arg(QLatin1String(c.family)));
        constexpr int PixelsPerInch = 1200;
        {
            plat::PdfSurface pdf(file, PixelsPerInch);
            ASSERT_TRUE(pdf.NewPage(QSizeF(595, 842)));
            plat::Canvas canvas(&pdf, PixelsPerInch, PixelsPerInch);
            plat::Font font;
            font.SetName(QString::fromLatin1(c.family));
            font.SetSize(24);
            canvas.SetFont(font);
            canvas.TextOut(1200, 1200, QStringLiteral("Kerning AVAST Wave"));
            ASSERT_TRUE(pdf.Finish()) << pdf.ErrorString().toStdString();
        }
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
        ASSERT_TRUE(text.waitForFinished(30000));
        EXPECT_EQ(QString::fromUtf8(text.readAllStandardOutput()).trimmed(), QStringLiteral("Kerning AVAST Wave"));
        QProcess fonts;
        fonts.start(QStringLiteral("pdffonts"), {file});
        ASSERT_TRUE(fonts.waitForFinished(30000));
        const QStringList lines = QString::fromUtf8(fonts.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 3) << lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(lines[2].contains(QRegularExpression(QStringLiteral("\\byes\\s+yes\\s+yes\\b")))) << lines[2].toStdString();
        QProcess raster;
        const QString prefix = file + QStringLiteral(".raster");
        raster.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-gray"),
                                                  QStringLiteral("-singlefile"), file, prefix});
        ASSERT_TRUE(raster.waitForFinished(30000));
        // A font program poppler cannot read is replaced by another face, with a word on stderr.
        EXPECT_EQ(QString::fromUtf8(raster.readAllStandardError()), QString());
        const QImage image = QImage(prefix + QStringLiteral(".pgm")).convertToFormat(QImage::Format_Grayscale8);
        ASSERT_FALSE(image.isNull());
        int inked = 0;
        // The text's first line of cells: from one inch down, 24 points high.
        for (int y = 72; y < 72 + 30; ++y)
            for (int x = 72; x < 400; ++x)
                inked += qGray(image.pixel(x, y)) < 128;
        EXPECT_GT(inked, 300);
    }
    plat::SetScreenPixelsPerInch(0);
}

namespace {

// Where a page or bitmap is inked (darker than mid grey): the box around the ink, and per column
// of that box how many of its pixels are inked.
struct Ink {
    QRect Box;
    std::vector<int> Columns;
};

Ink inkOf(const QImage &image)
{
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    Ink ink;
    for (int y = 0; y < gray.height(); ++y)
        for (int x = 0; x < gray.width(); ++x)
            if (gray.constScanLine(y)[x] < 128)
                ink.Box |= QRect(x, y, 1, 1);
    ink.Columns.assign(static_cast<size_t>(std::max(0, ink.Box.width())), 0);
    for (int y = ink.Box.top(); y <= ink.Box.bottom(); ++y)
        for (int x = ink.Box.left(); x <= ink.Box.right(); ++x)
            ink.Columns[static_cast<size_t>(x - ink.Box.left())] += gray.constScanLine(y)[x] < 128;
    return ink;
}

// How far two inkings differ, from 0 (the same columns of ink) to 1 (nothing in common), their
// boxes laid over each other at their left edges. Columns are taken five at a time, so that
// two rasterisers' thin strokes a pixel apart still count as the same.
double inkDifference(const Ink &a, const Ink &b)
{
    const int width = static_cast<int>(std::max(a.Columns.size(), b.Columns.size()));
    auto around = [](const Ink &ink, int x) {
        int sum = 0;
        for (int k = std::max(0, x - 2); k <= x + 2 && k < static_cast<int>(ink.Columns.size()); ++k)
            sum += ink.Columns[static_cast<size_t>(k)];
        return sum;
    };
    double apart = 0, total = 0;
    for (int x = 0; x < width; ++x) {
        apart += std::abs(around(a, x) - around(b, x));
        total += around(a, x) + around(b, x);
    }
    return total > 0 ? apart / total : 1;
}

// Whether some installed face has the character.
bool anyFaceHas(char32_t c)
{
    QProcess list;
    list.start(QStringLiteral("fc-list"), {QStringLiteral(":charset=%1").arg(static_cast<uint>(c), 0, 16)});
    list.waitForFinished(30000);
    return !list.readAllStandardOutput().trimmed().isEmpty();
}

} // namespace

// Text that joins, runs right to left or falls back to other faces prints as the screen draws it:
// the page, rasterised, carries the ink of the same text drawn on a bitmap (letters joined, words
// in display order, pieces in other faces in place), and reads back as the text that was drawn.
// A character no face has prints as the missing-glyph box, as on the screen, and reads back as
// itself.
TEST(PdfSurface, ShapedTextPrintsAsTheScreenDrawsIt)
{
    plat::SetScreenPixelsPerInch(96);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Two different characters no face has: each must read back as itself, not both as the first.
    QString missing;
    for (const std::u32string pair : {U"\uD55C\uAD6D", U"\U000F0041\U000F0042"})
        if (missing.isEmpty() && !anyFaceHas(pair[0]) && !anyFaceHas(pair[1]))
            missing = QString::fromStdU32String(pair);
    struct Case {
        const char *name;
        QString text;
        bool readsBack; // mixed directions read back in the reader's own order
    };
    const Case cases[] = {
        {"Arabic, in a face the text's face falls back to", QStringLiteral("مرحبا بالعالم"), true},
        {"Hebrew, in the text's own face", QStringLiteral("שלום עולם"), true},
        {"Hebrew with points", QStringLiteral("שָׁלוֹם"), false},
        {"mixed directions and numbers", QStringLiteral("Total: مرحبا بالعالم 42 and שלום"), false},
        {"a paragraph that starts right to left", QStringLiteral("مرحبا بالعالم and שלום 42"), false},
        {"Thai", QStringLiteral("สวัสดีชาวโลก"), true},
        {"Devanagari", QStringLiteral("नमस्ते दुनिया"), true},
        {"characters no face has", QStringLiteral("Box %1 end").arg(missing), true},
    };
    constexpr int PixelsPerInch = 150;
    constexpr int Left = 60, Top = 60;
    const int strip = 200;
    int failed = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.text == QStringLiteral("Box  end"))
            continue; // every candidate character has a face on this machine
        plat::Font font;
        font.SetName(QStringLiteral("Arial"));
        font.SetSize(24);

        QImage screen(1240, strip, QImage::Format_RGB32);
        screen.fill(Qt::white);
        const int dotsPerMeter = qRound(PixelsPerInch / 0.0254);
        screen.setDotsPerMeterX(dotsPerMeter);
        screen.setDotsPerMeterY(dotsPerMeter);
        {
            plat::Canvas canvas(&screen, PixelsPerInch, PixelsPerInch);
            canvas.SetFont(font);
            canvas.TextOut(Left, Top, c.text);
        }

        const QString file = dir.filePath(QStringLiteral("shaped%1.pdf").arg(&c - cases));
        {
            plat::PdfSurface pdf(file, PixelsPerInch);
            ASSERT_TRUE(pdf.NewPage(QSizeF(595, 842)));
            plat::Canvas canvas(&pdf, PixelsPerInch, PixelsPerInch);
            canvas.SetFont(font);
            canvas.TextOut(Left, Top, c.text);
            ASSERT_TRUE(pdf.Finish()) << pdf.ErrorString().toStdString();
        }
        QProcess raster;
        const QString prefix = file + QStringLiteral(".raster");
        raster.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(PixelsPerInch), QStringLiteral("-gray"),
                                                  QStringLiteral("-H"), QString::number(strip), QStringLiteral("-singlefile"),
                                                  file, prefix});
        ASSERT_TRUE(raster.waitForFinished(30000));
        const QImage printed(prefix + QStringLiteral(".pgm"));
        ASSERT_FALSE(printed.isNull());

        const Ink onScreen = inkOf(screen), onPaper = inkOf(printed);
        ASSERT_FALSE(onScreen.Box.isEmpty());
        EXPECT_NEAR(onPaper.Box.left(), onScreen.Box.left(), 3);
        EXPECT_NEAR(onPaper.Box.width(), onScreen.Box.width(), onScreen.Box.width() / 25.0 + 2);
        EXPECT_LT(inkDifference(onScreen, onPaper), 0.15);

        QProcess text;
        text.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
        ASSERT_TRUE(text.waitForFinished(30000));
        const QString read = QString::fromUtf8(text.readAllStandardOutput()).trimmed();
        // The reader marks right-to-left text by embedding it in direction controls of its own.
        if (c.readsBack)
            EXPECT_EQ(QString(read).remove(QChar(0x202B)).remove(QChar(0x202C)), c.text);
        else
            EXPECT_FALSE(read.isEmpty());
        if (::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() > failed) {
            failed = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
            // The screen's drawing above the page's, for a look.
            QImage both(screen.width(), 2 * strip, QImage::Format_RGB32);
            QPainter painter(&both);
            painter.drawImage(0, 0, screen);
            painter.drawImage(0, strip, printed);
            painter.end();
            both.save(prefix + QStringLiteral(".png"));
            std::cerr << "screen above page: " << prefix.toStdString() << ".png\n";
            dir.setAutoRemove(false);
        }
    }
    plat::SetScreenPixelsPerInch(0);
}
