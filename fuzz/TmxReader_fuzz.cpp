// Fuzzes the TMX reader of the translation memory. The input is a file's bytes. Reading must
// end in units or a TMX error, never anything else; every unit read must survive a write and a
// second read unchanged, in the same order.
#include "translator/stTmxFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

[[noreturn]] void fault(const char *what)
{
    std::fputs(what, stderr);
    std::abort();
}

using Units = std::vector<std::pair<QString, QString>>;

Units read(QIODevice &device)
{
    Units units;
    stReadTmx(device, QStringLiteral("input.tmx"), {QStringLiteral("de-DE")},
              [&](const QString &source, const QString &target) { units.emplace_back(source, target); });
    return units;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer buffer(&input);
    buffer.open(QIODevice::ReadOnly);
    Units units;
    try {
        units = read(buffer);
    } catch (const ETmxError &) {
        return 0;
    }
    if (units.empty())
        return 0;
    static const QString file = QDir::temp().filePath(QStringLiteral("TmxReader_fuzz_%1.tmx").arg(getpid()));
    Units written;
    {
        TstTmxWriter writer(file, QStringLiteral("en-US"), QStringLiteral("de-DE"));
        for (const auto &[source, target] : units)
            if (writer.Add(source, target, QStringLiteral("fuzz")))
                written.emplace_back(source, target);
        writer.Commit();
    }
    QFile again(file);
    if (!again.open(QIODevice::ReadOnly))
        fault("the written file cannot be opened\n");
    try {
        if (read(again) != written)
            fault("units changed on a write and a second read\n");
    } catch (const ETmxError &) {
        fault("the reader refuses the writer's own file\n");
    }
    again.remove();
    return 0;
}
