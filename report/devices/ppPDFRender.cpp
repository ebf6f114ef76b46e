#include "report/devices/ppPDFRender.h"

#include "platform/graphics/Canvas.h"
#include "platform/graphics/PdfSurface.h"
#include "report/devices/ppPageRender.h"
#include "report/publish/ppDrwCmdPage.h"

#include <QFileDevice>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

namespace {

double toPoints(int32_t microns)
{
    return microns / 25400.0 * 72.0;
}

} // namespace

// The file and the thread that draws the pages into it. Pages reach the thread as copies, so the
// report goes on to its next page while the last one is drawn; a few pages wait at most.
struct TppPDFRender::Surface {
    explicit Surface(const QString &fileName) : Pdf(fileName, Resolution) {}
    explicit Surface(QIODevice &stream) : Pdf(stream, Resolution) {}
    ~Surface() { stop(true); }

    struct Pending {
        std::unique_ptr<TppPage> Page; // none: the last page was sent
        QSizeF Paper;
        int Number = 0;
    };

    // Starts the thread; the file's first page is already open.
    void start()
    {
        Drawer = std::thread([this] { drawPages(); });
    }

    void send(Pending pending)
    {
        std::unique_lock lock(Mutex);
        Changed.wait(lock, [&] { return Queue.size() < kPagesAhead; });
        Queue.push_back(std::move(pending));
        lock.unlock();
        Changed.notify_all();
    }

    // Waits for the pages sent to be drawn (or, dropping them, only for the thread to end).
    void stop(bool drop)
    {
        if (!Drawer.joinable())
            return;
        {
            std::lock_guard lock(Mutex);
            Dropping = Dropping || drop;
        }
        send({});
        Drawer.join();
    }

    // What went wrong on the thread: a page that could not be started in the file (its number),
    // or the error drawing raised.
    int FailedPage() const
    {
        std::lock_guard lock(Mutex);
        return FailedAt;
    }
    std::exception_ptr Failure() const
    {
        std::lock_guard lock(Mutex);
        return Error;
    }

    plat::PdfSurface Pdf;
    // Made, used and ended on the thread; its painter ends before the file is completed.
    std::optional<plat::Canvas> Canvas;

private:
    static constexpr size_t kPagesAhead = 3;

    void drawPages()
    {
        bool first = true;
        for (;;) {
            std::unique_lock lock(Mutex);
            Changed.wait(lock, [&] { return !Queue.empty(); });
            Pending pending = std::move(Queue.front());
            Queue.pop_front();
            const bool skip = Dropping || FailedAt != 0 || Error;
            lock.unlock();
            Changed.notify_all();
            if (!pending.Page)
                break;
            if (skip)
                continue;
            try {
                if (!first && !Pdf.NewPage(pending.Paper)) {
                    std::lock_guard failed(Mutex);
                    FailedAt = pending.Number;
                    continue;
                }
                first = false;
                if (!Canvas)
                    Canvas.emplace(&Pdf, Resolution, Resolution);
                TppPageRender render(*Canvas, TppPageRender::frPointSize);
                render.SetPageColor(pending.Page->GetColor());
                render.RenderPage(*pending.Page);
            } catch (...) {
                std::lock_guard failed(Mutex);
                Error = std::current_exception();
            }
        }
        Canvas.reset();
    }

    std::thread Drawer;
    mutable std::mutex Mutex;
    std::condition_variable Changed;
    std::deque<Pending> Queue;
    bool Dropping = false;
    int FailedAt = 0;
    std::exception_ptr Error;
};

TppPDFRender::TppPDFRender(const QString &fileName, const QString &title) : FFileName(fileName), FTitle(title)
{
    // Pages are copied for the drawing thread, each command as a new one of its class.
    ppRegisterDrawCommandClasses();
}

TppPDFRender::TppPDFRender(QIODevice &stream, const QString &fileName, const QString &title)
    : FFileName(fileName), FTitle(title), FStream(&stream)
{
    ppRegisterDrawCommandClasses();
}

TppPDFRender::~TppPDFRender() = default;

QString TppPDFRender::failureReason() const
{
    // The surface only knows that a write failed; the file knows why.
    if (const auto *file = qobject_cast<const QFileDevice *>(FStream); file && file->error() != QFileDevice::NoError)
        return file->errorString();
    return FSurface ? FSurface->Pdf.ErrorString() : QString();
}

void TppPDFRender::throwFailure()
{
    if (!FSurface)
        return;
    if (const std::exception_ptr error = FSurface->Failure())
        std::rethrow_exception(error);
    if (const int page = FSurface->FailedPage())
        throw EPrintError(QStringLiteral("Cannot write page %1 to file %2: %3.").arg(page).arg(FFileName, failureReason()));
}

void TppPDFRender::AddPage(const TppPage &page)
{
    const TppPageDef def = page.GetPageDef();
    if (def.mmWidth <= 0 || def.mmHeight <= 0)
        return;
    throwFailure();
    // The paper as the printer setup gives it; command positions already keep its margins.
    const QSizeF paper(toPoints(def.mmWidth), toPoints(def.mmHeight));
    auto copy = std::make_unique<TppPage>();
    copy->Assign(page);
    if (!FSurface) {
        FSurface = FStream ? std::make_unique<Surface>(*FStream) : std::make_unique<Surface>(FFileName);
        FSurface->Pdf.SetTitle(FTitle);
        FSurface->Pdf.SetCreator(QStringLiteral("Folvane report library"));
        // The file is created here, so that a file that cannot be is told at once.
        if (!FSurface->Pdf.NewPage(paper)) {
            const QString reason = failureReason();
            FSurface.reset();
            throw EPrintError(QStringLiteral("Cannot create file %1: %2.").arg(FFileName, reason));
        }
        FSurface->start();
    }
    ++FPageCount;
    FSurface->send({std::move(copy), paper, FPageCount});
}

void TppPDFRender::Close()
{
    if (!FSurface)
        return;
    FSurface->stop(false);
    throwFailure();
    std::unique_ptr<Surface> surface = std::move(FSurface);
    if (!surface->Pdf.Finish()) {
        const auto *file = qobject_cast<const QFileDevice *>(FStream);
        const QString reason = file && file->error() != QFileDevice::NoError ? file->errorString() : surface->Pdf.ErrorString();
        throw EPrintError(QStringLiteral("Cannot write file %1: %2.").arg(FFileName, reason));
    }
}
