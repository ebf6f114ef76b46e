#include "report/devices/ppPDFRender.h"

#include "platform/graphics/Canvas.h"
#include "platform/graphics/PdfSurface.h"
#include "report/devices/ppPageRender.h"
#include "report/publish/ppDrwCmdPage.h"

#include <QFileDevice>

#include <optional>

namespace {

double toPoints(int32_t microns)
{
    return microns / 25400.0 * 72.0;
}

} // namespace

struct TppPDFRender::Surface {
    explicit Surface(const QString &fileName) : Pdf(fileName, Resolution) {}
    explicit Surface(QIODevice &stream) : Pdf(stream, Resolution) {}
    plat::PdfSurface Pdf;
    // Made once the first page has its paper; its painter ends before the file is completed.
    std::optional<plat::Canvas> Canvas;
};

TppPDFRender::TppPDFRender(const QString &fileName, const QString &title) : FFileName(fileName), FTitle(title) {}

TppPDFRender::TppPDFRender(QIODevice &stream, const QString &fileName, const QString &title)
    : FFileName(fileName), FTitle(title), FStream(&stream)
{
}

TppPDFRender::~TppPDFRender() = default;

QString TppPDFRender::failureReason() const
{
    // cairo only knows that a write failed; the file knows why.
    if (const auto *file = qobject_cast<const QFileDevice *>(FStream); file && file->error() != QFileDevice::NoError)
        return file->errorString();
    return FSurface ? FSurface->Pdf.ErrorString() : QString();
}

void TppPDFRender::AddPage(const TppPage &page)
{
    const TppPageDef def = page.GetPageDef();
    if (def.mmWidth <= 0 || def.mmHeight <= 0)
        return;
    // The paper as the printer setup gives it; command positions already keep its margins.
    const QSizeF paper(toPoints(def.mmWidth), toPoints(def.mmHeight));
    if (!FSurface) {
        FSurface = FStream ? std::make_unique<Surface>(*FStream) : std::make_unique<Surface>(FFileName);
        FSurface->Pdf.SetTitle(FTitle);
        FSurface->Pdf.SetCreator(QStringLiteral("Folvane report library"));
        if (!FSurface->Pdf.NewPage(paper)) {
            const QString reason = failureReason();
            FSurface.reset();
            throw EPrintError(QStringLiteral("Cannot create file %1: %2.").arg(FFileName, reason));
        }
        FSurface->Canvas.emplace(&FSurface->Pdf, Resolution, Resolution);
    } else if (!FSurface->Pdf.NewPage(paper)) {
        throw EPrintError(QStringLiteral("Cannot write page %1 to file %2: %3.")
                              .arg(FPageCount + 1)
                              .arg(FFileName, failureReason()));
    }
    TppPageRender render(*FSurface->Canvas, TppPageRender::frPointSize);
    render.SetPageColor(page.GetColor());
    render.RenderPage(page);
    ++FPageCount;
}

void TppPDFRender::Close()
{
    if (!FSurface)
        return;
    std::unique_ptr<Surface> surface = std::move(FSurface);
    surface->Canvas.reset();
    if (!surface->Pdf.Finish()) {
        const auto *file = qobject_cast<const QFileDevice *>(FStream);
        const QString reason = file && file->error() != QFileDevice::NoError ? file->errorString() : surface->Pdf.ErrorString();
        throw EPrintError(QStringLiteral("Cannot write file %1: %2.").arg(FFileName, reason));
    }
}
