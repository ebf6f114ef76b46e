// What the PDF device paints: each stroke and fill in its own colour, the file growing with what
// is drawn, texts free of control characters and of missing glyphs.
#include "report/devices/ppPDFDevice.h"

#include "platform/graphics/Screen.h"
#include "report/publish/ppDrwCmdGraphic.h"
#include "report/publish/ppDrwCmdPage.h"
#include "report/publish/ppDrwCmdText.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>

namespace {

constexpr int32_t kPaperWidth = 210000;
constexpr int32_t kPaperHeight = 297000;
constexpr int32_t kLineLeft = 20000;
constexpr int32_t kLineWidth = 100000;
constexpr int32_t kLineTop = 20000;
constexpr int32_t kLinePitch = 2000;

const plat::Color kLineColors[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x000000, 0xFF00FF, 0x008080};
constexpr plat::Color kYellow = 0x00FFFF;

std::unique_ptr<TppPage> newPage(int32_t number)
{
    auto page = std::make_unique<TppPage>();
    page->PrinterSetup().SetmmPaperWidth(kPaperWidth);
    page->PrinterSetup().SetmmPaperHeight(kPaperHeight);
    page->SetAbsolutePageNo(number);
    page->SetFinal(true);
    return page;
}

// Horizontal rules one below the other, their pen colours taken in turn from kLineColors, then a
// yellow filled rectangle with a yellow outline below them, as a footer's shape.
std::unique_ptr<TppPage> ruledPage(int count)
{
    auto page = newPage(1);
    for (int i = 0; i < count; ++i) {
        auto line = std::make_unique<TppDrawLine>();
        line->SetLeft(kLineLeft);
        line->SetTop(kLineTop + i * kLinePitch);
        line->SetWidth(kLineWidth);
        line->SetHeight(kLinePitch);
        line->SetWeight(2);
        line->Pen().color = kLineColors[static_cast<size_t>(i) % std::size(kLineColors)];
        page->AddDrawCommand(std::move(line));
    }
    auto shape = std::make_unique<TppDrawShape>();
    shape->SetLeft(kLineLeft);
    shape->SetTop(kLineTop + count * kLinePitch + 5000);
    shape->SetWidth(kLineWidth);
    shape->SetHeight(10000);
    shape->Brush().color = kYellow;
    shape->Pen().color = kYellow;
    page->AddDrawCommand(std::move(shape));
    return page;
}

void print(const QString &file, TppPage &page)
{
    TppPDFDevice device;
    device.SetFileName(file);
    device.StartJob();
    device.ReceivePage(page);
    device.EndJob();
}

TppDrawText *addText(TppPage &page, const QString &text, int32_t top, const QStringList &wrapped = {})
{
    auto command = std::make_unique<TppDrawText>();
    command->SetText(text);
    command->SetLeft(kLineLeft);
    command->SetTop(top);
    command->SetWidth(kLineWidth + 50000);
    command->SetHeight(wrapped.isEmpty() ? 6000 : 6000 * static_cast<int32_t>(wrapped.size()));
    command->SetTransparent(true);
    command->Font().SetName(QStringLiteral("Arial"));
    command->Font().SetSize(11);
    if (!wrapped.isEmpty()) {
        command->SetWordWrap(true);
        command->SetWrappedText(wrapped);
    }
    return static_cast<TppDrawText *>(page.AddDrawCommand(std::move(command)));
}

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("<%1 failed>").arg(program);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The first page in colour at the given pixels per inch.
QImage rasterOf(const QString &file, int pixelsPerInch)
{
    const QString prefix = file + QStringLiteral(".raster");
    QProcess process;
    process.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(pixelsPerInch), QStringLiteral("-png"),
                                               QStringLiteral("-singlefile"), file, prefix});
    process.waitForFinished(30000);
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

// Bytes of every compressed stream of the file once inflated: the fonts are the same whatever
// the page draws, the rest is the page's content.
qint64 inflatedStreamBytes(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray pdf = in.readAll();
    qint64 total = 0;
    qsizetype at = 0;
    while ((at = pdf.indexOf("/FlateDecode", at)) >= 0) {
        const qsizetype start = pdf.indexOf("stream", at);
        if (start < 0)
            break;
        qsizetype begin = start + 6;
        if (pdf.mid(begin, 2) == "\r\n")
            begin += 2;
        else
            ++begin;
        const qsizetype end = pdf.indexOf("endstream", begin);
        if (end < 0)
            break;
        // qUncompress wants the expected size in front and grows its buffer when it is short.
        QByteArray zipped(4, '\0');
        zipped[1] = 1;
        zipped += pdf.mid(begin, end - begin);
        const QByteArray plain = qUncompress(zipped);
        if (plain.isEmpty())
            return -1;
        total += plain.size();
        at = end;
    }
    return total;
}

class PDFPaintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::SetScreenPixelsPerInch(96);
        ASSERT_TRUE(Dir.isValid());
    }
    void TearDown() override { plat::SetScreenPixelsPerInch(0); }
    QTemporaryDir Dir;
};

} // namespace

// Every rule keeps its own pen colour: drawing one shape never strokes what was drawn before it
// again, and the yellow shape after the rules leaves them as they were.
TEST_F(PDFPaintTest, EachLineKeepsItsOwnColour)
{
    constexpr int Lines = 60;
    const QString file = Dir.filePath(QStringLiteral("rules.pdf"));
    print(file, *ruledPage(Lines));

    constexpr int PixelsPerInch = 100;
    const QImage image = rasterOf(file, PixelsPerInch);
    ASSERT_FALSE(image.isNull());
    auto pixels = [&](int32_t microns) { return static_cast<int>(microns / 25400.0 * PixelsPerInch); };
    const int left = pixels(kLineLeft) + 2, right = pixels(kLineLeft + kLineWidth) - 2;
    int wrong = 0;
    for (int i = 0; i < Lines; ++i) {
        const QColor expected = plat::ToQColor(kLineColors[static_cast<size_t>(i) % std::size(kLineColors)]);
        // A 2-point rule drawn at its band's top is 3 pixels deep here: its middle row is inked.
        const int y = pixels(kLineTop + i * kLinePitch) + 1;
        for (const int x : {left, (left + right) / 2, right}) {
            const QColor seen = image.pixelColor(x, y);
            const bool same = std::abs(seen.red() - expected.red()) < 60 && std::abs(seen.green() - expected.green()) < 60
                && std::abs(seen.blue() - expected.blue()) < 60;
            if (!same && ++wrong <= 5)
                ADD_FAILURE() << "line " << i << " at x " << x << ": " << seen.name().toStdString() << ", expected "
                              << expected.name().toStdString();
        }
    }
    EXPECT_EQ(wrong, 0);
}

// Each line adds the same few bytes to the page, however many came before it.
TEST_F(PDFPaintTest, PageContentGrowsWithTheNumberOfLines)
{
    qint64 sizes[3] = {};
    for (int k = 0; k < 3; ++k) {
        const QString file = Dir.filePath(QStringLiteral("rules%1.pdf").arg(k));
        print(file, *ruledPage(40 * (k + 1)));
        sizes[k] = inflatedStreamBytes(file);
        ASSERT_GT(sizes[k], 0);
    }
    const qint64 first = sizes[1] - sizes[0];
    const qint64 second = sizes[2] - sizes[1];
    ASSERT_GT(first, 0);
    // 40 more lines after 40 add as much as 40 more after 80 (within rounding of coordinates).
    EXPECT_NEAR(static_cast<double>(second) / first, 1.0, 0.1) << sizes[0] << " " << sizes[1] << " " << sizes[2];
}

// A line break inside a one-line text is a blank between its words, a tab a move to the next tab
// stop; control characters never become glyphs (nor boxes for glyphs the font lacks), in one-line
// and in word-wrapped texts.
TEST_F(PDFPaintTest, ControlCharactersAreNotDrawnAsGlyphs)
{
    auto page = newPage(1);
    addText(*page, QStringLiteral("loaded.\r\nThe file may be damaged."), 20000);
    addText(*page, QStringLiteral("first line\nsecond line"), 30000);
    addText(*page, QStringLiteral("bell\u0007 and escape\u001B gone"), 40000);
    addText(*page, QString(), 50000, {QStringLiteral("wrapped one\u000B"), QStringLiteral("wrapped two")});
    addText(*page, QStringLiteral("name\tvalue"), 70000);
    const QString file = Dir.filePath(QStringLiteral("controls.pdf"));
    print(file, *page);

    const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    const QStringList lines = text.split(QLatin1Char('\n'));
    auto hasLine = [&](const QString &wanted) {
        for (const QString &line : lines)
            if (line.simplified() == wanted)
                return true;
        return false;
    };
    EXPECT_TRUE(hasLine(QStringLiteral("loaded. The file may be damaged."))) << text.toStdString();
    EXPECT_TRUE(hasLine(QStringLiteral("first line second line"))) << text.toStdString();
    EXPECT_TRUE(hasLine(QStringLiteral("bell and escape gone"))) << text.toStdString();
    EXPECT_TRUE(hasLine(QStringLiteral("wrapped one"))) << text.toStdString();
    EXPECT_TRUE(hasLine(QStringLiteral("wrapped two"))) << text.toStdString();
    // A tab moves the text after it to the next tab stop.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("name {2,}value")))) << text.toStdString();
    // Only the text's own face is embedded: no face was looked for to draw a control character.
    const QString fonts = run(QStringLiteral("pdffonts"), {file});
    const QStringList faces = fonts.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    EXPECT_EQ(faces.size(), 1) << fonts.toStdString();
}

// A character the text's face lacks is drawn in a face that has it, as the screen draws it;
// the rest of the text stays in its own face.
TEST_F(PDFPaintTest, MissingGlyphsComeFromAFaceThatHasThem)
{
    const QString party = QString::fromUcs4(U"Party \U0001F389 time");
    const QString smile = QString::fromUcs4(U"Smile \U0001F600 now");
    // The faces of this machine that have each character, by PostScript name.
    QStringList needed;
    for (const char *code : {"1f389", "1f600"}) {
        const QString names = run(QStringLiteral("fc-list"), {QStringLiteral(":charset=%1").arg(QLatin1String(code)),
                                                              QStringLiteral("postscriptname")});
        QStringList list;
        for (QString name : names.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            list << name.remove(QStringLiteral(":postscriptname=")).trimmed();
        if (list.isEmpty())
            GTEST_SKIP() << "no face of this machine has U+" << code;
        needed << list.join(QLatin1Char('|'));
    }
    auto page = newPage(1);
    addText(*page, party, 20000);
    addText(*page, smile, 30000);
    const QString file = Dir.filePath(QStringLiteral("emoji.pdf"));
    print(file, *page);

    const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(party)) << text.toStdString();
    EXPECT_TRUE(text.contains(smile)) << text.toStdString();
    const QString fonts = run(QStringLiteral("pdffonts"), {file});
    EXPECT_TRUE(fonts.contains(QStringLiteral("LiberationSans"))) << fonts.toStdString();
    for (const QString &faces : needed)
        EXPECT_TRUE(fonts.contains(QRegularExpression(QStringLiteral("\\+(%1)\\s").arg(faces)))) << faces.toStdString() << "\n"
                                                                                           << fonts.toStdString();
}
