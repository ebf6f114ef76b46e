#pragma once
// Our own resource compiler for the scripts RcWriter writes: the script is decoded by its
// byte-order mark, its entries are read with RcReader (the escapes of RcText.h, as llvm-rc
// reads them) and written as a compiled resource file with ResWriter. As llvm-rc does, it
// rejects an identifier outside 0..65535 and one that occurs twice (RcFormatError).

#include "platform/resources/StringTable.h"
#include "platform/text/CodePage.h"

#include <QByteArray>
#include <QByteArrayView>

namespace plat {

StringTable compileRcStringTable(QByteArrayView script, const CodePage &ansi = ansiCodePage());
QByteArray compileRcToRes(QByteArrayView script, uint16_t languageId = kResDefaultLanguage,
                          const CodePage &ansi = ansiCodePage());

} // namespace plat
