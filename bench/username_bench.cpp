// Reading a definition of N data pipelines that all carry the same user name, so each one read
// is given the first free number after it ("Same", "Same1", "Same2", ...), beside the baseline
// of the same definition with N different user names, read in the same run. The time per
// pipeline must stay flat from 100 to 10,000 pipelines, and the ratio same / different with it:
// making a name unique must not cost more the more names there are.
#include "report/data/ppDBPipe.h"

#include "platform/streaming/ObjectStream.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace {

// One root pipeline holding `count` pipelines as its children, as a stored definition has them.
QByteArray definition(int count, bool sameName)
{
    QByteArray text = "object ppRoot: TppDBPipeline\n";
    for (int i = 1; i <= count; ++i) {
        const QByteArray userName = sameName ? QByteArray("Same") : "Pipe" + QByteArray::number(i) + "x";
        text += "  object ppPipeline" + QByteArray::number(i) + ": TppDBPipeline\n    UserName = '" + userName
            + "'\n  end\n";
    }
    return text + "end\n";
}

void readDefinition(benchmark::State &state, bool sameName)
{
    const int count = static_cast<int>(state.range(0));
    const QByteArray text = definition(count, sameName);
    for (auto _ : state) {
        plat::Component form;
        std::unique_ptr<plat::Component> root = plat::ReadObjectText(text, &form);
        benchmark::DoNotOptimize(root.get());
    }
    state.counters["per pipeline"] =
        benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_DifferentUserNames(benchmark::State &state)
{
    readDefinition(state, false);
}

void BM_SameUserName(benchmark::State &state)
{
    readDefinition(state, true);
}

BENCHMARK(BM_DifferentUserNames)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SameUserName)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Prints, per count, the time per pipeline of both readings and their ratio.
class PerPipelineReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            const auto counter = run.counters.find("per pipeline");
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && counter != run.counters.end())
                FPerPipeline[run.run_name.args][run.run_name.function_name] = counter->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const auto &[count, times] : FPerPipeline) {
            const auto same = times.find("BM_SameUserName");
            const auto different = times.find("BM_DifferentUserNames");
            if (same == times.end() || different == times.end() || different->second <= 0)
                continue;
            std::printf("%s pipelines: same name %.2f us, different names %.2f us per pipeline, ratio %.2f\n",
                        count.c_str(), same->second * 1e6, different->second * 1e6, same->second / different->second);
        }
    }

private:
    std::map<std::string, std::map<std::string, double>> FPerPipeline; // count -> benchmark -> seconds
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ppRegisterDataClasses();
    benchmark::Initialize(&argc, argv);
    PerPipelineReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
