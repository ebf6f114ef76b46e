/*
 * Finds the private CUPS spooler through environment variables and reads the PDFs its PDF printer
 * writes. run() starts pdfinfo or pdftotext and returns its output. waitForPdf polls the folder
 * every 100 ms and uses those tools to tell a finished PDF from one still being written.
 * spoolerJobIds asks CUPS directly for a printer's jobs.
 */
#include "support/printingSpooler.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <cups/cups.h>

namespace fvtest {
namespace {

QString run(const QString &program, const QStringList &args, bool *ok = nullptr)
{
    QProcess p;
    p.start(program, args);
    const bool finished = p.waitForFinished(30000);
    // ok is true only when the process finished within 30 s, exited normally and returned 0; the
    // output is returned either way.
    if (ok)
        *ok = finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

std::optional<TestSpooler> testSpooler()
{
    TestSpooler s;
    s.pdfPrinter = qEnvironmentVariable("FV_CUPS_PDF_PRINTER");
    s.testPrinter = qEnvironmentVariable("FV_CUPS_TEST_PRINTER");
    s.rejectingPrinter = qEnvironmentVariable("FV_CUPS_REJECTING_PRINTER");
    s.disabledPrinter = qEnvironmentVariable("FV_CUPS_DISABLED_PRINTER");
    s.pdfDir = qEnvironmentVariable("FV_CUPS_PDF_DIR");
    // All six values are needed, so a partly configured environment counts as no spooler.
    if (qEnvironmentVariableIsEmpty("CUPS_SERVER") || s.pdfPrinter.isEmpty()
        || s.testPrinter.isEmpty() || s.rejectingPrinter.isEmpty() || s.disabledPrinter.isEmpty() || s.pdfDir.isEmpty())
        return std::nullopt;
    return s;
}

QString spoolerSetupError()
{
    return qEnvironmentVariable("FV_CUPS_SETUP_ERROR");
}

QStringList pdfFiles(const QString &dir)
{
    return QDir(dir).entryList({QStringLiteral("*.pdf")}, QDir::Files);
}

QString waitForPdf(const QString &dir, const QStringList &before, const QString &marker,
                   int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // Complete PDFs without the marker are added here, so each later 100 ms round skips them
    // instead of running pdfinfo and pdftotext on them again.
    QStringList seen = before;
    while (timer.elapsed() < timeoutMs) {
        for (const QString &name : pdfFiles(dir)) {
            if (seen.contains(name))
                continue;
            const QString path = QDir(dir).filePath(name);
            bool complete = false;
            // A failing pdfinfo is taken as a file still being written; the file stays out of
            // `seen` and is checked again next round.
            run(QStringLiteral("pdfinfo"), {path}, &complete);
            if (!complete)
                continue; // still being written
            if (pdfText(path).contains(marker))
                return path;
            seen << name; // another test's job
        }
        QThread::msleep(100);
    }
    return {};
}

QList<int> spoolerJobIds(const QString &printer)
{
    cups_job_t *jobs = nullptr;
    // The 0 asks for every user's jobs, and CUPS_WHICHJOBS_ALL includes completed and cancelled
    // ones. A count of 0 or less adds nothing.
    const int count = cupsGetJobs(&jobs, printer.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
    QList<int> ids;
    for (int i = 0; i < count; ++i)
        ids << jobs[i].id;
    cupsFreeJobs(count, jobs);
    return ids;
}

int pdfPageCount(const QString &path)
{
    const QString info = run(QStringLiteral("pdfinfo"), {path});
    const auto match = QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"),
                                          QRegularExpression::MultilineOption).match(info);
    // Returns -1 when no line starts with "Pages:", for example when pdfinfo fails.
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

QString pdfText(const QString &path)
{
    // "-" sends the text to standard output, which run() returns.
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
}

} // namespace fvtest
