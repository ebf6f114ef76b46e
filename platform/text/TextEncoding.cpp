/*
 * Encodes text to bytes and decodes bytes to text in one of four encodings, and writes and
 * recognises their byte-order marks. Ansi is handed to the given CodePage and UTF-8 decoding is
 * handed to Qt's decoder. UTF-8 encoding and both UTF-16 directions are done by hand, unit by
 * unit. encode, decode and encodingName each switch over the enum and fall back to an empty value
 * for any other value.
 */
#include "platform/text/TextEncoding.h"

#include <QStringDecoder>

namespace plat {

namespace {

QString decodeUtf16(QByteArrayView bytes, bool littleEndian)
{
    // Example: 5 bytes give 2 whole units plus one U+FFFD for the odd byte, a string of length 3.
    // Surrogates are copied without any pairing check.
    const qsizetype units = bytes.size() / 2;
    const bool odd = bytes.size() % 2 != 0;
    QString out(units + (odd ? 1 : 0), Qt::Uninitialized);
    QChar *dst = out.data();
    const auto *src = reinterpret_cast<const unsigned char *>(bytes.data());
    for (qsizetype i = 0; i < units; ++i, src += 2) {
        // Little-endian puts the low byte first. For example, the bytes 41 00 give U+0041 in LE
        // and U+4100 in BE.
        const char16_t lo = littleEndian ? src[0] : src[1];
        const char16_t hi = littleEndian ? src[1] : src[0];
        *dst++ = QChar(char16_t(lo | (hi << 8)));
    }
    // A trailing half code unit cannot be a character: it is shown as one replacement.
    if (odd)
        *dst = QChar(QChar::ReplacementCharacter);
    return out;
}

// Every UTF-16 unit is written as two bytes, lone surrogates included. That is why the UTF-16
// encodings report no replacements.
QByteArray encodeUtf16(QStringView text, bool littleEndian)
{
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    char *dst = out.data();
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        *dst++ = char(littleEndian ? (u & 0xFF) : (u >> 8));
        *dst++ = char(littleEndian ? (u >> 8) : (u & 0xFF));
    }
    return out;
}

Encoded encodeUtf8(QStringView text)
{
    Encoded out;
    // Three bytes is the most one UTF-16 unit can produce. A pair gives four bytes for its two
    // units, so the reserve is an upper bound.
    out.bytes.reserve(text.size() * 3);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t cp = text[i].unicode();
        if (QChar::isHighSurrogate(cp) && i + 1 < n && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(char16_t(cp), text[++i].unicode());
        } else if (QChar::isSurrogate(cp)) {
            // A lone surrogate has no UTF-8 form.
            out.bytes.append('?');
            ++out.replaced;
            continue;
        }
        if (cp < 0x80) {
            out.bytes.append(char(cp));
        } else if (cp < 0x800) {
            // Example: U+00E9 gives 0xC0 | 3 = C3 and 0x80 | 0x29 = A9.
            out.bytes.append(char(0xC0 | (cp >> 6)));
            out.bytes.append(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.bytes.append(char(0xE0 | (cp >> 12)));
            out.bytes.append(char(0x80 | ((cp >> 6) & 0x3F)));
            out.bytes.append(char(0x80 | (cp & 0x3F)));
        } else {
            // Example: U+1F600 gives F0, 9F, 98, 80 (the 3, 6, 6 and 6 bits from the top down).
            out.bytes.append(char(0xF0 | (cp >> 18)));
            out.bytes.append(char(0x80 | ((cp >> 12) & 0x3F)));
            out.bytes.append(char(0x80 | ((cp >> 6) & 0x3F)));
            out.bytes.append(char(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

} // namespace

QByteArray byteOrderMark(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Ansi:
        return {};
    case Encoding::Utf8:
        return QByteArray("\xEF\xBB\xBF", 3);
    case Encoding::Utf16LE:
        return QByteArray("\xFF\xFE", 2);
    case Encoding::Utf16BE:
        return QByteArray("\xFE\xFF", 2);
    }
    return {};
}

DetectedMark detectByteOrderMark(QByteArrayView bytes)
{
    // Ansi is left out because its mark is empty, and startsWith of an empty mark would match
    // every input. Input too short for a mark matches nothing and falls through to the default
    // DetectedMark.
    for (const Encoding e : {Encoding::Utf8, Encoding::Utf16LE, Encoding::Utf16BE}) {
        const QByteArray mark = byteOrderMark(e);
        if (bytes.startsWith(mark))
            return {e, mark.size()};
    }
    return {};
}

Encoded encode(QStringView text, Encoding encoding, const CodePage &ansi)
{
    switch (encoding) {
    case Encoding::Ansi:
        return ansi.encode(text);
    case Encoding::Utf8:
        return encodeUtf8(text);
    case Encoding::Utf16LE:
        return {encodeUtf16(text, true), 0};
    case Encoding::Utf16BE:
        return {encodeUtf16(text, false), 0};
    }
    return {};
}

QString decode(QByteArrayView bytes, Encoding encoding, const CodePage &ansi)
{
    switch (encoding) {
    case Encoding::Ansi:
        return ansi.decode(bytes);
    case Encoding::Utf8: {
        // Qt's decoder turns each malformed sequence into U+FFFD. ConvertInitialBom keeps a
        // leading EF BB BF as U+FEFF, as the header promises.
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        return decoder.decode(bytes);
    }
    case Encoding::Utf16LE:
        return decodeUtf16(bytes, true);
    case Encoding::Utf16BE:
        return decodeUtf16(bytes, false);
    }
    return {};
}

QString encodingName(Encoding encoding, const CodePage &ansi)
{
    switch (encoding) {
    case Encoding::Ansi:
        // The code page name is Latin-1 bytes, for example "ANSI (windows-1252)".
        return QStringLiteral("ANSI (%1)").arg(QString::fromLatin1(ansi.name()));
    case Encoding::Utf8:
        return QStringLiteral("UTF-8");
    case Encoding::Utf16LE:
        return QStringLiteral("UTF-16LE");
    case Encoding::Utf16BE:
        return QStringLiteral("UTF-16BE");
    }
    return {};
}

} // namespace plat
