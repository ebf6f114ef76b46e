/*
 * Compiles the string table of a resource script. The script is decoded with the ANSI code page
 * and its entries are read. Each entry's identifier is checked against the 0..65535 range and for
 * duplicates. The result is a list, a map, or .res bytes tagged with a language identifier.
 */
#include "platform/resources/RcCompiler.h"

#include "platform/resources/RcReader.h"
#include <set>

namespace plat {

QList<ResString> compileRcStrings(QByteArrayView script, const CodePage &ansi)
{
    const RcDecodedScript decoded = decodeRcScript(script, ansi);
    QList<ResString> strings;
    std::set<int32_t> seen;
    for (RcEntry &entry : readRcEntries(decoded.text, ansi)) {
        // Identifiers must fit uint16_t before the narrowing below; a duplicate raises an error
        // instead of silently overwriting an earlier entry.
        if (entry.identifier < 0 || entry.identifier > 0xFFFF)
            throw RcFormatError("identifier " + std::to_string(entry.identifier) + " is outside 0..65535");
        if (!seen.insert(entry.identifier).second)
            throw RcFormatError("identifier " + std::to_string(entry.identifier) + " occurs more than once");
        strings.append({uint16_t(entry.identifier), std::move(entry.text)});
    }
    return strings;
}

StringTable compileRcStringTable(QByteArrayView script, const CodePage &ansi)
{
    StringTable table;
    for (auto &[identifier, text] : compileRcStrings(script, ansi))
        table.emplace(identifier, std::move(text));
    return table;
}

QByteArray compileRcToRes(QByteArrayView script, uint16_t languageId, const CodePage &ansi)
{
    return writeStringListRes(compileRcStrings(script, ansi), languageId);
}

} // namespace plat
