// Pages to their stream form and back: 10,000 pages of 60 text commands each are written, and
// read back, beside a baseline of copying the same bytes in memory. Also prints how large a
// page's stream form is against the text it carries: bytes = 2 * text bytes + overhead per
// command, with the overhead solved for.
#include "benchRatio.h"

#include "report/publish/ppDrwCmdPage.h"
#include "report/publish/ppDrwCmdText.h"

#include <QGuiApplication>
#include <cstring>

namespace {

constexpr int kPages = 10000;
constexpr int kCommands = 60;

// A page as a list report makes it: a header, a footer with the page number, and detail rows of
// three texts (number, English text, translation) with their export numbers.
std::unique_ptr<TppPage> makePage(int pageNo)
{
    auto page = std::make_unique<TppPage>();
    page->SetAbsolutePageNo(pageNo);
    page->SetAbsolutePageCount(kPages);
    page->SetPageNo(pageNo);
    page->SetPageCount(kPages);
    for (int i = 0; i < kCommands; ++i) {
        auto text = (i == kCommands - 1) ? std::make_unique<TppDrawVar>() : std::make_unique<TppDrawText>();
        const int row = i / 3;
        text->SetLeft(6350 + (i % 3) * 60000);
        text->SetTop(25400 + row * 4233);
        text->SetWidth(58000);
        text->SetHeight(4233);
        text->SetBandType(btDetail);
        text->SetBandSaveNo(pageNo * 20 + row);
        text->SetReportSaveNo(1000);
        text->SetComponentSaveNo(i % 3);
        switch (i % 3) {
        case 0: text->SetText(QString::number(43000 + pageNo * 20 + row)); break;
        case 1: text->SetText(QStringLiteral("Cannot generate report: page %1, row %2").arg(pageNo).arg(row)); break;
        default: text->SetText(QStringLiteral("Bericht kann nicht erstellt werden (%1)").arg(row)); break;
        }
        if (auto *var = dynamic_cast<TppDrawVar *>(text.get())) {
            var->SetVarType(vtPageSetDesc);
            var->SetText(ppPageSetDescText(pageNo, kPages));
        }
        page->AddDrawCommand(std::move(text));
    }
    return page;
}

// A hundred distinct pages, cycled through: enough that nothing is cached between pages.
struct Corpus {
    Corpus()
    {
        ppRegisterDrawCommandClasses();
        for (int i = 0; i < 100; ++i) {
            pages.push_back(makePage(i + 1));
            streams.push_back(pages.back()->SaveToBinary());
        }
        for (int i = 0; i < kPages; ++i)
            totalBytes += streams[static_cast<size_t>(i % 100)].size();
    }
    std::vector<std::unique_ptr<TppPage>> pages;
    std::vector<QByteArray> streams;
    qint64 totalBytes = 0;
};

const Corpus &corpus()
{
    static const Corpus c;
    return c;
}

void BM_CopyStreamBytes(benchmark::State &state)
{
    const Corpus &c = corpus();
    QByteArray target(c.streams.front().size() * 2, '\0');
    for (auto _ : state) {
        for (int i = 0; i < kPages; ++i) {
            const QByteArray &source = c.streams[static_cast<size_t>(i % 100)];
            std::memcpy(target.data(), source.constData(), static_cast<size_t>(source.size()));
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * kPages);
    state.SetBytesProcessed(state.iterations() * c.totalBytes);
}

void BM_WritePages(benchmark::State &state)
{
    const Corpus &c = corpus();
    for (auto _ : state)
        for (int i = 0; i < kPages; ++i) {
            QByteArray bytes = c.pages[static_cast<size_t>(i % 100)]->SaveToBinary();
            benchmark::DoNotOptimize(bytes);
        }
    state.SetItemsProcessed(state.iterations() * kPages);
}

void BM_ReadPages(benchmark::State &state)
{
    const Corpus &c = corpus();
    for (auto _ : state)
        for (int i = 0; i < kPages; ++i) {
            std::unique_ptr<TppPage> page = TppPage::LoadFromBinary(c.streams[static_cast<size_t>(i % 100)]);
            benchmark::DoNotOptimize(page.get());
        }
    state.SetItemsProcessed(state.iterations() * kPages);
}

BENCHMARK(BM_CopyStreamBytes)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_WritePages)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ReadPages)->Unit(benchmark::kMillisecond)->Iterations(2);

void printSizeFigure()
{
    const TppPage &page = *corpus().pages.front();
    qint64 textBytes = 0;
    for (int i = 0; i < page.GetDrawCommandCount(); ++i)
        textBytes += static_cast<const TppDrawText *>(page.GetDrawCommandForIndex(i))->GetText().toUtf8().size();
    const qint64 bytes = corpus().streams.front().size();
    std::printf("page stream: %lld bytes for %d commands carrying %lld bytes of text: 2 x text + %.1f bytes per command\n",
                static_cast<long long>(bytes), kCommands, static_cast<long long>(textBytes),
                double(bytes - 2 * textBytes) / kCommands);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    printSizeFigure();
    RatioReporter reporter("BM_CopyStreamBytes", 2000.0);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
