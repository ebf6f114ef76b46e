// Fuzzes the device-settings decoder: any bytes either raise PrintError or decode to settings
// that encode to exactly the same bytes.
#include "platform/printing/DeviceSettings.h"
#include "platform/printing/PrintError.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray block(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        if (plat::DeviceSettings::decode(block).encode() != block) {
            std::fputs("a decoded block encodes to other bytes\n", stderr);
            std::abort();
        }
    } catch (const plat::PrintError &) {
    }
    return 0;
}
