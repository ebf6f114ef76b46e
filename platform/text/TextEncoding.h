#pragma once
// The four text encodings files are read and written in, and their byte-order marks.
// Encoding never fails (see CodePage for the ANSI replacement rule; the Unicode encodings
// replace only a lone surrogate, and only in UTF-8, by "?"). Decoding never fails either:
// malformed UTF-8 becomes U+FFFD per bad sequence; UTF-16 input of odd length decodes its
// whole code units and one U+FFFD for the trailing byte; lone surrogates pass through.
// Decoding keeps a byte-order mark as the character U+FEFF: callers that want it gone
// skip the mark's bytes themselves (see detectByteOrderMark).

#include "platform/text/CodePage.h"

namespace plat {

enum class Encoding { Ansi, Utf8, Utf16LE, Utf16BE };

// The mark written at the start of a file: none for Ansi, EF BB BF, FF FE, FE FF.
QByteArray byteOrderMark(Encoding encoding);

struct DetectedMark {
    Encoding encoding = Encoding::Ansi;
    qsizetype length = 0; // bytes the mark occupies; 0 when there is none
};

// EF BB BF is UTF-8, FF FE UTF-16 little-endian, FE FF UTF-16 big-endian; anything else
// (including too few bytes) is the ANSI code page without a mark.
DetectedMark detectByteOrderMark(QByteArrayView bytes);

// The Ansi encoding uses the given code page (the process's ANSI code page by default).
Encoded encode(QStringView text, Encoding encoding, const CodePage &ansi = ansiCodePage());
QString decode(QByteArrayView bytes, Encoding encoding, const CodePage &ansi = ansiCodePage());

// Display name for messages ("ANSI (windows-1252)", "UTF-8", "UTF-16LE", "UTF-16BE").
QString encodingName(Encoding encoding, const CodePage &ansi = ansiCodePage());

} // namespace plat
