// What a text costs per printed record: a display format applied to an integer, a float and a
// date beside Qt's own locale conversion of the same values (the least any formatting costs); and
// a data-aware text placed on a band for one record (its text read from the pipeline, formatted,
// measured) beside one raw QFontMetrics width of the same text.
#include "report/engine/ppReport.h"
#include "report/model/ppBands.h"
#include "report/model/ppDisplayFormat.h"
#include "report/model/ppVar.h"

#include "platform/graphics/Screen.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLocale>
#include <benchmark/benchmark.h>

namespace {

constexpr int kValues = 1000;

// Each value is converted three ways (the integer 43000 + i, the float i * 1.25 to two decimals,
// the date i days after a fixed start), so items count kValues * 3 and the rate is per conversion,
// comparable with each display-format benchmark's rate per value.
void BM_Baseline_QLocaleToString(benchmark::State &state)
{
    // The default locale is the one main sets before any benchmark runs, so the baseline does not
    // depend on the machine's own locale.
    const QLocale locale;
    for (auto _ : state)
        for (int i = 0; i < kValues; ++i) {
            benchmark::DoNotOptimize(locale.toString(43000 + i));
            benchmark::DoNotOptimize(locale.toString(i * 1.25, 'f', 2));
            benchmark::DoNotOptimize(locale.toString(QDate(2026, 1, 1).addDays(i), QStringLiteral("M/d/yy")));
        }
    state.SetItemsProcessed(state.iterations() * kValues * 3);
}
BENCHMARK(BM_Baseline_QLocaleToString);

void BM_DisplayFormat_Integer(benchmark::State &state)
{
    const QString format = QStringLiteral("#,0");
    for (auto _ : state)
        for (int i = 0; i < kValues; ++i)
            benchmark::DoNotOptimize(TppDisplayFormat::Format(format, dtInteger, 43000 + i));
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_DisplayFormat_Integer);

void BM_DisplayFormat_Float(benchmark::State &state)
{
    // The values run from 0 to 1248.75 and are never negative, so only the text before the ';' is
    // ever chosen by the values given here.
    const QString format = QStringLiteral("#,0.00;(#,0.00)");
    for (auto _ : state)
        for (int i = 0; i < kValues; ++i)
            benchmark::DoNotOptimize(TppDisplayFormat::Format(format, dtDouble, i * 1.25));
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_DisplayFormat_Float);

void BM_DisplayFormat_Date(benchmark::State &state)
{
    const QString format = QStringLiteral("m/d/yy");
    for (auto _ : state)
        for (int i = 0; i < kValues; ++i)
            benchmark::DoNotOptimize(TppDisplayFormat::Format(format, dtDate, QDate(2026, 1, 1).addDays(i)));
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_DisplayFormat_Date);

// One field of kValues records.
class Records : public TppDataPipeline {
public:
    bool GetActive() const override { return FOpen; }
    // Every field name reads the same value, 43000 + FPos, so record i yields the same integer the
    // display-format benchmarks format.
    QVariant GetFieldValue(const QString &) override { return 43000 + FPos; }
    TppDataType GetFieldDataType(const QString &) override { return dtInteger; }
    int GetFieldCount() override { return 1; }
    int IndexOfFieldName(const QString &name) override { return name == QStringLiteral("idno") ? 0 : -1; }

protected:
    bool CheckBOF() override { return FPos == 0; }
    // End of data holds on the last record itself (FPos 999 when kValues is 1000), not one past
    // it.
    bool CheckEOF() override { return FPos >= kValues - 1; }
    void OpenDataSet() override { FOpen = true; }
    void CloseDataSet() override { FOpen = false; }
    void GotoFirstRecord() override
    {
        FPos = 0;
        TppDataPipeline::GotoFirstRecord();
    }
    int TraverseBy(int count) override
    {
        // Moves are clamped to the records that exist: from FPos 998 a count of 5 reaches 999 and
        // reports 1 moved; from 999 it reports 0.
        const int target = std::clamp(FPos + count, 0, kValues - 1);
        const int moved = target - FPos;
        FPos = target;
        return moved;
    }

private:
    bool FOpen = false;
    int FPos = 0;
};

// The using-declaration puts SetPrinting in the public section so the benchmark can switch the
// report's printing state itself.
class PrintingReport : public TppReport {
public:
    using TppReport::TppReport;
    ~PrintingReport() override { BeforeDestruction(); }
    using TppReport::SetPrinting;
};

void BM_Baseline_FontMetricsWidth(benchmark::State &state)
{
    // Widths are taken at 96 pixels per inch, the same resolution main gives the report side, so
    // both measure the same font size.
    const QFontMetrics metrics(plat::Font().ToQFont(96));
    for (auto _ : state)
        for (int i = 0; i < kValues; ++i)
            benchmark::DoNotOptimize(metrics.horizontalAdvance(QString::number(43000 + i)));
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_Baseline_FontMetricsWidth);

void BM_DataTextPerRecord(benchmark::State &state)
{
    plat::Component form;
    Records pipeline;
    PrintingReport report(&form);
    report.PrinterSetup().SetmmPaperWidth(215900);
    report.PrinterSetup().SetmmPaperHeight(279401);
    // The pipeline is opened and printing switched on before the timed loop, so each iteration
    // holds only the per-record steps.
    auto *band = report.AddBand(std::make_unique<TppDetailBand>(&form));
    auto *text = band->AddObject(std::make_unique<TppDBText>(&form));
    text->SetDataPipeline(&pipeline);
    text->SetDataField(QStringLiteral("idno"));
    text->SetDisplayFormat(QStringLiteral("#,0"));
    text->SetAutoSize(true);
    pipeline.Open();
    report.SetPrinting(true);
    band->SetPrintPosRect(TppRect{0, 0, 203200, 250000});
    band->SetPageBottom(270000);
    for (auto _ : state) {
        // The previous iteration leaves the pipeline clamped on the last record; without First
        // every record after the first iteration would read 43999.
        pipeline.First();
        for (int i = 0; i < kValues; ++i) {
            // For each record the text goes through BeforePrint, Compute and CalcPrintPosition in
            // that order, then the pipeline moves on.
            text->BeforePrint();
            text->Compute();
            text->CalcPrintPosition();
            pipeline.Next();
        }
    }
    report.SetPrinting(false);
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_DataTextPerRecord);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    plat::SetScreenPixelsPerInch(96);
    // Fixing US English keeps both the Qt baseline and the display formats on one locale whatever
    // the machine's setting.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ppRegisterReportClasses();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
