// Generating the String Sets report (its stored definition, two passes, every page made and handed
// to a device that discards it) over 10,000 and 100,000 strings, beside the ReportLab peer script
// making the same kind of list as a PDF in the same run. Prints pages per second, the whole run's
// time over the peer's (goal: under 0.25) and the peak memory after each size (goal: the same
// within 10 MB: no page is kept after it is sent, nothing grows per record).
//
// The peer is found through FV_RLBENCH (the path of rlbench.py), else as shared/peers/rlbench.py in
// a folder above the project; without it (or without python3-reportlab) only our figures print.
#include "report/engine/ppEnginePages.h"
#include "report/engine/ppReport.h"
#include "report/data/ppDBPipe.h"
#include "report/publish/ppDevice.h"
#include "report/publish/ppDrwCmd.h"
#include "stringSetsBench.h"

#include "platform/db/dbConnection.h"
#include "platform/db/dbDataSource.h"
#include "platform/db/dbQuery.h"
#include "platform/db/fvLangSchema.h"
#include "platform/graphics/Screen.h"
#include "platform/streaming/ObjectStream.h"

#include <QGuiApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

const QString kSql = QStringLiteral("select string, idno, screenshot\nfrom fvPrint\nwhere language = 'lgCustom'\norder by string");

// A size from /proc/self/status ("VmHWM" the peak resident size since the last reset, "VmRSS"
// the current one), in MB (Linux).
long statusMegabytes(const QByteArray &key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').value(0).toLong() / 1024;
    return -1;
}
long peakMegabytes() { return statusMegabytes("VmHWM"); }
long residentMegabytes() { return statusMegabytes("VmRSS"); }

// Lowers the peak resident size to the current one, so the next reading measures what follows
// (making the database is no part of the figure).
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

struct Run {
    double seconds = 0;
    int pages = 0;
    long dataMegabytes = 0; // resident once the query's rows are loaded
    long peakMegabytes = 0; // peak resident during the run
};

// A device that takes every page of the run and keeps none.
class DiscardingDevice : public TppDevice {
public:
    explicit DiscardingDevice(int &pages) : FPages(pages) {}
    ~DiscardingDevice() override { BeforeDestruction(); }
    void ReceivePage(TppPage &aPage) override
    {
        TppDevice::ReceivePage(aPage);
        if (!GetIsMessagePage())
            ++FPages;
    }

private:
    int &FPages;
};

// Both passes over every record; the pages go to a device that drops them.
Run generate(const QString &databasePath, const QByteArray &definition)
{
    StringSetsReport opened(databasePath, kSql, definition);
    plat::db::Query &query = opened.query;
    std::unique_ptr<TppReport> &report = opened.report;

    Run run;
    int printed = 0;
    QElapsedTimer timer;
    timer.start();
    // The query's rows are a snapshot held in memory by the data layer; what the report's run
    // adds is measured above it.
    query.open();
    query.last();
    query.first();
    run.dataMegabytes = residentMegabytes();
    resetPeak();
    {
        // The print flow: the report's engine makes every page of both passes and its publisher
        // hands each to the device.
        auto *engine = dynamic_cast<TppEngine *>(report->GetEngine());
        engine->AfterSendPage = [&run](TppCustomEngine *) { ++run.pages; };
        DiscardingDevice device(printed);
        device.SetPublisher(&report->Publisher());
        report->PrintToDevices();
        device.SetPublisher(nullptr);
    }
    run.seconds = double(timer.nsecsElapsed()) / 1e9;
    run.peakMegabytes = peakMegabytes();
    std::printf("  the device printed %d final pages; the query's rows held %ld MB\n", printed, run.dataMegabytes);
    report.reset();
    return run;
}

// The peer's wall time for the same number of rows, or a negative number without the peer.
double peerSeconds(int rows, const QTemporaryDir &dir)
{
    QString script = qEnvironmentVariable("FV_RLBENCH");
    // The shared folder sits beside the checkout, or beside the folder of worktrees holding it.
    for (QDir dir(QStringLiteral(FV_SOURCE_DIR)); script.isEmpty() && dir.cdUp();)
        if (const QString candidate = dir.filePath(QStringLiteral("shared/peers/rlbench.py")); QFileInfo::exists(candidate))
            script = candidate;
    if (script.isEmpty() || !QFileInfo::exists(script))
        return -1;
    QProcess peer;
    QElapsedTimer timer;
    timer.start();
    // Debian's interpreter, which python3-reportlab installs into (another python3 may come first
    // on the path).
    const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                  : QStringLiteral("python3");
    peer.start(python, {script, QString::number(rows), dir.path() + QStringLiteral("/peer.pdf")});
    if (!peer.waitForFinished(-1) || peer.exitCode() != 0)
        return -1;
    return double(timer.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    // Texts are measured with real fonts; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    plat::SetScreenPixelsPerInch(96);
    ppRegisterReportClasses();
    ppRegisterDrawCommandClasses();
    const QByteArray definition = readStringSetsDefinition();
    if (definition.isEmpty()) {
        std::fprintf(stderr, "cannot read the String Sets definition\n");
        return 1;
    }
    QTemporaryDir dir;

    // Row counts may be given on the command line (for profiling one size); the memory figures
    // compare the first two.
    std::vector<int> sizes;
    for (const QString &arg : app.arguments().mid(1))
        if (arg.toInt() > 0)
            sizes.push_back(arg.toInt());
    if (sizes.empty())
        sizes = {10000, 100000};
    std::vector<Run> runs;
    for (int rows : sizes) {
        const QString path = dir.path() + QStringLiteral("/fvLang%1.mdb").arg(rows);
        makeStringSetsDatabase(path, rows);
        const Run run = generate(path, definition);
        runs.push_back(run);
        std::printf("%d rows: %d pages (both passes) in %.2f s, %.0f pages/s, peak memory %ld MB (%ld MB above "
                    "the query's rows)\n",
                    rows, run.pages, run.seconds, run.pages / run.seconds, run.peakMegabytes,
                    run.peakMegabytes - run.dataMegabytes);
        const double peer = peerSeconds(rows, dir);
        if (peer > 0)
            std::printf("%d rows: ReportLab peer %.2f s; ours / peer %.3f (goal < 0.25)\n", rows, peer, run.seconds / peer);
        else
            std::printf("%d rows: ReportLab peer not available\n", rows);
    }
    if (runs.size() >= 2) {
        const Run &small = runs[0], &large = runs[1];
        std::printf("peak memory growth from %d to %d rows: %ld MB, of which the run's own %ld MB (goal < 10)\n",
                    sizes[0], sizes[1], large.peakMegabytes - small.peakMegabytes,
                    (large.peakMegabytes - large.dataMegabytes) - (small.peakMegabytes - small.dataMegabytes));
    }
    return 0;
}
