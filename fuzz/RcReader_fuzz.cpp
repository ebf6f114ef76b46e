// Fuzzes the script reader and our compiler: any bytes either raise RcFormatError/ResFormatError
// or give a module that reads back as exactly the table the compiler made.
#include "platform/resources/RcCompiler.h"
#include "platform/resources/RcReader.h"
#include "platform/resources/ResReader.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const plat::CodePage ansi = plat::CodePage::windows1252();
    try {
        const plat::RcDecodedScript script = plat::decodeRcScript(bytes, ansi);
        plat::readRcEntries(script.text, ansi);
        plat::StringTable table = plat::compileRcStringTable(bytes, ansi);
        std::erase_if(table, [](const auto &entry) { return entry.second.isEmpty(); });
        if (plat::readStringTableRes(plat::compileRcToRes(bytes, plat::kResDefaultLanguage, ansi)) != table) {
            std::fputs("compiled module does not read back as the compiled table\n", stderr);
            std::abort();
        }
    } catch (const plat::RcFormatError &) {
    } catch (const plat::ResFormatError &) {
        // a text longer than a module can hold
    }
    return 0;
}
