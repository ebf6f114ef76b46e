// Unit conversions, which run for every component on every page, beside a plain multiply and
// round of the same values (the least any conversion can cost).
#include "report/base/ppUtils.h"

#include "platform/graphics/Screen.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace {

constexpr int kValues = 1024;

// Inch values from 0 up to 10.23 in steps of 0.01; for example, i = 5 gives 0.05.
std::vector<float> inchValues()
{
    std::vector<float> values;
    for (int i = 0; i < kValues; ++i)
        values.push_back(0.01f * float(i));
    return values;
}

// Integer inputs for the conversions out of thousandths, i * 257, running from 0 up to 262,911
// (1023 * 257).
std::vector<int32_t> micronValues()
{
    std::vector<int32_t> values;
    for (int i = 0; i < kValues; ++i)
        values.push_back(i * 257);
    return values;
}

void BM_Baseline_MultiplyAndRound(benchmark::State &state)
{
    const std::vector<float> values = inchValues();
    // volatile keeps the factor from being folded into a constant, so the multiply and round run
    // every time, as they would in a conversion.
    volatile long double factor = 1000.0L / static_cast<long double>(0.03937f);
    // DoNotOptimize keeps each rounded result, so the compiler cannot drop the loop.
    for (auto _ : state)
        for (const float v : values)
            benchmark::DoNotOptimize(static_cast<int32_t>(rintl(v * factor)));
    // Counting items gives a rate per value, which the four benchmarks share for comparison.
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_Baseline_MultiplyAndRound);

void BM_ToMMThousandths_Inches(benchmark::State &state)
{
    const std::vector<float> values = inchValues();
    for (auto _ : state)
        for (const float v : values)
            benchmark::DoNotOptimize(ppToMMThousandths(v, utInches, pprtHorizontal, nullptr));
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_ToMMThousandths_Inches);

void BM_FromMMThousandths_ScreenPixels(benchmark::State &state)
{
    const std::vector<int32_t> values = micronValues();
    for (auto _ : state)
        for (const int32_t v : values)
            benchmark::DoNotOptimize(ppFromMMThousandths(v, utScreenPixels, pprtHorizontal, nullptr));
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_FromMMThousandths_ScreenPixels);

void BM_FromMMThousandths_Inches(benchmark::State &state)
{
    const std::vector<int32_t> values = micronValues();
    for (auto _ : state)
        for (const int32_t v : values)
            benchmark::DoNotOptimize(ppFromMMThousandths(v, utInches, pprtHorizontal, nullptr));
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_FromMMThousandths_Inches);

} // namespace

int main(int argc, char **argv)
{
    // An explicitly set QT_QPA_PLATFORM is kept; otherwise offscreen lets the benchmark run
    // without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // A fixed 96 pixels per inch keeps the screen-pixel timings independent of the machine's
    // display.
    plat::SetScreenPixelsPerInch(96);
    // Benchmark flags are read from argc and argv after QGuiApplication has taken its own.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
