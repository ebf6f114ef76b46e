// Fuzzes the text reader of stored definitions: any bytes either raise StreamError or give
// objects that store, and read back to the same stored text.
#include "fuzz/StreamClasses.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::registerClasses();
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    std::unique_ptr<plat::Component> read;
    try {
        read = plat::ReadObjectText(text, nullptr);
    } catch (const plat::StreamError &) {
        return 0;
    }
    fuzz::checkRoundTrip(
        *read, [](const plat::Component &c) { return plat::WriteObjectText(c); },
        [](const QByteArray &t) { return plat::ReadObjectText(t, nullptr); });
    return 0;
}
