// Fuzzes the translation memory's readers of gettext catalogues. The input is a file's bytes,
// read once as an MO file and once as a PO file: each read must end in messages or a gettext
// error, never anything else, and an MO file's tables must never be followed outside the file.
#include "translator/stGettextFile.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

void readAs(const QString &file, TstGettextCatalog (*reader)(const QString &, const TstGettextMessage &))
{
    try {
        reader(file, [](const QString &source, const QString &target) {
            if (source.isEmpty() || target.isEmpty()) {
                std::fputs("a message without its text or its translation\n", stderr);
                std::abort();
            }
        });
    } catch (const EGettextError &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString file = QDir::temp().filePath(QStringLiteral("GettextReader_fuzz_%1").arg(getpid()));
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            out.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size)) {
            std::fputs("the input cannot be written to a file\n", stderr);
            std::abort();
        }
    }
    readAs(file, &stReadMoFile);
    readAs(file, &stReadPoFile);
    QFile::remove(file);
    return 0;
}
