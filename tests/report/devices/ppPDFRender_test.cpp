#include "report/devices/ppPDFRender.h"

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Screen.h"
#include "report/base/ppTypes.h"
#include "report/devices/ppPageRender.h"
#include "report/publish/ppDrwCmdGraphic.h"
#include "report/publish/ppDrwCmdPage.h"
#include "report/publish/ppDrwCmdText.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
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

template <class T>
T *add(TppPage &page, int32_t left, int32_t top, int32_t width, int32_t height)
{
    auto command = std::make_unique<T>();
    command->SetLeft(left);
    command->SetTop(top);
    command->SetWidth(width);
    command->SetHeight(height);
    return static_cast<T *>(page.AddDrawCommand(std::move(command)));
}

TppDrawText *addText(TppPage &page, const QString &text, int32_t left, int32_t top, int32_t width, int32_t height)
{
    TppDrawText *command = add<TppDrawText>(page, left, top, width, height);
    command->SetText(text);
    command->SetTransparent(true);
    command->Font().SetName(QStringLiteral("Arial"));
    command->Font().SetSize(11);
    return command;
}

// A page of every kind of command the rendering knows: texts aligned, bold, italic, underlined,
// opaque with a border, wrapped, clipped where they overflow, turned; the check-box glyphs of the
// symbol font; lines, shapes, a gradient and a picture.
std::unique_ptr<TppPage> everyKindOfCommand()
{
    auto page = std::make_unique<TppPage>();
    page->PrinterSetup().SetmmPaperWidth(150000);
    page->PrinterSetup().SetmmPaperHeight(105000);
    TppPage &p = *page;

    TppDrawText *title = addText(p, QStringLiteral("Strings of the Print set"), 10000, 8000, 130000, 8000);
    title->Font().SetSize(16);
    title->Font().SetStyle(plat::Font::fsBold);
    addText(p, QStringLiteral("right aligned"), 10000, 18000, 60000, 6000)->SetTextAlignment(taRightJustified);
    addText(p, QStringLiteral("centred"), 75000, 18000, 65000, 6000)->SetTextAlignment(taCentered);
    TppDrawText *styled = addText(p, QStringLiteral("italic, underlined Times"), 10000, 25000, 70000, 6000);
    styled->Font().SetName(QStringLiteral("Times New Roman"));
    styled->Font().SetStyle(plat::Font::fsItalic | plat::Font::fsUnderline);
    TppDrawText *opaque = addText(p, QStringLiteral("opaque and bordered"), 85000, 25000, 55000, 7000);
    opaque->SetTransparent(false);
    opaque->SetColor(0xC0E0FF);
    opaque->Border().SetVisible(true);
    opaque->Border().SetAll(true);
    opaque->Border().SetWeight(1.5f);
    addText(p, QStringLiteral("a text far too long for its narrow box is clipped"), 10000, 33000, 30000, 6000);
    TppDrawText *wrapped = addText(p, QString(), 45000, 33000, 45000, 15000);
    wrapped->SetWordWrap(true);
    wrapped->SetWrappedText({QStringLiteral("Word-wrapped lines of a"), QStringLiteral("memo, three in all, the"),
                             QStringLiteral("last one short")});
    wrapped->Font().SetName(QStringLiteral("Courier New"));
    wrapped->Font().SetSize(9);
    for (const int angle : {90, 45}) {
        TppDrawText *turned = addText(p, QStringLiteral("turned %1").arg(angle), angle == 90 ? 95000 : 115000, 35000, 20000, 25000);
        turned->SetAngle(angle);
    }
    for (const QChar code : {QChar(168), QChar(254)}) {
        TppDrawText *box = addText(p, QString(code), code == QChar(168) ? 10000 : 20000, 50000, 8000, 8000);
        box->Font().SetName(QStringLiteral("Wingdings"));
        box->Font().SetCharset(plat::Font::SymbolCharset);
        box->Font().SetSize(16);
    }

    TppDrawLine *line = add<TppDrawLine>(p, 10000, 62000, 130000, 2000);
    line->SetWeight(1);
    TppDrawLine *doubled = add<TppDrawLine>(p, 10000, 66000, 130000, 2000);
    doubled->SetWeight(1);
    doubled->SetLineStyle(lsDouble);
    TppDrawShape *filled = add<TppDrawShape>(p, 10000, 72000, 25000, 20000);
    filled->Brush().color = 0x808080;
    TppDrawShape *rounded = add<TppDrawShape>(p, 40000, 72000, 25000, 20000);
    rounded->SetShapeType(stRoundRect);
    rounded->SetXCornerRound(5000);
    rounded->SetYCornerRound(5000);
    rounded->Brush().style = plat::Brush::bsClear;
    rounded->Pen().width = 3;
    TppDrawShape *ellipse = add<TppDrawShape>(p, 70000, 72000, 25000, 20000);
    ellipse->SetShapeType(stEllipse);
    ellipse->Gradient().SetStartColor(0x0000FF);
    ellipse->Gradient().SetEndColor(0xFFFF00);
    ellipse->Gradient().SetStyle(gsHorizontal);
    QImage picture(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            picture.setPixel(x, y, (x / 2 + y / 2) % 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    TppDrawImage *image = add<TppDrawImage>(p, 100000, 72000, 40000, 20000);
    image->SetPicture(picture);
    image->SetStretch(true);
    image->SetMaintainAspectRatio(true);
    image->SetAlignHorizontal(ahCenter);
    return page;
}

// The page through Qt's own PDF writer, at the same resolution: what the file must look like.
void writeWithQt(const TppPage &page, const QString &file)
{
    QPdfWriter writer(file);
    writer.setResolution(TppPDFRender::Resolution);
    const TppPageDef def = page.GetPageDef();
    writer.setPageLayout(QPageLayout(QPageSize(QSizeF(def.mmWidth / 1000.0, def.mmHeight / 1000.0), QPageSize::Millimeter),
                                     QPageLayout::Portrait, QMarginsF()));
    plat::Canvas canvas(&writer, TppPDFRender::Resolution, TppPDFRender::Resolution);
    TppPageRender render(canvas, TppPageRender::frPointSize);
    render.RenderPage(page);
}

// The first page of the file in shades of grey at 100 pixels per inch.
QImage rasterOf(const QString &file)
{
    const QString prefix = file + QStringLiteral(".raster");
    QProcess process;
    process.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-gray"),
                                               QStringLiteral("-singlefile"), file, prefix});
    process.waitForFinished(30000);
    return QImage(prefix + QStringLiteral(".pgm")).convertToFormat(QImage::Format_Grayscale8);
}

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

// Pages are written while later ones are drawn: many more than are ever held at once still come
// out whole, in the order given, each on its own paper.
TEST_F(PDFRenderTest, ManyPagesKeepTheirOrderAndPaper)
{
    constexpr int pages = 24;
    const QString file = Dir.filePath(QStringLiteral("many.pdf"));
    {
        TppPDFRender pdf(file);
        for (int n = 1; n <= pages; ++n) {
            const bool upright = n % 3 != 0;
            pdf.AddPage(*page(upright ? 210000 : 297000, upright ? 297000 : 210000,
                              QStringList(n, QStringLiteral("Text %1 of page %2").arg(n).arg(n))));
        }
        pdf.Close();
    }
    const QStringList text = poppler(QStringLiteral("pdftotext"), {file, QStringLiteral("-")}).split(QChar(0x0C));
    ASSERT_GE(text.size(), pages);
    const QString info = poppler(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                             QString::number(pages), file});
    for (int n = 1; n <= pages; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(text[n - 1].count(QStringLiteral("Text %1 of page %2").arg(n).arg(n)), n) << text[n - 1].toStdString();
        const QString size = n % 3 != 0 ? QStringLiteral("595(\\.\\d+)? x 84[12]") : QStringLiteral("84[12](\\.\\d+)? x 595");
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page\\s+%1 size:\\s+%2").arg(n).arg(size))))
            << info.toStdString();
    }
}

// A stream that stops taking bytes half-way through the pages fails the file, however far the
// drawing has got ahead of the writing: never a short file reported as written.
TEST_F(PDFRenderTest, AStreamThatFillsUpFailsTheFile)
{
    class FullBuffer : public QBuffer {
    protected:
        qint64 writeData(const char *data, qint64 length) override
        {
            if (size() + length > 4096)
                return -1;
            return QBuffer::writeData(data, length);
        }
    } full;
    full.open(QIODevice::ReadWrite);
    TppPDFRender pdf(full, QStringLiteral("full.pdf"));
    EXPECT_THROW(
        {
            for (int n = 1; n <= 40; ++n)
                pdf.AddPage(*page(210000, 297000, QStringList(30, QStringLiteral("Line of page %1").arg(n))));
            pdf.Close();
        },
        EPrintError);
}

// The PDF looks as Qt's own PDF writer draws the same page: every kind of command lands on the same
// pixels (within the shading of glyph and curve edges), text in the same faces at the same places.
TEST_F(PDFRenderTest, PageLooksAsQtsWriterDrawsIt)
{
    const std::unique_ptr<TppPage> page = everyKindOfCommand();
    const QString ours = Dir.filePath(QStringLiteral("ours.pdf"));
    const QString qts = Dir.filePath(QStringLiteral("qt.pdf"));
    {
        TppPDFRender pdf(ours);
        pdf.AddPage(*page);
        pdf.Close();
    }
    writeWithQt(*page, qts);

    const QImage a = rasterOf(ours);
    const QImage b = rasterOf(qts);
    ASSERT_FALSE(a.isNull());
    ASSERT_EQ(a.size(), b.size());
    int inked = 0, differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar *ra = a.constScanLine(y);
        const uchar *rb = b.constScanLine(y);
        for (int x = 0; x < a.width(); ++x) {
            inked += rb[x] < 128;
            differing += std::abs(ra[x] - rb[x]) > 64;
        }
    }
    EXPECT_GT(inked, 3000);
    // Edges of glyphs and of the scaled picture shade a little differently (about 1 % of the ink);
    // one text in the wrong face already differs in 6 %.
    EXPECT_LT(differing, inked / 50) << "of " << inked << " inked pixels";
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

// The file is sound to a strict reader as well as to poppler: every object where the table says,
// every stream its stated length, whatever kinds of commands the pages hold.
TEST_F(PDFRenderTest, StrictReadersFindNoFault)
{
    const QString file = Dir.filePath(QStringLiteral("strict.pdf"));
    {
        TppPDFRender pdf(file, QStringLiteral("Strings \u00E9t\u00E9 (draft)"));
        pdf.AddPage(*everyKindOfCommand());
        pdf.AddPage(*page(210000, 297000, {QStringLiteral("second page")}));
        pdf.Close();
    }
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {file});
    ASSERT_TRUE(info.waitForFinished(30000));
    EXPECT_EQ(info.exitCode(), 0);
    // poppler reports what it had to repair on its error output.
    EXPECT_EQ(QString::fromUtf8(info.readAllStandardError()), QString());
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QStringLiteral("Strings \u00E9t\u00E9 (draft)")));

    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), file});
    if (!qpdf.waitForStarted(30000))
        GTEST_SKIP() << "qpdf is not installed";
    ASSERT_TRUE(qpdf.waitForFinished(30000));
    EXPECT_EQ(qpdf.exitCode(), 0) << qpdf.readAllStandardOutput().toStdString() << qpdf.readAllStandardError().toStdString();
}

// A picture on every page (a logo in the header) is stored in the file once.
TEST_F(PDFRenderTest, APictureOnEveryPageIsStoredOnce)
{
    QImage logo(40, 20, QImage::Format_ARGB32);
    logo.fill(qRgba(200, 30, 30, 128));
    const QString file = Dir.filePath(QStringLiteral("logo.pdf"));
    constexpr int Pages = 12;
    {
        TppPDFRender pdf(file);
        for (int n = 1; n <= Pages; ++n) {
            auto p = page(210000, 297000, {QStringLiteral("page %1").arg(n)});
            TppDrawImage *image = add<TppDrawImage>(*p, 10000, 250000, 40000, 20000);
            image->SetPicture(logo);
            image->SetStretch(true);
            pdf.AddPage(*p);
        }
        pdf.Close();
    }
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    // The picture's colours and its transparency mask.
    EXPECT_EQ(bytes.count("/Subtype /Image"), 2);
    const QImage raster = rasterOf(file);
    ASSERT_FALSE(raster.isNull());
    // Half-transparent red over white: a light shade where the picture lies, white beside it.
    const int x = static_cast<int>(20000 / 25400.0 * 100), y = static_cast<int>(260000 / 25400.0 * 100);
    EXPECT_LT(qGray(raster.pixel(x, y)), 230);
    EXPECT_GT(qGray(raster.pixel(x, y)), 60);
    EXPECT_EQ(qGray(raster.pixel(x + 300, y)), 255);
}
