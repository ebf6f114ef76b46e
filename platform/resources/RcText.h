#pragma once
// The quoted texts of a resource script's STRINGTABLE. The writer escapes what a resource
// compiler would otherwise read differently; the reader decodes a quoted text the way llvm-rc
// (our reference compiler) does, so a script we write reads back exactly as stored and compiles
// to the same texts.
//
// Escapes written: backslash as \\, double quote as "", CR as \r, LF as \n, tab as \t.
// Escapes read (the characters strictly between the quotes):
//   ""            a double quote
//   \\  \""       a backslash, a double quote
//   \n \r \t \T   LF, CR, tab (llvm-rc knows no \N or \R: those stay as written)
//   \a \A         U+0008 (what resource compilers make of it, not BEL)
//   \x \X + at most two hex digits, \ + at most three octal digits: a byte, decoded through
//                 the ANSI code page (no digit after \x gives U+0000); an octal value above 0xFF
//                 raises RcFormatError, as the compiler rejects it
//   \ + anything else, and a backslash at the very end: kept as written

#include "platform/text/CodePage.h"

#include <QString>
#include <QStringView>

namespace plat {

// A malformed script; the message says what was expected, what was found and where.
class RcFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

QString escapeRcText(QStringView text);
QString unescapeRcText(QStringView quoted, const CodePage &ansi = ansiCodePage());

// Index of the double quote that closes a quoted text whose opening quote is at openQuote: the
// first double quote not followed by another (a doubled quote belongs to the text), or -1.
qsizetype findClosingQuote(QStringView text, qsizetype openQuote);

} // namespace plat
