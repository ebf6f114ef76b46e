#pragma once
// Writes one STRINGTABLE resource script from an ordered list of strings. Layout, in order:
// the byte-order mark of the flavour (none for Ansi, FF FE for Unicode), "STRINGTABLE" CR LF
// "{" CR LF, per string a blank, the resource identifier (IDNo + 43000) in decimal, a comma, a
// blank and the escaped text in double quotes (see RcText.h) with CR LF, and finally "}" with no
// line end. Ansi encodes with the ANSI code page, Unicode with UTF-16 little-endian.
// Strings are written in the order given; identifiers are not checked for duplicates.

#include "platform/text/CodePage.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>

namespace plat {

// A string's resource identifier is its number plus this base.
inline constexpr int32_t kRcIdentifierBase = 43000;

enum class RcFlavour { Ansi, Unicode };

struct RcString {
    int32_t IDNo = 0;
    QString text;

    bool operator==(const RcString &) const = default;
};

struct RcScript {
    QByteArray bytes;
    // IDNo of every string that lost characters to the ANSI code page (always empty for Unicode).
    QList<int32_t> lossyIDNos;
};

RcScript writeRcScript(const QList<RcString> &strings, RcFlavour flavour,
                       const CodePage &ansi = ansiCodePage());

} // namespace plat
