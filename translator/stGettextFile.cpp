/*
 * Reads gettext translation catalogues, both compiled MO files and textual PO files, and hands
 * each usable message to a callback as a decoded source and target pair. Both readers find the
 * header entry (the one whose text is empty), take its Language field for the returned catalogue
 * and its charset for a decoder, and stop after that when there is no callback. MO parsing goes
 * through MoReader, which checks offsets against the file's size before reading. PO parsing is a
 * line-driven state machine that builds one PoEntry at a time and flushes it when the next message
 * begins or the file ends. Malformed input raises EGettextError naming the file and the byte or
 * line.
 */
#include "translator/stGettextFile.h"

#include <QFile>
#include <QStringDecoder>

#include <cstring>
#include <optional>

namespace {

// The MO magic number as a 32-bit word read in the machine's byte order; finding the swapped value
// means the file was written in the other byte order.
constexpr uint32_t moMagic = 0x950412de;
constexpr uint32_t moMagicSwapped = 0xde120495;

// A header field ("Language", "Content-Type") of a catalogue's header entry.
QString headerField(const QString &header, const QString &field)
{
    // Returns the value of the first "Name: value" line whose name matches `field` ignoring case
    // and surrounding spaces, so "Language: de" gives "de". A line that starts with its colon
    // never matches, and no match gives an empty string.
    for (const QString &line : header.split(u'\n')) {
        const qsizetype colon = line.indexOf(u':');
        if (colon > 0 && line.left(colon).trimmed().compare(field, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

QString charsetOf(const QString &header)
{
    // Takes the charset= parameter of Content-Type, cut at any following ';', so "text/plain;
    // charset=ISO-8859-1" gives ISO-8859-1. A missing Content-Type, a missing parameter or an
    // empty one falls back to UTF-8.
    const QString type = headerField(header, QStringLiteral("Content-Type"));
    const qsizetype at = type.indexOf(QLatin1String("charset="), 0, Qt::CaseInsensitive);
    if (at < 0)
        return QStringLiteral("UTF-8");
    // 8 is the length of "charset=".
    QString charset = type.mid(at + 8).trimmed();
    charset.truncate(charset.indexOf(u';') < 0 ? charset.size() : charset.indexOf(u';'));
    // "CHARSET" is the template's placeholder, left by tools that never set one.
    if (charset.isEmpty() || charset == u"CHARSET")
        return QStringLiteral("UTF-8");
    return charset;
}

// A decoder for `charset`; raises when Qt knows no such encoding.
QStringDecoder decoderFor(const QString &charset, const QString &fileName)
{
    // Charset names are ASCII, so the Latin-1 conversion passes them to Qt's lookup as they are.
    QStringDecoder decoder(charset.toLatin1().constData());
    if (!decoder.isValid())
        throw EGettextError(QStringLiteral("%1: the header names the charset %2, which is not known").arg(fileName, charset));
    return decoder;
}

// ---- MO ----

class MoReader {
public:
    MoReader(QByteArray data, const QString &fileName) : FData(std::move(data)), FFileName(fileName)
    {
        // Reads the fixed header. The magic at 0 decides the byte order, and of the revision at 4
        // only the upper 16 bits, the major revision, are checked. Then come, at 8, 12 and 16, the
        // message count and the offsets of the original and translation tables. Every later read
        // goes through raw or string, which check bounds, so a truncated file fails with the
        // offending byte.
        const uint32_t magic = raw(0);
        if (magic != moMagic && magic != moMagicSwapped)
            fail(0, QStringLiteral("no MO magic number"));
        FSwapped = magic == moMagicSwapped;
        if ((word(4) >> 16) > 1)
            fail(4, QStringLiteral("unknown major revision %1").arg(word(4) >> 16));
        // The count is tested against size / 8 first; for example, a 100-byte file claiming 20
        // messages would need 160 bytes per table and is refused.
        FCount = word(8);
        FOriginals = word(12);
        FTranslations = word(16);
        // Both tables must lie in the file: 8 bytes per message each.
        if (FCount > static_cast<uint64_t>(FData.size()) / 8 || tableEnd(FOriginals) > static_cast<uint64_t>(FData.size())
            || tableEnd(FTranslations) > static_cast<uint64_t>(FData.size()))
            fail(8, QStringLiteral("the tables of %1 messages reach beyond the file's end").arg(FCount));
    }

    uint32_t count() const { return FCount; }
    // Each table entry is 8 bytes, a length then an offset, so message i's entry lies at the
    // table's offset + 8 * i; i must be below count().
    QByteArray original(uint32_t i) const { return string(FOriginals + 8 * i); }
    QByteArray translation(uint32_t i) const { return string(FTranslations + 8 * i); }

private:
    // Computed in 64 bits so that an offset near 2^32 plus the table's size cannot wrap round and
    // pass the bounds check.
    uint64_t tableEnd(uint32_t offset) const { return static_cast<uint64_t>(offset) + 8ULL * FCount; }

    // The 4 bytes at `offset` as stored, without byte-order correction; called directly only for
    // the magic, whose value decides that order.
    uint32_t raw(uint64_t offset) const
    {
        if (offset + 4 > static_cast<uint64_t>(FData.size()))
            fail(offset, QStringLiteral("the file ends inside its header"));
        uint32_t value = 0;
        std::memcpy(&value, FData.constData() + offset, 4);
        return value;
    }

    uint32_t word(uint64_t offset) const
    {
        const uint32_t value = raw(offset);
        // Swaps only when the magic showed that the file's byte order differs from the machine's.
        return FSwapped ? __builtin_bswap32(value) : value;
    }

    QByteArray string(uint64_t entry) const
    {
        // The stored length does not count the NUL that MO files keep after each string, so mid
        // returns only the text.
        const uint32_t length = word(entry);
        const uint32_t offset = word(entry + 4);
        if (static_cast<uint64_t>(offset) + length > static_cast<uint64_t>(FData.size()))
            fail(entry, QStringLiteral("a string of %1 bytes at %2 reaches beyond the file's end").arg(length).arg(offset));
        return FData.mid(offset, length);
    }

    [[noreturn]] void fail(uint64_t offset, const QString &reason) const
    {
        throw EGettextError(QStringLiteral("%1: not a valid MO file at byte %2: %3").arg(FFileName).arg(offset).arg(reason));
    }

    QByteArray FData;
    QString FFileName;
    bool FSwapped = false;
    uint32_t FCount = 0;
    uint32_t FOriginals = 0;
    uint32_t FTranslations = 0;
};

QByteArray readAll(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EGettextError(QStringLiteral("Cannot read %1: %2").arg(fileName, file.errorString()));
    // The whole file is read into memory, because MoReader reaches strings through offsets
    // anywhere in it.
    return file.readAll();
}

// ---- PO ----

// The text of a PO string literal ("..."), C escapes resolved; none when the line is no literal.
std::optional<QByteArray> literal(const QByteArray &line)
{
    // Only a trimmed line that both starts and ends with a quote counts. The loop walks the bytes
    // between the quotes, so the closing quote never enters the result.
    const QByteArray text = line.trimmed();
    if (text.size() < 2 || text.front() != '"' || text.back() != '"')
        return std::nullopt;
    QByteArray out;
    for (qsizetype i = 1; i + 1 < text.size(); ++i) {
        char c = text.at(i);
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash directly before the closing quote makes the literal invalid instead of
        // giving a lone backslash.
        if (++i + 1 > text.size() - 1)
            return std::nullopt;
        c = text.at(i);
        switch (c) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'a': out += '\a'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'v': out += '\v'; break;
        case 'x': {
            int value = 0;
            int digits = 0;
            // At most two hex digits are taken, so "\x414" gives the byte 0x41 followed by the
            // character 4; digits never run into the closing quote.
            while (digits < 2 && i + 1 < text.size() - 1 && std::isxdigit(static_cast<unsigned char>(text.at(i + 1)))) {
                value = value * 16 + QByteArray(1, text.at(++i)).toInt(nullptr, 16);
                ++digits;
            }
            if (digits == 0)
                return std::nullopt;
            out += static_cast<char>(value);
            break;
        }
        default:
            // An octal escape takes up to three digits, so "\101" gives the byte 65; the value is
            // then cast to char.
            if (c >= '0' && c <= '7') {
                int value = c - '0';
                for (int digits = 1; digits < 3 && i + 1 < text.size() - 1 && text.at(i + 1) >= '0' && text.at(i + 1) <= '7'; ++digits)
                    value = value * 8 + (text.at(++i) - '0');
                out += static_cast<char>(value);
            } else {
                out += c; // \" \\ \' \?
            }
        }
    }
    return out;
}

struct PoEntry {
    QByteArray id;
    QByteArray translation; // msgstr, or msgstr[0]
    // Set from a "#, fuzzy" flag before the message; fuzzy translations are never passed to the
    // callback.
    bool fuzzy = false;
    // Set by msgid. finish ignores entries without one, and a msgstr that comes before it is
    // refused.
    bool hasId = false;
};

} // namespace

bool stIsMoFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Only the first four bytes are compared, against either magic. An unreadable or shorter file
    // answers false rather than raising.
    const QByteArray head = file.read(4);
    if (head.size() < 4)
        return false;
    uint32_t magic = 0;
    std::memcpy(&magic, head.constData(), 4);
    return magic == moMagic || magic == moMagicSwapped;
}

TstGettextCatalog stReadMoFile(const QString &fileName, const TstGettextMessage &message)
{
    // The header is checked while MoReader is built, so a malformed file raises before any message
    // is passed on.
    const MoReader mo(readAll(fileName), fileName);
    // The header is the translation of the empty text; it names the charset of the others.
    QString header;
    for (uint32_t i = 0; i < mo.count(); ++i) {
        if (mo.original(i).isEmpty()) {
            header = QString::fromUtf8(mo.translation(i));
            break;
        }
    }
    // The catalogue carries only the Language. With no callback the reader returns here, before
    // the charset is looked up.
    TstGettextCatalog catalog{headerField(header, QStringLiteral("Language"))};
    if (!message)
        return catalog;
    QStringDecoder decoder = decoderFor(charsetOf(header), fileName);
    for (uint32_t i = 0; i < mo.count(); ++i) {
        QByteArray original = mo.original(i);
        QByteArray translation = mo.translation(i);
        // A context comes before its text, ended by EOT; a plural text and further forms follow
        // the first after a NUL.
        const qsizetype context = original.indexOf('\x04');
        if (context >= 0)
            original.remove(0, context + 1);
        // For example, an original "File\x04Open" keeps only "Open", "file" + NUL + "files" keeps
        // only "file", and a translation keeps only its first form.
        original.truncate(original.indexOf('\0') < 0 ? original.size() : original.indexOf('\0'));
        translation.truncate(translation.indexOf('\0') < 0 ? translation.size() : translation.indexOf('\0'));
        // An empty text here is the header, already read, or an untranslated message; neither
        // reaches the callback.
        if (original.isEmpty() || translation.isEmpty())
            continue;
        const QString source = decoder.decode(original);
        const QString target = decoder.decode(translation);
        // Checked after both decodes, so an error in either raises with the 1-based message
        // number.
        if (decoder.hasError())
            throw EGettextError(QStringLiteral("%1: message %2 is not in the charset the header names").arg(fileName).arg(i + 1));
        message(source, target);
    }
    return catalog;
}

TstGettextCatalog stReadPoFile(const QString &fileName, const TstGettextMessage &message)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EGettextError(QStringLiteral("Cannot read %1: %2").arg(fileName, file.errorString()));
    TstGettextCatalog catalog;
    std::optional<QStringDecoder> decoder;
    PoEntry entry;
    bool nextFuzzy = false;
    QByteArray *continued = nullptr; // the string a continuation line adds to
    QByteArray ignored;              // a context, plural text or further form: not kept
    bool inContext = false;          // a msgctxt came, its msgid is still to come
    bool headerDone = false;         // reading only the header: it has been read
    qint64 lineNumber = 0;
    // Flushes the entry being built. An empty msgid is the header and sets Language and the
    // decoder. In header-only mode (no callback) any complete entry ends reading, header or not.
    // Otherwise a translated, non-fuzzy message is decoded and passed on. Each call resets the
    // entry and the continuation target, so a stray continuation line after it is refused.
    const auto finish = [&] {
        if (entry.hasId) {
            if (entry.id.isEmpty()) {
                const QString header = QString::fromUtf8(entry.translation);
                catalog.Language = headerField(header, QStringLiteral("Language"));
                decoder.emplace(decoderFor(charsetOf(header), fileName));
                headerDone = true;
            } else if (!message) {
                headerDone = true; // a catalogue without header
            } else if (!entry.fuzzy && !entry.translation.isEmpty()) {
                if (!decoder)
                    decoder.emplace(QStringDecoder::Utf8);
                const QString source = decoder->decode(entry.id);
                const QString target = decoder->decode(entry.translation);
                if (decoder->hasError())
                    throw EGettextError(QStringLiteral("%1:%2: the message is not in the charset the header names")
                                            .arg(fileName)
                                            .arg(lineNumber));
                message(source, target);
            }
        }
        entry = PoEntry{};
        continued = nullptr;
    };
    const auto fail = [&](const QString &reason) {
        throw EGettextError(QStringLiteral("%1:%2: %3").arg(fileName).arg(lineNumber).arg(reason));
    };
    // In header-only mode reading stops as soon as headerDone is set; with a callback every line
    // is read.
    while (!file.atEnd() && !(headerDone && !message)) {
        QByteArray line = file.readLine();
        ++lineNumber;
        // A UTF-8 byte order mark on the first line is dropped so that the first keyword is
        // recognised.
        if (lineNumber == 1 && line.startsWith("\xEF\xBB\xBF"))
            line.remove(0, 3);
        const QByteArray text = line.trimmed();
        if (text.isEmpty())
            continue;
        if (text.startsWith("#~")) {
            // An obsolete message: kept by tools for history, no translation any more.
            finish();
            // Resetting inContext and nextFuzzy keeps a context or a flag written for the obsolete
            // message from applying to the next live one.
            inContext = false;
            nextFuzzy = false;
            continue;
        }
        if (text.startsWith('#')) {
            // Only a "#," flag line containing fuzzy marks the next message; every other comment
            // line is skipped.
            if (text.startsWith("#,") && text.contains("fuzzy"))
                nextFuzzy = true;
            continue;
        }
        // A bare literal continues whatever keyword came last: "Hello, " on the msgid line
        // followed by a line "world" gives the msgid "Hello, world".
        if (text.startsWith('"')) {
            const std::optional<QByteArray> more = literal(text);
            if (!more)
                fail(QStringLiteral("a string that does not end with a quote"));
            if (!continued)
                fail(QStringLiteral("a string that continues no keyword"));
            *continued += *more;
            continue;
        }
        // The keyword is the text before the first space, and the rest must be one literal; a line
        // with no space fails here.
        const qsizetype blank = text.indexOf(' ');
        const QByteArray keyword = blank < 0 ? text : text.left(blank);
        const std::optional<QByteArray> value = blank < 0 ? std::nullopt : literal(text.mid(blank + 1));
        if (!value)
            fail(QStringLiteral("expected a keyword followed by a quoted string, found %1").arg(QString::fromUtf8(text.left(40))));
        // A message begins with its context, or with its text when no context came first.
        if (keyword == "msgctxt" || (keyword == "msgid" && !inContext)) {
            finish();
            // The fuzzy flag is taken when a message begins, so a flag written before msgctxt
            // still applies to the msgid that follows it.
            entry.fuzzy = nextFuzzy;
            nextFuzzy = false;
        }
        // Set only by msgctxt and cleared by the next keyword, so msgctxt then msgid count as one
        // message, while a second msgid begins another.
        inContext = keyword == "msgctxt";
        if (keyword == "msgctxt") {
            ignored = *value;
            continued = &ignored;
        } else if (keyword == "msgid") {
            entry.hasId = true;
            entry.id = *value;
            continued = &entry.id;
        } else if (keyword == "msgid_plural" || (keyword.startsWith("msgstr[") && keyword != "msgstr[0]")) {
            ignored = *value;
            continued = &ignored;
        } else if (keyword == "msgstr" || keyword == "msgstr[0]") {
            if (!entry.hasId)
                fail(QStringLiteral("msgstr without msgid"));
            entry.translation = *value;
            continued = &entry.translation;
        } else {
            fail(QStringLiteral("unknown keyword %1").arg(QString::fromUtf8(keyword)));
        }
    }
    // Flushes the last message, which no following keyword has ended.
    finish();
    return catalog;
}
