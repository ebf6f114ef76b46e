/*
 * Draws a report into a PDF whose page comes from the printer's capabilities and the device
 * settings, then either keeps the PDF under a chosen file name or hands it to the CUPS spooler as
 * one job. pageMetrics chooses the paper and orientation. PrintJob builds a QPdfWriter over either
 * a FileOutput stream or a temporary spool file, and each startPage applies the current layout
 * before opening a page on the one Canvas. The calls run: the constructor; then startPage, canvas
 * or painter, and endPage for each page; then endDocument, which commits the file or submits the
 * spool file. abort, which the destructor also runs for an unfinished job, drops the output
 * instead.
 */
#include "platform/printing/PrintJob.h"

#include "platform/graphics/Canvas.h"
#include "platform/printing/PrintError.h"
#include "platform/printing/PrinterStatus.h"
#include "platform/streaming/FileOutput.h"

#include <QPageLayout>
#include <QPdfWriter>
#include <QTemporaryFile>
#include <algorithm>
#include <cmath>
#include <cups/cups.h>

namespace plat {
namespace {

// Returns CUPS's message for its most recent failed call, so it must be read before any further
// CUPS call replaces it.
QString spoolerReason()
{
    return QString::fromUtf8(cupsLastErrorString());
}

// Tenths of a millimetre to pixels, at 254 tenths per inch. For example, A4's width of 2100 at 300
// dpi gives 2100 × 300 / 254 = 2480.3, which rounds to 2480.
int pixels(int tenths, int dpi)
{
    return int(std::lround(tenths * double(dpi) / 254.0));
}

// Owns the option array that cupsAddOption grows, and frees it on every way out of submit,
// including a throw.
struct Options
{
    int count = 0;
    cups_option_t *list = nullptr;
    ~Options() { cupsFreeOptions(count, list); }
};

// One spooler destination and its description, freed with it.
struct Destination
{
    cups_dest_t *dest = nullptr;
    cups_dinfo_t *info = nullptr;
    // Frees only what was obtained, so a Destination left half-filled by a failing step is still
    // released.
    ~Destination()
    {
        if (info)
            cupsFreeDestInfo(info);
        if (dest)
            cupsFreeDests(1, dest);
    }
};

// How long a question to the spooler may wait for its connection.
constexpr int SpoolerTimeoutMs = 10000;

// The printer as the spooler describes it now; raises PrintError naming the printer when the
// spooler cannot be reached or does not know it, or when the printer cannot take a job: a
// stopped queue would hold the job without printing it, a rejecting one refuses it.
void readyDestination(const QString &printer, Destination &d)
{
    const PrinterStatus status = printerStatus(printer, SpoolerTimeoutMs);
    // Empty when the spooler gave no message, so the errors below then end with the printer's name
    // and state.
    const QString reason = status.message.isEmpty() ? QString() : QStringLiteral(": ") + status.message;
    if (!status.reachable)
        throw PrintError(QStringLiteral("The print spooler cannot be reached for printer \"%1\": %2")
                             .arg(printer, status.reason));
    if (!status.known)
        throw PrintError(QStringLiteral("Printer \"%1\" is not known to the print spooler").arg(printer));
    if (status.state == PrinterStatus::Stopped)
        throw PrintError(QStringLiteral("Printer \"%1\" is stopped%2").arg(printer, reason));
    if (!status.accepting)
        throw PrintError(QStringLiteral("Printer \"%1\" is not accepting jobs%2").arg(printer, reason));
    // The printer may have gone between the status query and this call, hence a second not-known
    // error that carries the spooler's reason.
    d.dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, printer.toUtf8().constData(), nullptr);
    if (!d.dest)
        throw PrintError(QStringLiteral("Printer \"%1\" is not known to the print spooler: %2").arg(printer, spoolerReason()));
}

} // namespace

PageMetrics pageMetrics(const Capabilities &caps, const DeviceSettings &settings)
{
    PageMetrics m;
    m.dpiX = caps.dpiX;
    m.dpiY = caps.dpiX; // the surface has square pixels
    const Paper *paper = nullptr;
    // The user-defined paper has no fixed size, so for it the explicit width and length below
    // decide.
    if (settings.has(DeviceSettings::FieldPaperSize) && settings.paperSize != PaperUser)
        paper = caps.paperByCode(settings.paperSize);
    Paper custom;
    if (!paper && settings.paperWidth > 0 && settings.paperLength > 0) {
        custom.size = {settings.paperWidth, settings.paperLength};
        paper = &custom;
    }
    if (!paper)
        paper = caps.paperByKeyword(caps.defaultPaper);
    // A paper without a size, whichever step chose it, gives way to the first listed paper that
    // has a width.
    if (!paper || paper->size.width <= 0) {
        for (const Paper &p : caps.papers)
            if (p.size.width > 0) {
                paper = &p;
                break;
            }
    }
    if (!paper)
        throw PrintError(QStringLiteral("Printer \"%1\" offers no paper").arg(caps.printer));

    m.size = paper->size;
    m.marginLeft = paper->marginLeft;
    m.marginTop = paper->marginTop;
    m.marginRight = paper->marginRight;
    m.marginBottom = paper->marginBottom;
    if (settings.has(DeviceSettings::FieldOrientation)
        && settings.orientation == DeviceSettings::OrientLandscape) {
        // The portrait sheet turned a quarter clockwise: its left edge becomes the top.
        m.size = {paper->size.height, paper->size.width};
        m.marginLeft = paper->marginBottom;
        m.marginTop = paper->marginLeft;
        m.marginRight = paper->marginTop;
        m.marginBottom = paper->marginRight;
    }
    // For example, landscape A4 at 300 dpi: 2970 and 2100 tenths give 3508 × 2480 pixels.
    m.physicalWidth = pixels(m.size.width, m.dpiX);
    m.physicalHeight = pixels(m.size.height, m.dpiY);
    m.offsetX = pixels(m.marginLeft, m.dpiX);
    m.offsetY = pixels(m.marginTop, m.dpiY);
    // Each margin is rounded on its own before it is subtracted.
    m.printableWidth = m.physicalWidth - m.offsetX - pixels(m.marginRight, m.dpiX);
    m.printableHeight = m.physicalHeight - m.offsetY - pixels(m.marginBottom, m.dpiY);
    return m;
}

PrintJob::PrintJob(Capabilities caps, DeviceSettings settings, const QString &documentName,
                   const QString &fileName)
    : m_caps(std::move(caps)), m_settings(std::move(settings)), m_documentName(documentName),
      m_fileName(fileName)
{
    m_metrics = pageMetrics(m_caps, m_settings);
    // A file name selects file output and skips the printer check. Otherwise the printer is
    // checked before any page is drawn, so a stopped or rejecting queue is reported at once.
    if (!m_fileName.isEmpty()) {
        try {
            m_file = std::make_unique<FileOutput>(m_fileName);
        } catch (const FileOutputError &e) {
            throw PrintError(QStringLiteral("Cannot write the print file \"%1\": %2").arg(m_fileName, e.Reason()));
        }
    } else {
        checkPrinterReady();
        auto spool = std::make_unique<QTemporaryFile>();
        if (!spool->open())
            throw PrintError(QStringLiteral("Cannot create a spool file for printer \"%1\": %2")
                                 .arg(m_caps.printer, spool->errorString()));
        m_output = std::move(spool);
    }
    // The writer's resolution is the horizontal dpi, the same value the Canvas receives as both
    // dpiX and dpiY.
    m_writer = std::make_unique<QPdfWriter>(m_file ? static_cast<QIODevice *>(&m_file->Stream()) : m_output.get());
    m_writer->setTitle(m_documentName);
    m_writer->setResolution(m_metrics.dpiX);
    applyLayout();
}

// The Destination is thrown away; only the checks' exceptions matter here.
void PrintJob::checkPrinterReady() const
{
    Destination d;
    readyDestination(m_caps.printer, d);
}

PrintJob::~PrintJob()
{
    if (!m_finished)
        abort();
}

// Turns the settings into spooler option pairs. A paper code goes out as the capabilities'
// keyword, and a custom size as a Custom media name in millimetres: 2100 and 2970 tenths give
// "Custom.210x297mm".
std::vector<std::pair<QByteArray, QByteArray>> PrintJob::jobOptions() const
{
    std::vector<std::pair<QByteArray, QByteArray>> o;
    const DeviceSettings &s = m_settings;
    const Paper *paper = s.has(DeviceSettings::FieldPaperSize) ? m_caps.paperByCode(s.paperSize) : nullptr;
    if (paper && paper->code != PaperUser)
        o.emplace_back("media", paper->keyword.toUtf8());
    else if (s.paperWidth > 0 && s.paperLength > 0)
        o.emplace_back("media", QStringLiteral("Custom.%1x%2mm")
                                    .arg(s.paperWidth / 10.0).arg(s.paperLength / 10.0).toUtf8());
    // A source code unknown to the capabilities is left out, so the driver's default applies.
    if (s.has(DeviceSettings::FieldDefaultSource))
        if (const Bin *bin = m_caps.binByCode(s.defaultSource))
            o.emplace_back("InputSlot", bin->keyword.toUtf8());
    if (s.has(DeviceSettings::FieldDuplex))
        o.emplace_back("sides", s.duplex == DeviceSettings::DuplexVertical ? "two-sided-long-edge"
                                : s.duplex == DeviceSettings::DuplexHorizontal ? "two-sided-short-edge"
                                                                                : "one-sided");
    // Once setSpoolerCopies has been called, its copies and collation replace those in the
    // settings; one copy sends no copies option.
    const bool ownCopies = m_spoolerCopies > 0;
    const int copies = ownCopies ? m_spoolerCopies : s.has(DeviceSettings::FieldCopies) ? s.copies : 1;
    if (copies > 1)
        o.emplace_back("copies", QByteArray::number(copies));
    if (ownCopies || s.has(DeviceSettings::FieldCollate)) {
        const bool collate = ownCopies ? m_spoolerCollate : s.collate != 0;
        o.emplace_back("multiple-document-handling", collate ? "separate-documents-collated-copies"
                                                             : "separate-documents-uncollated-copies");
    }
    if (s.has(DeviceSettings::FieldColor) && s.color == DeviceSettings::ColorMonochrome)
        o.emplace_back("print-color-mode", "monochrome");
    // Added last; since cupsAddOption keeps one value per name, an extra option named like a
    // derived one replaces it in submit.
    for (const auto &[name, value] : s.options)
        o.emplace_back(name.toUtf8(), value.toUtf8());
    return o;
}

void PrintJob::applyLayout()
{
    const PageMetrics &m = m_metrics;
    // ExactMatch keeps the given size instead of letting Qt snap it to a nearby named paper.
    const QPageSize size(QSizeF(m.size.width / 10.0, m.size.height / 10.0), QPageSize::Millimeter,
                         QString(), QPageSize::ExactMatch);
    const QMarginsF margins(m.marginLeft / 10.0, m.marginTop / 10.0, m.marginRight / 10.0,
                            m.marginBottom / 10.0);
    // The size is already oriented; a portrait layout keeps it as given.
    QPageLayout layout(size, QPageLayout::Portrait, margins, QPageLayout::Millimeter);
    layout.setMode(QPageLayout::StandardMode);
    if (!m_writer->setPageLayout(layout))
        throw PrintError(QStringLiteral("Printer \"%1\" cannot take a page of %2 x %3 mm")
                             .arg(m_caps.printer).arg(m.size.width / 10.0).arg(m.size.height / 10.0));
}

// While a page is open, the new layout waits for the next startPage, which applies it.
void PrintJob::setSettings(const DeviceSettings &settings)
{
    m_settings = settings;
    m_metrics = pageMetrics(m_caps, m_settings);
    if (!m_pageOpen)
        applyLayout();
}

void PrintJob::setSpoolerCopies(int copies, bool collate)
{
    // A count below 1 is stored as 1.
    m_spoolerCopies = std::max(1, copies);
    m_spoolerCollate = collate;
}

void PrintJob::startPage()
{
    if (m_finished)
        throw PrintError(QStringLiteral("The print job for \"%1\" has ended").arg(m_caps.printer));
    // A second startPage on an open page does nothing, and the page count is not raised.
    if (m_pageOpen)
        return;
    applyLayout();
    if (m_pages == 0) {
        // The first page creates the Canvas, which begins painting on the writer; a painter that
        // fails to start means no page can be drawn.
        m_canvas = std::make_unique<Canvas>(m_writer.get(), m_metrics.dpiX, m_metrics.dpiY);
        if (!m_canvas->Painter().isActive())
            throw PrintError(QStringLiteral("Cannot draw on the pages for printer \"%1\"").arg(m_caps.printer));
    } else {
        // Later pages reset the transform and clipping so that no page inherits the state of the
        // one before.
        m_writer->newPage();
        m_canvas->Painter().resetTransform();
        m_canvas->Painter().setClipping(false);
    }
    ++m_pages;
    m_pageOpen = true;
}

void PrintJob::endPage()
{
    // Only marks the page closed; the drawing stays in the writer until endDocument.
    m_pageOpen = false;
}

Canvas &PrintJob::canvas()
{
    if (!m_pageOpen)
        throw PrintError(QStringLiteral("No page is open on printer \"%1\"").arg(m_caps.printer));
    return *m_canvas;
}

QPainter &PrintJob::painter()
{
    return canvas().Painter();
}

void PrintJob::endDocument()
{
    if (m_finished)
        return;
    endPage();
    // m_finished is set only after this, so a second endDocument, and abort, return at once
    // whether or not the handover below succeeds.
    m_canvas.reset(); // ends the painter, which completes the PDF
    m_writer.reset();
    m_finished = true;
    if (m_fileName.isEmpty()) {
        submit();
        return;
    }
    try {
        m_file->Commit();
    } catch (const FileOutputError &e) {
        throw PrintError(QStringLiteral("Cannot write the print file \"%1\": %2").arg(m_fileName, e.Reason()));
    }
}

void PrintJob::submit()
{
    // Nothing was printed: there is no document to hand over, and no job is made.
    if (m_pages == 0)
        return;
    Destination d;
    // The printer may have been stopped or set to refuse jobs while the pages were drawn.
    readyDestination(m_caps.printer, d);
    // create, start and finish all need the printer's description.
    d.info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, d.dest);
    if (!d.info)
        throw PrintError(QStringLiteral("The print spooler cannot describe printer \"%1\": %2")
                             .arg(m_caps.printer, spoolerReason()));
    Options options;
    for (const auto &[name, value] : jobOptions())
        options.count = cupsAddOption(name.constData(), value.constData(), options.count, &options.list);
    const QByteArray title = m_documentName.toUtf8();
    int jobId = 0;
    // Statuses up to IPP_STATUS_OK_CONFLICTING are successes; a success without a positive job id
    // also fails.
    if (cupsCreateDestJob(CUPS_HTTP_DEFAULT, d.dest, d.info, &jobId, title.constData(), options.count,
                          options.list) > IPP_STATUS_OK_CONFLICTING
        || jobId <= 0)
        throw PrintError(QStringLiteral("The print spooler refused a job for printer \"%1\": %2")
                             .arg(m_caps.printer, spoolerReason()));
    auto fail = [&](const char *step) {
        // The reason is read before the cancel, so the cancel cannot replace it; the cancel leaves
        // no half-made job on the queue.
        const QString reason = spoolerReason();
        cupsCancelDestJob(CUPS_HTTP_DEFAULT, d.dest, jobId);
        throw PrintError(QStringLiteral("The print spooler did not take the document for printer \"%1\" (%2): %3")
                             .arg(m_caps.printer, QLatin1String(step), reason));
    };
    QIODevice &spool = *m_output;
    // The writer leaves the spool file at its end, so it is read again from the start. The final 1
    // marks this document as the job's last.
    spool.seek(0);
    if (cupsStartDestDocument(CUPS_HTTP_DEFAULT, d.dest, d.info, jobId, title.constData(), CUPS_FORMAT_PDF, 0,
                              nullptr, 1)
        != HTTP_STATUS_CONTINUE)
        fail("start");
    while (!spool.atEnd()) {
        const QByteArray chunk = spool.read(64 * 1024);
        // An empty read before the end means the spool file could not be read.
        if (chunk.isEmpty()
            || cupsWriteRequestData(CUPS_HTTP_DEFAULT, chunk.constData(), size_t(chunk.size())) != HTTP_STATUS_CONTINUE)
            fail("send");
    }
    if (cupsFinishDestDocument(CUPS_HTTP_DEFAULT, d.dest, d.info) > IPP_STATUS_OK_CONFLICTING)
        fail("finish");
    // Recorded only once every step has succeeded.
    m_jobId = jobId;
}

void PrintJob::abort()
{
    if (m_finished)
        return;
    // Set first, so a later endDocument or abort does nothing.
    m_finished = true;
    m_pageOpen = false;
    m_canvas.reset();
    m_writer.reset();
    // A spooled document was never handed over: no job exists; the spool file goes with it. A
    // print file was never put under its name: only the job's own unfinished file goes.
    if (m_file)
        m_file->Discard();
}

} // namespace plat
