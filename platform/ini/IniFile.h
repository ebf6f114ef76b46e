#pragma once
// Initialisation files: "[Section]" lines open a section, "key=value" lines hold settings.
// The file is kept as its lines, so an update changes only the line it writes and leaves
// comments, blank lines, unknown sections and the order of everything else as they were.
// Section and key names compare without regard to letter case and are trimmed of blanks, as
// are values; a section name may contain blanks ("Form Position"). Nothing is written to disk
// until updateFile(). Text is UTF-8 on disk; a byte-order mark is accepted when reading.

#include <QString>
#include <QStringList>
#include <stdexcept>

namespace plat {

// Raised when the file cannot be written; carries the system's message and the path.
class IniError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class IniFile {
public:
    // Reads fileName when it exists; a missing file is an empty file (it is created by
    // updateFile()). An unreadable existing file raises IniError.
    explicit IniFile(QString fileName);

    // Builds from text instead of a file (updateFile() then needs setFileName()).
    static IniFile fromText(const QString &text);

    const QString &fileName() const { return FFileName; }
    void setFileName(const QString &fileName) { FFileName = fileName; }

    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;

    // Missing section or key gives the default.
    QString readString(const QString &section, const QString &key, const QString &def) const;
    // A value that is not a whole number in int range (decimal, or hexadecimal with "0x" after
    // any sign: "-0x1F") gives the default.
    int readInteger(const QString &section, const QString &key, int def) const;
    // Read as an integer: any value but 0 is true; a missing or non-numeric value gives def.
    bool readBool(const QString &section, const QString &key, bool def) const;

    // Replaces the value on the key's line, or adds "key=value" at the end of the section,
    // or adds the section at the end of the file. Line breaks in a value are not storable and
    // are replaced by blanks.
    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    // Written as "1" and "0".
    void writeBool(const QString &section, const QString &key, bool value);

    // The file's text as it would be written.
    QString text() const;
    // Writes the lines to fileName(), creating the file when missing. Raises IniError.
    void updateFile() const;

private:
    IniFile() = default;
    // Index of the section's header line, or -1.
    qsizetype findSection(const QString &section) const;
    // Index of the key's line inside the section starting at header, or -1.
    qsizetype findKey(qsizetype header, const QString &key) const;
    // Index one past the section's last settings line (before trailing blank lines).
    qsizetype sectionEnd(qsizetype header) const;
    void parse(const QString &text);

    QString FFileName;
    QStringList FLines;
};

} // namespace plat
