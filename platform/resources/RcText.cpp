/*
 * Converts texts to and from the quoted form used in a string-table script. escapeRcText doubles
 * quotes and writes backslash, CR, LF and tab as escapes; unescapeRcText reverses this and also
 * reads hex, octal and single-letter escapes. Byte values of 0x80 and up are decoded through the
 * given code page. findClosingQuote finds where a quoted text ends, so a caller can pass
 * unescapeRcText exactly the characters between the quotes.
 */
#include "platform/resources/RcText.h"

namespace plat {

namespace {

// Returns the value of c as a digit in base 8 or 16, or -1. A hex letter or 8 or 9 in base 8 fails
// the v < base test; for example '9' in base 8 gives 9, which is not below 8, so -1.
int digitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    int v = -1;
    if (u >= '0' && u <= '9')
        v = u - '0';
    else if (u >= 'a' && u <= 'f')
        v = u - 'a' + 10;
    else if (u >= 'A' && u <= 'F')
        v = u - 'A' + 10;
    return v < base ? v : -1;
}

} // namespace

QString escapeRcText(QStringView text)
{
    QString out;
    // Reserves about an eighth extra for escapes, so most texts need no reallocation while being
    // built.
    out.reserve(text.size() + text.size() / 8 + 2);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
            out += u"\\\\";
            break;
        case u'"':
            out += u"\"\"";
            break;
        case u'\r':
            out += u"\\r";
            break;
        case u'\n':
            out += u"\\n";
            break;
        case u'\t':
            out += u"\\t";
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString unescapeRcText(QStringView quoted, const CodePage &ansi)
{
    QString out;
    out.reserve(quoted.size());
    const qsizetype n = quoted.size();
    // Values below 0x80 become that code point directly; higher values are decoded through the
    // code page as a one-byte sequence.
    auto byteChar = [&](int value) {
        if (value < 0x80)
            out += QChar(char16_t(value));
        else
            out += ansi.decode(QByteArray(1, char(value)));
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = quoted[i];
        if (c == u'"') {
            // A doubled quote stands for one.
            if (i + 1 < n && quoted[i + 1] == u'"')
                ++i;
            out += c;
            continue;
        }
        // A lone backslash at the very end also lands here and is kept as it stands.
        if (c != u'\\' || i + 1 == n) {
            out += c;
            continue;
        }
        const QChar e = quoted[i + 1];
        switch (e.unicode()) {
        case u'a':
        case u'A':
            out += QChar(0x08);
            ++i;
            break;
        case u'n':
            out += u'\n';
            ++i;
            break;
        case u'r':
            out += u'\r';
            ++i;
            break;
        case u't':
        case u'T':
            out += u'\t';
            ++i;
            break;
        case u'\\':
            out += u'\\';
            ++i;
            break;
        case u'"':
            // A backslash followed by a doubled quote consumes all three characters and yields one
            // quote. A backslash before a single quote is kept, and the quote is handled on the
            // next pass.
            if (i + 2 < n && quoted[i + 2] == u'"') {
                out += u'"';
                i += 2;
            } else {
                out += u'\\';
            }
            break;
        case u'x':
        case u'X': {
            int value = 0;
            qsizetype j = i + 2;
            // Reads at most two hex digits, because j stays below i + 4. With no digit, value
            // stays 0 and U+0000 is appended. For example \x41z gives 'A', and z is read next.
            for (int d; j < n && j < i + 4 && (d = digitValue(quoted[j], 16)) >= 0; ++j)
                value = value * 16 + d;
            byteChar(value);
            i = j - 1;
            break;
        }
        default:
            if (digitValue(e, 8) >= 0) {
                int value = 0;
                qsizetype j = i + 1;
                // Reads up to three octal digits, starting at the escape character itself. For
                // example \101 gives 65 ('A'), while \777 gives 511 and throws.
                for (int d; j < n && j < i + 4 && (d = digitValue(quoted[j], 8)) >= 0; ++j)
                    value = value * 8 + d;
                if (value > 0xFF)
                    throw RcFormatError("octal escape \\" + quoted.mid(i + 1, j - i - 1).toString().toStdString()
                                        + " is above \\377 in a narrow string");
                byteChar(value);
                i = j - 1;
            } else {
                out += c; // unknown escape: backslash and character stay
            }
        }
    }
    return out;
}

qsizetype findClosingQuote(QStringView text, qsizetype openQuote)
{
    const qsizetype n = text.size();
    for (qsizetype i = openQuote + 1; i < n; ++i) {
        if (text[i] != u'"')
            continue;
        // A doubled quote is skipped as a pair, so its second half is not taken for the close. For
        // example, in "a""b" opened at 0, the pair at 2 and 3 is skipped and 5 is returned.
        if (i + 1 < n && text[i + 1] == u'"')
            ++i;
        else
            return i;
    }
    return -1;
}

} // namespace plat
