// Generating the String Sets report (its stored definition, two passes, every page made) over
// 10,000 and 100,000 strings three ways, beside the ReportLab peer script making the same kind of
// list as a PDF in the same run (its default single table and its fastest, chunked form):
//   discard  every page handed to a device that drops it: the engine alone
//   archive  the whole print into an archive file through the archive device, as `fvlang print
//            --device ArchiveFile` prints it
//   read     that archive read back page by page, one page alive at a time
// Prints wall and CPU time of each, their ratios to the peer's (goals against its fastest form:
// discard and read at most 0.15, archive at most 0.25; a million rows may be given on the command
// line, the peer's figures then stand beside ours where it still runs) and the peak
// memory of each (goal: the same at both sizes within 10 MB: no page is kept after it is sent,
// nothing grows per record).
//
// The peer is found through FV_RLBENCH (the path of rlbench.py), else as shared/peers/rlbench.py in
// a folder above the project; without it (or without python3-reportlab) only our figures print.
#include "report/devices/ppFilDevArchive.h"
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

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <ctime>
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

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// User and system time of the children waited for so far.
double childrenCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Wall and CPU time from construction on.
class Stopwatch {
public:
    Stopwatch() : FCpu(processCpuSeconds()) { FWall.start(); }
    double wall() const { return double(FWall.nsecsElapsed()) / 1e9; }
    double cpu() const { return processCpuSeconds() - FCpu; }

private:
    QElapsedTimer FWall;
    double FCpu;
};

struct Run {
    double seconds = 0;
    double cpuSeconds = 0;
    int pages = 0;
    long dataMegabytes = 0; // resident before the measured work (the query's rows loaded, for a print)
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

// Both passes over every record; every page goes to `device`.
Run generate(const QString &databasePath, const QByteArray &definition, TppDevice &device)
{
    StringSetsReport opened(databasePath, kSql, definition);
    plat::db::Query &query = opened.query;
    std::unique_ptr<TppReport> &report = opened.report;

    Run run;
    const Stopwatch watch;
    // The query's rows are a snapshot held in memory by the data layer; what the report's run
    // adds is measured above it.
    query.open();
    query.last();
    query.first();
    run.dataMegabytes = residentMegabytes();
    resetPeak();
    // The print flow: the report's engine makes every page of both passes and its publisher hands
    // each to the device.
    auto *engine = dynamic_cast<TppEngine *>(report->GetEngine());
    engine->AfterSendPage = [&run](TppCustomEngine *) { ++run.pages; };
    device.SetPublisher(&report->Publisher());
    try {
        report->PrintToDevices();
    } catch (...) {
        device.SetPublisher(nullptr);
        throw;
    }
    device.SetPublisher(nullptr);
    run.seconds = watch.wall();
    run.cpuSeconds = watch.cpu();
    run.peakMegabytes = peakMegabytes();
    report.reset();
    return run;
}

// Every page of the archive read back, one page alive at a time; `pages` counts the pages read.
Run readBack(const QString &file)
{
    Run run;
    run.dataMegabytes = residentMegabytes();
    resetPeak();
    const Stopwatch watch;
    TppArchiveReader reader(file);
    long commands = 0;
    for (int32_t i = 0; i < reader.GetPageCount(); ++i) {
        commands += reader.ReadPage(i)->GetDrawCommandCount();
        ++run.pages;
    }
    run.seconds = watch.wall();
    run.cpuSeconds = watch.cpu();
    run.peakMegabytes = peakMegabytes();
    std::printf("  read back %d pages holding %ld drawing commands\n", run.pages, commands);
    return run;
}

struct PeerRun {
    double seconds = -1; // negative without the peer
    double cpuSeconds = 0;
};

// The peer's wall and CPU time for the same number of rows, `options` given after its arguments.
PeerRun peerRun(int rows, const QTemporaryDir &dir, const QStringList &options)
{
    QString script = qEnvironmentVariable("FV_RLBENCH");
    // The shared folder sits beside the checkout, or beside the folder of worktrees holding it.
    for (QDir dir(QStringLiteral(FV_SOURCE_DIR)); script.isEmpty() && dir.cdUp();)
        if (const QString candidate = dir.filePath(QStringLiteral("shared/peers/rlbench.py")); QFileInfo::exists(candidate))
            script = candidate;
    if (script.isEmpty() || !QFileInfo::exists(script))
        return {};
    QProcess peer;
    const double childCpu = childrenCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    // Debian's interpreter, which python3-reportlab installs into (another python3 may come first
    // on the path).
    const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                  : QStringLiteral("python3");
    peer.start(python, QStringList{script, QString::number(rows), dir.path() + QStringLiteral("/peer.pdf")} + options);
    if (!peer.waitForFinished(-1) || peer.exitCode() != 0)
        return {};
    return {double(timer.nsecsElapsed()) / 1e9, childrenCpuSeconds() - childCpu};
}

void printRun(int rows, const char *way, const Run &run)
{
    std::printf("%d rows %-8s %5d pages in %6.2f s wall, %6.2f s CPU; peak memory %ld MB (%ld MB above the %ld MB "
                "resident before)\n",
                rows, way, run.pages, run.seconds, run.cpuSeconds, run.peakMegabytes,
                run.peakMegabytes - run.dataMegabytes, run.dataMegabytes);
}

// Goals against the peer's fastest form: the engine alone and reading back at most 0.15 of its
// time, the archive written at most 0.25.
double chunkedGoal(const char *way)
{
    return std::strcmp(way, "archive") == 0 ? 0.25 : 0.15;
}

void printRatio(int rows, const char *way, const Run &run, const char *peerName, const PeerRun &peer, double goal)
{
    if (peer.seconds <= 0)
        return;
    std::printf("%d rows %-8s / %-13s %.3f wall, %.3f CPU", rows, way, peerName, run.seconds / peer.seconds,
                run.cpuSeconds / peer.cpuSeconds);
    if (goal > 0)
        std::printf(" (goal <= %.2f)", goal);
    std::printf("\n");
}

} // namespace

int main(int argc, char **argv)
{
    // Texts are measured with real fonts; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QByteArray definition = readStringSetsDefinition();
    if (definition.isEmpty())
        return 1;
    QTemporaryDir dir;

    // Row counts may be given on the command line (for profiling one size); the memory figures
    // compare the first two.
    std::vector<int> sizes;
    for (const QString &arg : app.arguments().mid(1))
        if (arg.toInt() > 0)
            sizes.push_back(arg.toInt());
    if (sizes.empty())
        sizes = {10000, 100000};
    struct Size {
        Run discard, archive, read;
    };
    std::vector<Size> runs;
    for (int rows : sizes) {
        const QString path = dir.path() + QStringLiteral("/fvLang%1.mdb").arg(rows);
        makeStringSetsDatabase(path, rows);
        Size size;
        {
            int printed = 0;
            DiscardingDevice device(printed);
            size.discard = generate(path, definition, device);
            std::printf("  the device printed %d final pages\n", printed);
        }
        const QString archive = dir.path() + QStringLiteral("/fvLang%1.raf").arg(rows);
        {
            TppArchiveDevice device;
            device.SetFileName(archive);
            size.archive = generate(path, definition, device);
            std::printf("  the archive holds %lld MB\n", QFileInfo(archive).size() >> 20);
        }
        size.read = readBack(archive);
        QFile::remove(archive);
        printRun(rows, "discard", size.discard);
        printRun(rows, "archive", size.archive);
        printRun(rows, "read", size.read);

        // The peer's single table grows with the square of its rows (two minutes at 100,000):
        // past that only its fastest form runs.
        const PeerRun single = rows <= 100000 ? peerRun(rows, dir, {}) : PeerRun{};
        const PeerRun chunked = peerRun(rows, dir, {QStringLiteral("--chunk"), QStringLiteral("960")});
        if (chunked.seconds < 0) {
            std::printf("%d rows: ReportLab peer not available\n", rows);
        } else {
            if (single.seconds >= 0)
                std::printf("%d rows ReportLab peer: default %.2f s wall, %.2f s CPU\n", rows, single.seconds,
                            single.cpuSeconds);
            std::printf("%d rows ReportLab peer: --chunk 960 %.2f s wall, %.2f s CPU\n", rows, chunked.seconds,
                        chunked.cpuSeconds);
            for (const auto &[way, run] : {std::pair{"discard", size.discard}, {"archive", size.archive}, {"read", size.read}}) {
                printRatio(rows, way, run, "peer default", single, 0);
                printRatio(rows, way, run, "peer chunked", chunked, chunkedGoal(way));
            }
        }
        runs.push_back(size);
    }
    if (runs.size() >= 2) {
        const auto growth = [&](const char *way, const Run &small, const Run &large) {
            std::printf("%s: peak memory growth from %d to %d rows %ld MB, of which the run's own %ld MB (goal < 10)\n",
                        way, sizes[0], sizes[1], large.peakMegabytes - small.peakMegabytes,
                        (large.peakMegabytes - large.dataMegabytes) - (small.peakMegabytes - small.dataMegabytes));
        };
        growth("discard", runs[0].discard, runs[1].discard);
        growth("archive", runs[0].archive, runs[1].archive);
        growth("read", runs[0].read, runs[1].read);
        // The query's rows as the data layer keeps them: resident memory with them loaded.
        for (size_t i = 1; i < runs.size(); ++i)
            std::printf("rows loaded: %ld MB at %d rows, %ld MB at %d rows: %.1f bytes per row\n",
                        runs[0].discard.dataMegabytes, sizes[0], runs[i].discard.dataMegabytes, sizes[i],
                        double(runs[i].discard.dataMegabytes - runs[0].discard.dataMegabytes) * 1048576.0
                            / double(sizes[i] - sizes[0]));
    }
    return 0;
}
