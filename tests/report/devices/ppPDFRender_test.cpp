#include "report/devices/ppPDFRender.h"

#include "platform/graphics/Screen.h"
#include "report/base/ppTypes.h"
#include "report/publish/ppDrwCmdPage.h"
#include "report/publish/ppDrwCmdText.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>

namespace {

// Runs one of poppler's tools over the file and answers its standard output.
QString poppler(const QString &tool, const QStringList &arguments)
{
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(tool, QString::fromUtf8(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput());
}

class PDFRenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::SetScreenPixelsPerInch(96);
        ASSERT_TRUE(Dir.isValid());
    }
    void TearDown() override { plat::SetScreenPixelsPerInch(0); }

    // A page of the given paper with one text per line, 6 mm apart, from the top margin.
    std::unique_ptr<TppPage> page(int32_t width, int32_t height, const QStringList &lines)
    {
        auto result = std::make_unique<TppPage>();
        result->PrinterSetup().SetmmPaperWidth(width);
        result->PrinterSetup().SetmmPaperHeight(height);
        result->PrinterSetup().SetmmMarginTop(10000);
        result->PrinterSetup().SetmmMarginLeft(10000);
        int32_t top = 10000;
        for (const QString &line : lines) {
            auto text = std::make_unique<TppDrawText>();
            text->SetText(line);
            text->SetLeft(10000);
            text->SetTop(top);
            text->SetWidth(width - 20000);
            text->SetHeight(5000);
            text->Font().SetSize(10);
            result->AddDrawCommand(std::move(text));
            top += 6000;
        }
        return result;
    }

    QTemporaryDir Dir;
};

} // namespace

// Every text of every page comes back out of the file as text, in page order, on pages of the
// paper sizes the pages' setups give; the fonts are embedded as subsets.
TEST_F(PDFRenderTest, PagesBecomeSearchableTextOnTheirPaper)
{
    const QString file = Dir.filePath(QStringLiteral("strings.pdf"));
    {
        TppPDFRender pdf(file, QStringLiteral("String Sets"));
        pdf.AddPage(*page(210000, 297000, {QStringLiteral("43001 Calculating"), QStringLiteral("Page 1 of 2")}));
        pdf.AddPage(*page(297000, 210000, {QStringLiteral("43002 Drawing \u00E9t\u00E9"), QStringLiteral("Page 2 of 2")}));
        EXPECT_EQ(pdf.PageCount(), 2);
        pdf.Close();
    }

    const QString text = poppler(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    const QStringList pages = text.split(QChar(0x0C));
    ASSERT_GE(pages.size(), 2) << text.toStdString();
    EXPECT_TRUE(pages[0].contains(QStringLiteral("43001 Calculating"))) << text.toStdString();
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Page 1 of 2")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("43002 Drawing \u00E9t\u00E9"))) << text.toStdString();
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Page 2 of 2")));

    const QString info = poppler(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                             QStringLiteral("-l"), QStringLiteral("2"), file});
    // A4 is 595.28 x 841.89 points (the writer rounds to whole points); the second page lies on its
    // side.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page\\s+1 size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? "))))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page\\s+2 size:\\s+84[12](\\.\\d+)? x 595(\\.\\d+)? "))))
        << info.toStdString();

    const QString fonts = poppler(QStringLiteral("pdffonts"), {file});
    const QStringList fontLines = fonts.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(fontLines.isEmpty()) << fonts.toStdString();
    for (const QString &line : fontLines) // name, type, encoding, emb, sub, uni, object id
        EXPECT_TRUE(line.contains(QRegularExpression(QStringLiteral("\\byes\\s+(yes|no)\\s+yes\\b"))))
            << "not embedded with its Unicode map: " << line.toStdString();
    // Only the glyphs used are embedded: the whole face alone is several hundred kilobytes.
    EXPECT_LT(QFileInfo(file).size(), 100 * 1024);
}

// A file that cannot be created is an error, not a silent empty result; no page leaves no file.
TEST_F(PDFRenderTest, UnwritableFileIsAnError)
{
    TppPDFRender pdf(Dir.filePath(QStringLiteral("missing/folder/out.pdf")));
    EXPECT_THROW(pdf.AddPage(*page(210000, 297000, {QStringLiteral("x")})), EPrintError);

    const QString empty = Dir.filePath(QStringLiteral("empty.pdf"));
    TppPDFRender none(empty);
    none.Close();
    EXPECT_FALSE(QFile::exists(empty));
}
