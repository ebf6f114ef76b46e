/*
 * Builds a string-table script as bytes: the byte-order mark of the chosen encoding, the header
 * lines, one line per string and the closing brace. Each piece is encoded as it is appended.
 */
#include "platform/resources/RcWriter.h"

#include "platform/resources/RcText.h"
#include "platform/text/TextEncoding.h"

namespace plat {

RcScript writeRcScript(const QList<RcString> &strings, RcFlavour flavour, const CodePage &ansi)
{
    const Encoding encoding = flavour == RcFlavour::Ansi ? Encoding::Ansi : Encoding::Utf16LE;
    RcScript script;
    script.bytes = byteOrderMark(encoding);
    auto put = [&](const QString &text) {
        const Encoded e = encode(text, encoding, ansi);
        script.bytes += e.bytes;
        return e.replaced;
    };
    put(QStringLiteral("STRINGTABLE\r\n{\r\n"));
    QString line;
    for (const RcString &s : strings) {
        line.clear();
        line += u' ';
        // The identifier is widened to 64 bits, so adding the base to a large IDNo cannot overflow
        // int32.
        line += QString::number(qint64(s.IDNo) + kRcIdentifierBase);
        line += u", \"";
        line += escapeRcText(s.text);
        line += u"\"\r\n";
        // If any character of the line had to be replaced in the target encoding, the string's
        // IDNo is recorded as lossy.
        if (put(line) > 0)
            script.lossyIDNos.append(s.IDNo);
    }
    put(QStringLiteral("}"));
    return script;
}

} // namespace plat
