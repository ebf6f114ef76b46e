#pragma once
// Writes a string table as a compiled 32-bit resource file (.res), laid out as llvm-rc and
// windres lay it out: the empty 32-byte leading entry, then one RT_STRING (type 6) resource
// per block of 16 identifiers that holds a given identifier, in the order in which each block's
// first identifier is given (a script's order, as the compilers keep it). Block id
// = identifier / 16 + 1; the block's data is 16 counted strings (a 16-bit length in UTF-16
// code units, then the units, no terminator; length 0 for a missing text). Every entry is
// padded to a multiple of four bytes. Memory flags 0x1030 (moveable, pure, discardable).
// A text longer than 65535 code units, or an identifier given twice, raises ResFormatError.

#include "platform/resources/StringTable.h"

#include <QByteArray>
#include <QList>
#include <utility>

namespace plat {

using ResString = std::pair<uint16_t, QString>;

QByteArray writeStringListRes(const QList<ResString> &strings, uint16_t languageId = kResDefaultLanguage);
// The table in ascending order of identifiers.
QByteArray writeStringTableRes(const StringTable &table, uint16_t languageId = kResDefaultLanguage);

} // namespace plat
