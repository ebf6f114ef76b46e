// Wrapping a 2,000-word text into a 60 mm column, beside measuring the same text's width once on
// the same canvas (the least a wrapper that measures through the font can cost).
#include "report/model/ppPlainText.h"

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Screen.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

namespace {

// Builds the same text on every call: the fixed seed drives a linear congruential generator, so
// separate runs measure identical input.
QString text2000Words()
{
    static const char *const words[] = {"the", "translator", "renders", "strings", "of", "a", "report",
                                        "library", "into", "another", "language", "with", "care", "and",
                                        "patience", "while", "previewing", "every", "page", "quickly"};
    QString text;
    uint32_t seed = 12345;
    for (int i = 0; i < 2000; ++i) {
        // The unsigned arithmetic wraps modulo 2^32, which is defined behaviour, so the sequence
        // is the same on every platform.
        seed = seed * 1103515245u + 12345u;
        // About one separator in 40 is a CR LF line break instead of a blank, so the wrapper also
        // meets hard breaks; the first word has no separator before it.
        if (i > 0)
            text += (seed >> 8) % 40 == 0 ? QStringLiteral("\r\n") : QStringLiteral(" ");
        // Bits 16 and up pick the word, and % 20 keeps the index inside the 20-entry table.
        text += QString::fromLatin1(words[(seed >> 16) % 20]);
    }
    return text;
}

void BM_Baseline_MeasureWholeTextOnce(benchmark::State &state)
{
    const QString text = text2000Words();
    auto canvas = plat::Canvas::CreateScreenCanvas();
    // Uses the default font, the same one BM_WordWrap hands to WordWrap, so both benchmarks
    // measure the same glyphs.
    canvas->SetFont(plat::Font());
    for (auto _ : state)
        benchmark::DoNotOptimize(canvas->TextWidth(text));
}
BENCHMARK(BM_Baseline_MeasureWholeTextOnce)->Unit(benchmark::kMillisecond);

void BM_WordWrap_2000Words_60mm(benchmark::State &state)
{
    const QString text = text2000Words();
    const plat::Font font;
    // The width of 60000 is the 60 mm column in thousandths of a millimetre; the height in the
    // same units is ten metres.
    const TppRect column{0, 0, 60000, 10000000};
    QStringList lines;
    for (auto _ : state) {
        // Reset on every iteration so each wrap starts from the beginning of the text.
        int32_t position = 0;
        TppPlainText::WordWrap(text, column, taLeftJustified, false, font, false, 0, nullptr, nullptr, position, lines);
        benchmark::DoNotOptimize(lines);
    }
    // Reports the line count from the last iteration next to the timing.
    state.counters["lines"] = double(lines.size());
}
BENCHMARK(BM_WordWrap_2000Words_60mm)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Falls back to the offscreen platform only when none is set, so the benchmark runs without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // A fixed 96 pixels per inch keeps screen-pixel conversions the same on every machine.
    plat::SetScreenPixelsPerInch(96);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
