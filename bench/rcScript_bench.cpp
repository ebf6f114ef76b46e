// Resource scripts and modules for one string set of the benchmark size (5,000 strings, and
// 20,000 to show the cost grows with the strings only). Baseline: Qt's own UTF-8 conversion of
// the same texts, measured in the same run.
#include "platform/resources/RcCompiler.h"
#include "platform/resources/RcReader.h"
#include "platform/resources/RcWriter.h"
#include "platform/resources/ResReader.h"
#include "platform/text/TextEncoding.h"

#include <benchmark/benchmark.h>

namespace {

// Ids start at 1. Each text holds quotes, a backslash, angle brackets and non-ASCII letters, plus
// its index, so no two entries are equal.
QList<plat::RcString> strings(int count)
{
    QList<plat::RcString> out;
    for (int i = 0; i < count; ++i)
        out.append({i + 1, QStringLiteral("Drucke Seite <page>, \"Bericht\" %1 – Größe\\Übersicht").arg(i)});
    return out;
}

// Concatenates the texts with no separator, giving the one string the baseline converts.
QString joined(const QList<plat::RcString> &list)
{
    QString all;
    for (const auto &s : list)
        all += s.text;
    return all;
}

void Baseline_QtToUtf8(benchmark::State &state)
{
    // Strings are built outside the loop, so only the conversion is timed.
    const QString all = joined(strings(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(all.toUtf8());
    // Combined with Complexity() at registration, this lets the library fit growth across the
    // 5,000 and 20,000 runs.
    state.SetComplexityN(state.range(0));
}

void WriteAnsi(benchmark::State &state)
{
    const auto list = strings(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(plat::writeRcScript(list, plat::RcFlavour::Ansi));
    state.SetComplexityN(state.range(0));
}

void WriteUnicode(benchmark::State &state)
{
    const auto list = strings(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(plat::writeRcScript(list, plat::RcFlavour::Unicode));
    state.SetComplexityN(state.range(0));
}

void ReadUnicode(benchmark::State &state)
{
    // The script is written once up front; the loop times decoding plus parsing the entries.
    const QByteArray bytes = plat::writeRcScript(strings(int(state.range(0))), plat::RcFlavour::Unicode).bytes;
    for (auto _ : state)
        benchmark::DoNotOptimize(plat::readRcEntries(plat::decodeRcScript(bytes).text));
    state.SetComplexityN(state.range(0));
}

void CompileToModule(benchmark::State &state)
{
    // The Unicode script's bytes are made once; only compilation is timed.
    const QByteArray bytes = plat::writeRcScript(strings(int(state.range(0))), plat::RcFlavour::Unicode).bytes;
    for (auto _ : state)
        benchmark::DoNotOptimize(plat::compileRcToRes(bytes));
    state.SetComplexityN(state.range(0));
}

void ReadModule(benchmark::State &state)
{
    // The module is compiled once here, so the loop times only the string-table read.
    const QByteArray res =
        plat::compileRcToRes(plat::writeRcScript(strings(int(state.range(0))), plat::RcFlavour::Unicode).bytes);
    for (auto _ : state)
        benchmark::DoNotOptimize(plat::readStringTableRes(res));
    state.SetComplexityN(state.range(0));
}

} // namespace

// Each benchmark runs at 5,000 and 20,000 strings, and Complexity() reports the fitted growth
// between them.
BENCHMARK(Baseline_QtToUtf8)->Arg(5000)->Arg(20000)->Complexity();
BENCHMARK(WriteAnsi)->Arg(5000)->Arg(20000)->Complexity();
BENCHMARK(WriteUnicode)->Arg(5000)->Arg(20000)->Complexity();
BENCHMARK(ReadUnicode)->Arg(5000)->Arg(20000)->Complexity();
BENCHMARK(CompileToModule)->Arg(5000)->Arg(20000)->Complexity();
BENCHMARK(ReadModule)->Arg(5000)->Arg(20000)->Complexity();
// The library supplies main here; no Qt application object is created.
BENCHMARK_MAIN();
