#include "platform/resources/RcCompiler.h"

#include "platform/resources/RcReader.h"
#include "platform/resources/ResWriter.h"

namespace plat {

StringTable compileRcStringTable(QByteArrayView script, const CodePage &ansi)
{
    const RcDecodedScript decoded = decodeRcScript(script, ansi);
    StringTable table;
    for (RcEntry &entry : readRcEntries(decoded.text, ansi)) {
        if (entry.identifier < 0 || entry.identifier > 0xFFFF)
            throw RcFormatError("identifier " + std::to_string(entry.identifier) + " is outside 0..65535");
        if (!table.emplace(uint16_t(entry.identifier), std::move(entry.text)).second)
            throw RcFormatError("identifier " + std::to_string(entry.identifier) + " occurs more than once");
    }
    return table;
}

QByteArray compileRcToRes(QByteArrayView script, uint16_t languageId, const CodePage &ansi)
{
    return writeStringTableRes(compileRcStringTable(script, ansi), languageId);
}

} // namespace plat
