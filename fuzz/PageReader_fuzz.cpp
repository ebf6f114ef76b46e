// Fuzzes reading a page from its binary stream form: any bytes either raise plat::StreamError or
// give a page that is written and read back as an equal page. The printer setup may settle its
// paper on the first write (a stored paper code is resolved against the printer's list), so the
// stream form must be stable from the second write on.
#include "report/publish/ppDrwCmdPage.h"

#include "platform/graphics/Screen.h"
#include "platform/streaming/StreamValue.h"

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    plat::SetScreenPixelsPerInch(96);
    ppRegisterDrawCommandClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    std::unique_ptr<TppPage> page;
    try {
        page = TppPage::LoadFromBinary(bytes);
    } catch (const plat::StreamError &) {
        return 0;
    }
    const std::unique_ptr<TppPage> again = TppPage::LoadFromBinary(page->SaveToBinary());
    const QByteArray written = again->SaveToBinary();
    const std::unique_ptr<TppPage> third = TppPage::LoadFromBinary(written);
    if (!page->EqualTo(*again) || !again->EqualTo(*third) || third->SaveToBinary() != written) {
        std::fputs("page changed on a write and read\n", stderr);
        std::abort();
    }
    return 0;
}
