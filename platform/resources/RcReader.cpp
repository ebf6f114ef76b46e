#include "platform/resources/RcReader.h"

namespace plat {

namespace {

constexpr qsizetype kIdentifierWidth = 5;

int lineOf(QStringView text, qsizetype index)
{
    return int(text.first(index).count(u'\n')) + 1;
}

// Leading blanks, an optional sign, then one or more digits and nothing else.
std::optional<int32_t> toIdentifier(QStringView field)
{
    qsizetype i = 0;
    while (i < field.size() && (field[i] == u' ' || field[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == u'+' || field[i] == u'-'))
        negative = field[i++] == u'-';
    if (i == field.size())
        return std::nullopt;
    int32_t value = 0;
    for (; i < field.size(); ++i) {
        const char16_t c = field[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0'); // at most five characters: no overflow
    }
    return negative ? -value : value;
}

} // namespace

RcDecodedScript decodeRcScript(QByteArrayView bytes, const CodePage &ansi)
{
    const DetectedMark mark = detectByteOrderMark(bytes);
    return {mark.encoding, decode(bytes, mark.encoding, ansi)};
}

std::optional<RcEntry> readRcEntry(QStringView text, qsizetype &position, const CodePage &ansi)
{
    while (true) {
        const qsizetype comma = text.indexOf(u',', position);
        const qsizetype open = comma < 0 ? -1 : text.indexOf(u'"', comma);
        const qsizetype close = open < 0 ? -1 : findClosingQuote(text, open);
        if (close < 0) {
            position = text.size();
            return std::nullopt;
        }
        if (comma < kIdentifierWidth) {
            position = close + 1;
            continue;
        }
        const QStringView field = text.sliced(comma - kIdentifierWidth, kIdentifierWidth);
        const auto identifier = toIdentifier(field);
        if (!identifier) {
            throw RcFormatError(QStringLiteral("line %1: expected an identifier in the five characters before the "
                                               "comma, found \"%2\"")
                                    .arg(lineOf(text, comma))
                                    .arg(field.toString())
                                    .toStdString());
        }
        position = close;
        try {
            return RcEntry{*identifier, unescapeRcText(text.sliced(open + 1, close - open - 1), ansi)};
        } catch (const RcFormatError &e) {
            throw RcFormatError(QStringLiteral("line %1: %2").arg(lineOf(text, open)).arg(QString::fromStdString(e.what())).toStdString());
        }
    }
}

QList<RcEntry> readRcEntries(QStringView text, const CodePage &ansi)
{
    QList<RcEntry> entries;
    qsizetype position = 0;
    while (auto entry = readRcEntry(text, position, ansi))
        entries.append(std::move(*entry));
    return entries;
}

} // namespace plat
