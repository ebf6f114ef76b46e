#pragma once
// Our own resource compiler for the scripts RcWriter writes: the script is decoded by its
// byte-order mark, its entries are read with RcReader (the escapes of RcText.h, as llvm-rc
// reads them) and written as a compiled resource file with ResWriter. As llvm-rc does, it
// rejects an identifier outside 0..65535 and one that occurs twice (RcFormatError), and keeps
// the script's order of blocks, so a module is byte for byte what llvm-rc makes of the script.

#include "platform/resources/ResWriter.h"
#include "platform/text/CodePage.h"

#include <QByteArray>
#include <QByteArrayView>

namespace plat {

// The script's strings in script order, checked.
QList<ResString> compileRcStrings(QByteArrayView script, const CodePage &ansi = ansiCodePage());
StringTable compileRcStringTable(QByteArrayView script, const CodePage &ansi = ansiCodePage());
QByteArray compileRcToRes(QByteArrayView script, uint16_t languageId = kResDefaultLanguage,
                          const CodePage &ansi = ansiCodePage());

} // namespace plat
