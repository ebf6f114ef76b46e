#pragma once
// One print job: a document of pages drawn with QPainter in the printer's device pixels,
// sent to a spooler queue, or written as a PDF file when an output file is named.
//
// The drawing surface is a PDF page at the printer's resolution whose origin is the corner
// of the printable area (the unprintable edges of the printer's paper lie outside it), as a
// printer's device context has it. Pixels are square, at the printer's horizontal resolution.
// The printer's state is checked when the document starts (a missing, stopped or rejecting
// queue, or an unreachable spooler, is refused there, before any page is drawn); the spooler
// job is created only when the document ends and the pages are handed over, so a document
// abandoned before that leaves no job behind.
#include "platform/printing/DeviceSettings.h"
#include "platform/printing/Printers.h"

#include <QPainter>
#include <memory>

class QPdfWriter;
class QIODevice;

namespace plat {

class Canvas;
class FileOutput;

/// A page in device pixels: the whole sheet as oriented, and its printable part.
struct PageMetrics
{
    int dpiX = 0, dpiY = 0;
    int physicalWidth = 0, physicalHeight = 0;
    int printableWidth = 0, printableHeight = 0;
    int offsetX = 0, offsetY = 0; ///< from the sheet's corner to the printable area's corner
    /// Unprintable edges in tenths of a millimetre, as oriented.
    int marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;
    PaperSize size; ///< tenths of a millimetre, as oriented
};

/// The page the settings describe on that printer: the paper of the settings' paper code,
/// else the custom length and width when both are set, else the printer's default paper;
/// turned for landscape.
PageMetrics pageMetrics(const Capabilities &caps, const DeviceSettings &settings);

class PrintJob
{
public:
    /// Starts a document named `documentName` for the printer of `caps`. With `fileName`
    /// set, the pages go to that file as PDF and the spooler is not involved; the file is
    /// written as every file output of the program is (FileOutput: an earlier file stays whole
    /// until the document ends, a pipe or device is written through, never removed). Raises
    /// PrintError naming the printer when the spooler cannot be reached, does not know the
    /// printer, or the printer is stopped or not accepting jobs; or when the file cannot be
    /// written.
    PrintJob(Capabilities caps, DeviceSettings settings, const QString &documentName,
             const QString &fileName = {});
    /// Abandons a document that was not ended.
    ~PrintJob();
    PrintJob(const PrintJob &) = delete;
    PrintJob &operator=(const PrintJob &) = delete;

    /// New settings (paper, orientation, source) for the pages started from now on.
    void setSettings(const DeviceSettings &settings);
    /// Has the spooler make `copies` copies of the whole document, in place of the settings'
    /// copy count: collated, each copy whole in turn; otherwise each page `copies` times in a
    /// row. Applies when the document is handed over; a print file (not spooled()) holds one
    /// copy and ignores it.
    void setSpoolerCopies(int copies, bool collate);
    /// The pages go to the spooler, not to a print file.
    bool spooled() const { return m_fileName.isEmpty(); }
    void startPage();
    void endPage();
    /// Ends the open page and hands the document over: creates the spooler job and sends the
    /// pages. Raises PrintError naming the printer when the spooler does not take it (the job,
    /// if one was created, is then cancelled); jobId() is the accepted job's number.
    void endDocument();
    /// Drops the document before it was handed over: no spooler job is made, and the print
    /// file's name keeps what it held before (only the job's own unfinished file goes).
    void abort();

    /// The surface of the open page; valid between startPage and endPage. The canvas draws
    /// and measures at the job's resolution; painter() is its painter.
    Canvas &canvas();
    QPainter &painter();
    const PageMetrics &metrics() const { return m_metrics; }
    /// The spooler job accepted by endDocument; 0 before, and for a print file.
    int jobId() const { return m_jobId; }
    int pageCount() const { return m_pages; }
    bool pageOpen() const { return m_pageOpen; }
    bool finished() const { return m_finished; }

private:
    void applyLayout();
    void submit();
    /// Raises PrintError unless the spooler can be reached, knows the printer and the printer
    /// is neither stopped nor refusing jobs.
    void checkPrinterReady() const;
    std::vector<std::pair<QByteArray, QByteArray>> jobOptions() const;

    Capabilities m_caps;
    DeviceSettings m_settings;
    PageMetrics m_metrics;
    QString m_documentName;
    QString m_fileName;
    std::unique_ptr<FileOutput> m_file;   ///< the print file, put under its name when complete
    std::unique_ptr<QIODevice> m_output;  ///< the spool file
    std::unique_ptr<QPdfWriter> m_writer;
    std::unique_ptr<Canvas> m_canvas;
    int m_spoolerCopies = 0; ///< 0: the settings say how many copies
    bool m_spoolerCollate = false;
    int m_jobId = 0;
    int m_pages = 0;
    bool m_pageOpen = false;
    bool m_finished = false;
};

} // namespace plat
