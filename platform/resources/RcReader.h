#pragma once
// Reads the entries of a STRINGTABLE script without parsing the resource-script language: the
// text is scanned for a number, a comma and a quoted text. Scan rules:
//  - the next comma at or after the scan position starts an entry; text without commas
//    (the STRINGTABLE line, braces, blank lines) is passed over;
//  - the five characters just before the comma are the identifier (leading blanks allowed,
//    an optional sign, then digits only; anything else raises RcFormatError);
//  - the entry's text lies between the first double quote after the comma and its closing
//    quote (findClosingQuote: a doubled quote stays inside); a comma inside it is harmless, as
//    the scan continues after the closing quote.
// Two inputs the rules leave open:
//  - a comma with no complete quoted text after it yields nothing and ends the scan (no later
//    comma can have one either), so a script is never read in an endless loop and no entry with
//    a made-up text is produced;
//  - a comma fewer than five characters from the start of the text has no complete identifier
//    before it: that entry is skipped (scan continues after its quoted text) and nothing before
//    the start of the text is read.
// The decoded text of a script keeps a leading U+FEFF from its byte-order mark; the scan passes
// over it like any other character without a comma.

#include "platform/resources/RcText.h"
#include "platform/text/TextEncoding.h"

#include <QByteArrayView>
#include <QList>
#include <cstdint>
#include <optional>

namespace plat {

struct RcEntry {
    int32_t identifier = 0; // the resource identifier as written (IDNo + 43000 in our scripts)
    QString text;           // unescaped (RcText.h)
};

struct RcDecodedScript {
    Encoding encoding = Encoding::Ansi;
    QString text;
};

// The encoding from the byte-order mark (UTF-8, UTF-16 LE or BE; none: the ANSI code page) and
// the whole file decoded with it, mark included.
RcDecodedScript decodeRcScript(QByteArrayView bytes, const CodePage &ansi = ansiCodePage());

// The next entry at or after position, or nullopt when there is none. On return position is the
// index of the entry's closing quote (or the end of the text when nothing is left).
std::optional<RcEntry> readRcEntry(QStringView text, qsizetype &position,
                                   const CodePage &ansi = ansiCodePage());

// Every entry of a decoded script, in order.
QList<RcEntry> readRcEntries(QStringView text, const CodePage &ansi = ansiCodePage());

} // namespace plat
