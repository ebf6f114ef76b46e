// Fuzzes the initialisation-file reader. The input is the file's text, then optionally a NUL
// byte and "section" NUL "key" to look up. Reading any value must be defined behaviour; the
// text must pass through a read and write unchanged; a value written must read back as written (trimmed,
// line breaks turned into blanks).
#include "platform/ini/IniFile.h"

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fault(const char *what)
{
    std::fputs(what, stderr);
    std::abort();
}

// A name the file format can hold: no line break, brackets, "=" or comment mark, not blank.
bool storableName(const QString &name)
{
    static const QString forbidden = QStringLiteral("[]=;#");
    if (name.trimmed().isEmpty())
        return false;
    for (const QChar c : name) {
        if (forbidden.contains(c) || c.unicode() < 32)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<QByteArray> parts = input.split('\0');
    const QString text = QString::fromUtf8(parts.value(0));
    const QString section = QString::fromUtf8(parts.value(1));
    const QString key = QString::fromUtf8(parts.value(2));

    plat::IniFile ini = plat::IniFile::fromText(text);
    // Line ends are normalised once (a lone carriage return before the end may go); after that
    // the text must pass through unchanged.
    const QString once = plat::IniFile::fromText(ini.text()).text();
    if (plat::IniFile::fromText(once).text() != once)
        fault("the text changed on a read of its own output\n");
    (void)ini.readInteger(section, key, 7);
    (void)ini.readBool(section, key, true);
    const QString value = ini.readString(section, key, QStringLiteral("default"));
    if (ini.valueExists(section, key) && value != ini.readString(section, key, QString()))
        fault("an existing value reads differently with another default\n");
    if (!storableName(section) || !storableName(key))
        return 0;
    const QString written = QString::fromUtf8(parts.value(3)).trimmed();
    ini.writeString(section, key, written);
    QString expected = written;
    expected.replace(u'\r', u' ').replace(u'\n', u' ');
    if (plat::IniFile::fromText(ini.text()).readString(section, key, QStringLiteral("missing")) != expected.trimmed())
        fault("a written value does not read back\n");
    return 0;
}
