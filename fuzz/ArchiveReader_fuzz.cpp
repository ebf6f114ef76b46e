// Fuzzes reading a report archive as a viewer does: open it, count its pages, read each one. Any
// bytes either raise EPrintError (when the archive opens or when a page is read) or give pages;
// no input makes the reader hold more than the archive's size allows (the run's memory limit
// catches what would).
#include "report/devices/ppFilDevArchive.h"

#include "platform/graphics/Screen.h"

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The input lives in a file in memory: the reader is given its name, as it is given a file.
int archiveFile = -1;
QString archiveName;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    plat::SetScreenPixelsPerInch(96);
    ppRegisterDrawCommandClasses();
    archiveFile = memfd_create("archive", 0);
    if (archiveFile < 0) {
        std::perror("memfd_create");
        std::abort();
    }
    archiveName = QStringLiteral("/proc/self/fd/%1").arg(archiveFile);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (ftruncate(archiveFile, 0) != 0 || pwrite(archiveFile, data, size, 0) != static_cast<ssize_t>(size)) {
        std::perror("writing the archive");
        std::abort();
    }
    try {
        TppArchiveReader reader(archiveName);
        for (int32_t i = 0; i < reader.GetPageCount(); ++i) {
            try {
                const std::unique_ptr<TppPage> page = reader.ReadPage(i);
                if (page->GetAbsolutePageNo() != reader.GetPageNo(i)) {
                    std::fputs("a page read does not have the number its index gives\n", stderr);
                    std::abort();
                }
            } catch (const EPrintError &) {
            }
        }
    } catch (const EPrintError &) {
    }
    return 0;
}
