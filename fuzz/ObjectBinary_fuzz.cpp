// Fuzzes the binary reader of stored objects: any bytes either raise StreamError or give
// objects that store, and read back to the same bytes.
#include "fuzz/StreamClasses.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::registerClasses();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    std::unique_ptr<plat::Component> read;
    try {
        read = plat::ReadObjectBinary(bytes, nullptr);
    } catch (const plat::StreamError &) {
        return 0;
    }
    fuzz::checkRoundTrip(
        *read, [](const plat::Component &c) { return plat::WriteObjectBinary(c); },
        [](const QByteArray &b) { return plat::ReadObjectBinary(b, nullptr); });
    return 0;
}
