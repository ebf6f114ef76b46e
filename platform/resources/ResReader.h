#pragma once
// Reads the string table of a compiled 32-bit resource file (.res). Every byte is bounds-checked:
// bad input raises ResFormatError naming what was expected and the byte offset, never reads past
// the end. Accepted: the empty 32-byte leading entry first (anything else is not a resource file),
// then resources of any type; RT_STRING (type 6) resources with an ordinal block id are decoded,
// all others skipped. Where a module holds an identifier in more than one language, the first
// non-empty text in file order wins. Empty texts are absent. A missing final padding is accepted.

#include "platform/resources/StringTable.h"

#include <QByteArrayView>
#include <QString>

namespace plat {

StringTable readStringTableRes(QByteArrayView bytes);

// The string table of a module file; a file that cannot be read raises RcFileError.
StringTable readStringTableResFile(const QString &path);

} // namespace plat
