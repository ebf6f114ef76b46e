#include "report/devices/ppPDFRender.h"

#include "platform/graphics/Canvas.h"
#include "report/devices/ppPageRender.h"
#include "report/publish/ppDrwCmdPage.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

namespace {

// The page's paper and margins, in millimetres, as a PDF page layout. Painting starts at the
// paper's corner (full-page mode), as command positions are measured from it.
QPageLayout layoutOf(const TppPageDef &def)
{
    auto mm = [](int32_t microns) { return microns / 1000.0; };
    const QPageSize size(QSizeF(mm(def.mmWidth), mm(def.mmHeight)), QPageSize::Millimeter, QString(),
                         QPageSize::ExactMatch);
    const QMarginsF margins(mm(def.mmMarginLeft), mm(def.mmMarginTop), mm(def.mmMarginRight), mm(def.mmMarginBottom));
    QPageLayout layout(size, QPageLayout::Portrait, QMarginsF(), QPageLayout::Millimeter);
    layout.setMode(QPageLayout::FullPageMode);
    // Margins that do not fit the paper are left out rather than refusing the page.
    layout.setMargins(margins);
    return layout;
}

} // namespace

struct TppPDFRender::Surface {
    explicit Surface(const QString &fileName) : Writer(fileName), Canvas(&Writer, Resolution, Resolution) {}
    QPdfWriter Writer;
    plat::Canvas Canvas;
};

TppPDFRender::TppPDFRender(const QString &fileName, const QString &title) : FFileName(fileName), FTitle(title) {}

TppPDFRender::~TppPDFRender() = default;

void TppPDFRender::AddPage(const TppPage &page)
{
    const TppPageDef def = page.GetPageDef();
    if (def.mmWidth <= 0 || def.mmHeight <= 0)
        return;
    const QPageLayout layout = layoutOf(def);
    if (!FSurface) {
        FSurface = std::make_unique<Surface>(FFileName);
        FSurface->Writer.setResolution(Resolution);
        FSurface->Writer.setTitle(FTitle);
        FSurface->Writer.setCreator(QStringLiteral("Folvane report library"));
        FSurface->Writer.setPageLayout(layout);
        if (!FSurface->Canvas.Painter().isActive()) {
            FSurface.reset();
            throw EPrintError(QStringLiteral("Cannot create file %1.").arg(FFileName));
        }
    } else {
        FSurface->Writer.setPageLayout(layout);
        if (!FSurface->Writer.newPage())
            throw EPrintError(QStringLiteral("Cannot write page %1 to file %2.").arg(FPageCount + 1).arg(FFileName));
    }
    TppPageRender render(FSurface->Canvas, TppPageRender::frPointSize);
    render.SetPageColor(page.GetColor());
    render.RenderPage(page);
    ++FPageCount;
}

void TppPDFRender::Close()
{
    if (!FSurface)
        return;
    // Ending the canvas's painter writes the file's trailer.
    FSurface.reset();
    if (QFile(FFileName).size() <= 0)
        throw EPrintError(QStringLiteral("Cannot write file %1.").arg(FFileName));
}
