#pragma once
// The private print spooler that scripts/test-env.sh starts for the printing tests, and
// helpers to read what its PDF printer produced.
#include <QString>
#include <QList>
#include <QStringList>
#include <optional>

namespace fvtest {

struct TestSpooler
{
    QString pdfPrinter;       ///< writes each job as a PDF into pdfDir; the default printer
    QString testPrinter;      ///< two input slots, duplex, an odd paper (scripts/cups/fv-test.ppd)
    QString rejectingPrinter; ///< same description, refuses jobs
    QString disabledPrinter;  ///< same description, stopped: it would hold jobs unprinted
    QString pdfDir;
};

/// The spooler, or nothing when the tests run outside scripts/test-env.sh.
std::optional<TestSpooler> testSpooler();

/// The PDFs now in `dir`.
QStringList pdfFiles(const QString &dir);

/// Waits up to `timeoutMs` for a complete PDF in `dir` that is not in `before` and whose
/// text contains `marker`; its path, or empty on time-out.
QString waitForPdf(const QString &dir, const QStringList &before, const QString &marker,
                   int timeoutMs = 60000);

/// The numbers of the jobs the spooler keeps for `printer` (held, printing, done or cancelled).
QList<int> spoolerJobIds(const QString &printer);

/// Page count (pdfinfo) and text (pdftotext, pages separated by form feeds) of a PDF.
int pdfPageCount(const QString &path);
QString pdfText(const QString &path);

/// Why scripts/test-env.sh could not set the spooler up; empty when it did or did not try.
QString spoolerSetupError();

} // namespace fvtest

/// Binds the private spooler to `var`. Without it the test skips, unless scripts/test-env.sh
/// tried and failed to set it up: then the test fails with the reason.
#define FV_REQUIRE_SPOOLER(var)                                                              \
    const auto var##Found = fvtest::testSpooler();                                           \
    if (!var##Found && !fvtest::spoolerSetupError().isEmpty())                               \
        FAIL() << "the private print spooler could not be set up: "                         \
               << fvtest::spoolerSetupError().toStdString();                                 \
    if (!var##Found)                                                                         \
        GTEST_SKIP() << "no private print spooler (CUPS_SERVER and FV_CUPS_* unset): "       \
                        "run the tests through scripts/test-env.sh";                         \
    const fvtest::TestSpooler &var = *var##Found
