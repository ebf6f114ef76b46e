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
// A script that is damaged is refused with RcFormatError naming line and column, never read
// in part (the rest of the file would be lost without a word):
//  - a comma with no quoted text after it, or a quoted text not closed on its line (the script
//    was cut inside an entry, or the text holds a raw line break, which the format cannot carry);
//  - after the closing quote anything but the end of the line or text, "}", END, a "//"
//    comment or the next entry's identifier (an undoubled quote inside the text);
//  - a block opened before the first entry ("{" or BEGIN) that is not closed after the last
//    (a cut between two entries);
//  - a NUL character in a text, typed raw or written as an escape.
// A comma fewer than five characters from the start of the text has no complete identifier
// before it: that entry is skipped (scan continues after its quoted text) and nothing before
// the start of the text is read.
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
