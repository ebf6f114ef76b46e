// The PDF surface writes text in the very font files Qt measures with, at Qt's widths.
#include "platform/graphics/Canvas.h"
#include "platform/graphics/PdfSurface.h"
#include "platform/graphics/Screen.h"

#include <QFontMetrics>
#include <QProcess>
#include <QRawFont>
#include <QSet>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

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
