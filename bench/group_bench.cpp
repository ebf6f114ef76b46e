// Generating the String Sets report (its stored definition, two passes, every page made and handed
// to a device that discards it) over 100,000 strings twice in the same run: once as it is, with a
// sum of the string numbers in a summary band (the baseline), and once with a group every 50 rows
// whose header shows the group and whose footer sums it. Prints both times and grouped / plain
// (goal: at most 1.3).
#include "report/data/ppDBPipe.h"
#include "report/engine/ppEnginePages.h"
#include "report/engine/ppReport.h"
#include "report/model/ppGroup.h"
#include "report/model/ppVarCalc.h"
#include "report/publish/ppDrwCmd.h"
#include "stringSetsBench.h"

#include "platform/db/dbConnection.h"
#include "platform/db/dbDataSource.h"
#include "platform/db/dbQuery.h"
#include "platform/db/fvLangSchema.h"
#include "platform/graphics/Screen.h"
#include "platform/streaming/ObjectStream.h"

#include <QGuiApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kRows = 100000;
constexpr int kRowsPerGroup = 50;

const QString kSql = QStringLiteral(
    "select string, idno, screenshot, (idno - 1) / %1 as batch\nfrom fvPrint\nwhere language = 'lgCustom'\norder by idno")
                         .arg(kRowsPerGroup);

TppDBCalc *sumOn(TppBand *band, TppDataPipeline *pipeline, TppGroup *resetGroup, plat::Component *form)
{
    auto *sum = band->AddObject(std::make_unique<TppDBCalc>(form));
    sum->mmSetBounds(0, 0, 40000, 4000);
    sum->SetDataPipeline(pipeline);
    sum->SetDataField(QStringLiteral("idno"));
    sum->SetResetGroup(resetGroup);
    return sum;
}

struct Run {
    double seconds = 0;
    int pages = 0;
};

// Both passes over every record; the pages go to a device that drops them.
Run generate(const QString &databasePath, const QByteArray &definition, bool grouped)
{
    StringSetsReport opened(databasePath, kSql, definition);
    plat::Component &form = opened.form;
    std::unique_ptr<TppDBPipeline> &pipeline = opened.pipeline;
    std::unique_ptr<TppReport> &report = opened.report;

    auto *summary = report->AddBand(std::make_unique<TppSummaryBand>(&form));
    summary->SetmmHeight(5000);
    sumOn(summary, pipeline.get(), nullptr, &form);
    if (grouped) {
        TppGroup *group = report->AddGroup(std::make_unique<TppGroup>(&form));
        group->SetDataPipeline(pipeline.get());
        group->SetBreakName(QStringLiteral("batch"));
        group->GetHeaderBand()->SetmmHeight(5000);
        group->GetFooterBand()->SetmmHeight(5000);
        auto *batch = group->GetHeaderBand()->AddObject(std::make_unique<TppDBText>(&form));
        batch->mmSetBounds(0, 0, 40000, 4000);
        batch->SetDataPipeline(pipeline.get());
        batch->SetDataField(QStringLiteral("batch"));
        sumOn(group->GetFooterBand(), pipeline.get(), group, &form);
    }

    Run run;
    QElapsedTimer timer;
    timer.start();
    {
        TppEngine engine(*report);
        engine.AfterSendPage = [&run](TppCustomEngine *) { ++run.pages; };
        TppPageRequest request;
        request.SetPageSetting(psAll);
        engine.RequestPage(request);
    }
    run.seconds = double(timer.nsecsElapsed()) / 1e9;
    report.reset();
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    // The groups' texts measure themselves with real fonts; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QByteArray definition = readStringSetsDefinition();
    if (definition.isEmpty())
        return 1;
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/fvLang.mdb");
    makeStringSetsDatabase(path, kRows);

    // Alternated, best of three each, so a busy moment of the machine does not decide.
    double plain = 1e30, grouped = 1e30;
    int plainPages = 0, groupedPages = 0;
    for (int round = 0; round < 3; ++round) {
        const Run p = generate(path, definition, false);
        const Run g = generate(path, definition, true);
        plain = std::min(plain, p.seconds);
        grouped = std::min(grouped, g.seconds);
        plainPages = p.pages;
        groupedPages = g.pages;
    }
    std::printf("%d rows without groups: %d pages (both passes) in %.2f s\n", kRows, plainPages, plain);
    std::printf("%d rows, a group every %d rows with sums: %d pages (both passes) in %.2f s\n", kRows, kRowsPerGroup,
                groupedPages, grouped);
    std::printf("grouped / without groups: %.2f (goal <= 1.30)\n", grouped / plain);
    return 0;
}
