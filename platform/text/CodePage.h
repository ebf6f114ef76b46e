#pragma once
// Single- and multi-byte code pages: the "ANSI" encoding in which scripts and other files are
// written when no Unicode flavour is asked for. Windows-1252 is built in and converts exactly as
// Windows does (the bytes 0x80-0x9F are the typographic characters, the five bytes Windows leaves
// undefined, 0x81 0x8D 0x8F 0x90 0x9D, stand for U+0081 ... U+009D and back). Other code pages
// come from the system's converters by name. Encoding never fails: every code point the code page
// cannot hold becomes one "?" (a surrogate pair is one code point, a lone surrogate one more) and
// is counted, so callers can tell a lossy conversion from an exact one.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <memory>
#include <stdexcept>

namespace plat {

// Raised for an unknown code page name; the message names it.
class TextError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Bytes produced by an encoder and how many code points had to be replaced by "?".
struct Encoded {
    QByteArray bytes;
    qsizetype replaced = 0;
};

class CodePage {
public:
    // Windows-1252, from the built-in table.
    static CodePage windows1252();
    // A code page known to the system's converters ("windows-1250", "Shift_JIS", "1252" ...);
    // "windows-1252" and "1252" give the built-in table. Raises TextError for unknown names.
    static CodePage byName(const QByteArray &name);

    QByteArray name() const;
    Encoded encode(QStringView text) const;
    // Every byte sequence decodes; sequences the code page does not define become U+FFFD.
    QString decode(QByteArrayView bytes) const;

    struct Impl;

private:
    explicit CodePage(std::shared_ptr<const Impl> impl) : d(std::move(impl)) {}
    std::shared_ptr<const Impl> d;
};

// The process's ANSI code page: Windows-1252 until configured otherwise. Safe to read from any
// thread; configure it at start-up.
CodePage ansiCodePage();
void setAnsiCodePage(const CodePage &codePage);

} // namespace plat
