// Fuzzes the module reader: any bytes either raise ResFormatError or give a table that survives
// being written and read again unchanged.
#include "platform/resources/ResReader.h"
#include "platform/resources/ResWriter.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const plat::StringTable table = plat::readStringTableRes(bytes);
        if (plat::readStringTableRes(plat::writeStringTableRes(table)) != table) {
            std::fputs("table changed on a write and read\n", stderr);
            std::abort();
        }
    } catch (const plat::ResFormatError &) {
    }
    return 0;
}
