// The preview's disk page cache: reading back one page of a 20,000-page cache costs the same for
// page 1, 10,000 and 20,000 (the directory is an index in memory), and little more than reading
// the same bytes at a known offset straight from the file into a buffer for the caller, the
// baseline. A read into one reused buffer, and decoding the page read back, are measured beside it.
#include "benchRatio.h"

#include "report/devices/ppPageCache.h"
#include "report/publish/ppDrwCmdPage.h"
#include "report/publish/ppDrwCmdText.h"

#include <QGuiApplication>
#include <QString>

#include <unistd.h>

namespace {

constexpr int kPages = 20000;
constexpr int kDistinct = 100;

// A page of the String Sets report's size: 60 rows of three texts.
QByteArray pageStream(int pageNo)
{
    TppPage page;
    page.PrinterSetup().SetmmPaperWidth(210000);
    page.PrinterSetup().SetmmPaperHeight(297000);
    page.SetAbsolutePageNo(pageNo);
    page.SetFinal(true);
    for (int i = 0; i < 180; ++i) {
        auto text = std::make_unique<TppDrawText>();
        text->SetLeft(6350 + (i % 3) * 60000);
        text->SetTop(25400 + (i / 3) * 4233);
        text->SetWidth(58000);
        text->SetHeight(4233);
        text->SetText(QStringLiteral("Cannot generate report: page %1, row %2").arg(pageNo).arg(i / 3));
        page.AddDrawCommand(std::move(text));
    }
    return page.SaveToBinary();
}

struct Fixture {
    Fixture()
    {
        ppRegisterDrawCommandClasses();
        for (int i = 0; i < kDistinct; ++i)
            streams.push_back(pageStream(i + 1));
        int64_t offset = 0;
        for (int n = 1; n <= kPages; ++n) {
            const QByteArray &bytes = streams[static_cast<size_t>((n - 1) % kDistinct)];
            TppCachedPageInfo info;
            info.PageNo = n;
            info.LastPage = n == kPages;
            cache.AddPageData(info, bytes);
            offsets.push_back(offset);
            offset += bytes.size();
        }
    }
    TppPageCacheFile cache;
    std::vector<QByteArray> streams;
    std::vector<int64_t> offsets; // of page n at [n - 1]
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// The same bytes read at a known offset into a buffer handed to the caller (fresh), or into one
// buffer used again (reused).
void rawRead(benchmark::State &state, int pageNo, bool fresh)
{
    Fixture &f = fixture();
    const QByteArray &expected = f.streams[static_cast<size_t>((pageNo - 1) % kDistinct)];
    QByteArray bytes(expected.size(), '\0');
    for (auto _ : state) {
        if (fresh)
            bytes = QByteArray(expected.size(), Qt::Uninitialized);
        const ssize_t got = ::pread(f.cache.PagesHandle(), bytes.data(), static_cast<size_t>(bytes.size()),
                                    static_cast<off_t>(f.offsets[static_cast<size_t>(pageNo - 1)]));
        benchmark::DoNotOptimize(got);
        benchmark::DoNotOptimize(bytes.data());
    }
}

void getPageData(benchmark::State &state, int pageNo)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        std::optional<QByteArray> bytes = f.cache.GetPageData(pageNo);
        benchmark::DoNotOptimize(bytes);
    }
}

void getPage(benchmark::State &state, int pageNo)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        std::unique_ptr<TppPage> page = f.cache.GetPageForPageNo(pageNo);
        benchmark::DoNotOptimize(page.get());
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    fixture();
    benchmark::RegisterBenchmark("RawRead_10000", [](benchmark::State &s) { rawRead(s, 10000, true); })->MinTime(0.5);
    benchmark::RegisterBenchmark("RawReadReusedBuffer_10000", [](benchmark::State &s) { rawRead(s, 10000, false); })
        ->MinTime(0.5);
    for (int k : {1, 10000, 20000})
        benchmark::RegisterBenchmark(("GetPageData_" + std::to_string(k)).c_str(),
                                     [k](benchmark::State &s) { getPageData(s, k); })
            ->MinTime(0.5);
    benchmark::RegisterBenchmark("GetPageDecoded_10000", [](benchmark::State &s) { getPage(s, 10000); })->MinTime(0.5);
    RatioReporter reporter("RawRead_10000", 1.5);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
