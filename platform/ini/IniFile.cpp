/*
 * Keeps an initialisation file as a list of lines and edits that list in place. A read finds the
 * first header with a matching name, then the first matching key below it, stopping at the next
 * header. A write replaces that key's line or inserts a new one, so keys in a later section of the
 * same name are never seen. text() joins the lines with line feeds, and updateFile writes that
 * text through QSaveFile.
 */
#include "platform/ini/IniFile.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <limits>

namespace plat {

namespace {

// "[name]" (blanks around allowed) gives name trimmed; anything else gives a null string.
QString sectionNameOf(const QString &line)
{
    const QString t = line.trimmed();
    if (t.size() < 2 || !t.startsWith(u'[') || !t.endsWith(u']'))
        return {};
    return t.mid(1, t.size() - 2).trimmed();
}

bool isComment(const QString &line)
{
    const QString t = line.trimmed();
    return t.startsWith(u';') || t.startsWith(u'#');
}

// The key of a "key=value" line, trimmed; null when the line holds no setting.
QString keyOf(const QString &line)
{
    if (isComment(line))
        return {};
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return {};
    return line.left(eq).trimmed();
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

IniFile::IniFile(QString fileName) : FFileName(std::move(fileName))
{
    QFile file(FFileName);
    // A missing file leaves the list of lines empty; updateFile creates the file later.
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw IniError(QStringLiteral("Cannot read %1: %2").arg(FFileName, file.errorString()).toStdString());
    QByteArray bytes = file.readAll();
    // The UTF-8 byte-order mark is dropped before decoding, so it never becomes part of the first
    // section name.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    parse(QString::fromUtf8(bytes));
}

IniFile IniFile::fromText(const QString &text)
{
    IniFile ini;
    ini.parse(text);
    return ini;
}

void IniFile::parse(const QString &text)
{
    // A carriage return on its own ends a line too: were it kept inside the line, every save
    // (which ends lines with "\n") and read would take one more of a run of them away.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    // For example, "a\r\rb" gives three lines: "a", an empty line, and "b".
    FLines = text.split(lineEnd);
    // A final line break does not start another line.
    if (!FLines.isEmpty() && FLines.last().isEmpty())
        FLines.removeLast();
}

qsizetype IniFile::findSection(const QString &section) const
{
    const QString wanted = section.trimmed();
    for (qsizetype i = 0; i < FLines.size(); ++i) {
        const QString name = sectionNameOf(FLines[i]);
        if (!name.isNull() && sameName(name, wanted))
            return i;
    }
    return -1;
}

qsizetype IniFile::findKey(qsizetype header, const QString &key) const
{
    const QString wanted = key.trimmed();
    // Only the first section of a name is searched, and the scan ends at the next header line.
    for (qsizetype i = header + 1; i < FLines.size(); ++i) {
        if (!sectionNameOf(FLines[i]).isNull())
            break;
        const QString k = keyOf(FLines[i]);
        if (!k.isNull() && sameName(k, wanted))
            return i;
    }
    return -1;
}

qsizetype IniFile::sectionEnd(qsizetype header) const
{
    // With header 0, "a=1" at 1, an empty line at 2 and "[B]" at 3, the result is 2. A new key
    // then goes before the trailing blank line; an empty section gets it right after its header.
    qsizetype end = header + 1;
    for (qsizetype i = header + 1; i < FLines.size(); ++i) {
        if (!sectionNameOf(FLines[i]).isNull())
            break;
        if (!FLines[i].trimmed().isEmpty())
            end = i + 1;
    }
    return end;
}

bool IniFile::sectionExists(const QString &section) const
{
    return findSection(section) >= 0;
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    const qsizetype header = findSection(section);
    return header >= 0 && findKey(header, key) >= 0;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    const qsizetype header = findSection(section);
    if (header < 0)
        return def;
    const qsizetype line = findKey(header, key);
    if (line < 0)
        return def;
    const QString &l = FLines[line];
    // The first "=" splits the line, so "a=b=c" reads "b=c". A ';' after the value stays part of
    // it.
    return l.mid(l.indexOf(u'=') + 1).trimmed();
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    const QString s = readString(section, key, QString());
    if (s.isEmpty())
        return def;
    const bool negative = s.startsWith(u'-');
    const QString digits = s.mid(negative ? 1 : 0);
    if (!digits.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) {
        bool ok = false;
        // A "+" before "0x" is not taken as hexadecimal, so "+0x10" reaches this decimal parse and
        // gives the default.
        const int value = s.toInt(&ok, 10);
        return ok ? value : def;
    }
    // Hexadecimal: only digits after the prefix (the sign belongs before it), and the signed
    // result must fit in an int; anything else is as malformed as any other bad number.
    const QString hex = digits.mid(2);
    // At most 8 digits keeps the magnitude within qint64. "0x80000000" exceeds the int maximum and
    // gives def, while "-0x80000000" gives the int minimum.
    if (hex.isEmpty() || hex.size() > 8)
        return def;
    for (const QChar c : hex) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return def;
    }
    const qint64 magnitude = hex.toLongLong(nullptr, 16);
    const qint64 value = negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return def;
    return static_cast<int>(value);
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    // A non-numeric value such as "true" makes readInteger return def as 0 or 1, so the default
    // survives.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    QString v = value;
    v.replace(u'\r', u' ').replace(u'\n', u' ');
    const QString entry = key.trimmed() + u'=' + v;
    qsizetype header = findSection(section);
    if (header < 0) {
        // A blank line separates the new section, unless the file is empty or already ends with a
        // blank line.
        if (!FLines.isEmpty() && !FLines.last().trimmed().isEmpty())
            FLines.append(QString());
        FLines.append(u'[' + section.trimmed() + u']');
        FLines.append(entry);
        return;
    }
    const qsizetype line = findKey(header, key);
    if (line >= 0)
        FLines[line] = entry;
    else
        FLines.insert(sectionEnd(header), entry);
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QString IniFile::text() const
{
    QString out;
    for (const QString &l : FLines)
        out += l + u'\n';
    return out;
}

void IniFile::updateFile() const
{
    QSaveFile file(FFileName);
    // On any failure before commit, QSaveFile discards its temporary file and the old file stays
    // as it was.
    if (FFileName.isEmpty() || !file.open(QIODevice::WriteOnly)) {
        throw IniError(QStringLiteral("Cannot write %1: %2")
                           .arg(FFileName, FFileName.isEmpty() ? QStringLiteral("no file name") : file.errorString())
                           .toStdString());
    }
    file.write(text().toUtf8());
    if (!file.commit())
        throw IniError(QStringLiteral("Cannot write %1: %2").arg(FFileName, file.errorString()).toStdString());
}

} // namespace plat
