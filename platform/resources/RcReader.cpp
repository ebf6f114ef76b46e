#include "platform/resources/RcReader.h"

#include <algorithm>

namespace plat {

namespace {

constexpr qsizetype kIdentifierWidth = 5;

int lineOf(QStringView text, qsizetype index)
{
    return int(text.first(index).count(u'\n')) + 1;
}

int columnOf(QStringView text, qsizetype index)
{
    return int(index - (text.first(index).lastIndexOf(u'\n') + 1)) + 1;
}

[[noreturn]] void fail(QStringView text, qsizetype index, const QString &what)
{
    throw RcFormatError(
        QStringLiteral("line %1, column %2: %3").arg(lineOf(text, index)).arg(columnOf(text, index)).arg(what).toStdString());
}

qsizetype indexOfLineBreak(QStringView text, qsizetype from)
{
    for (qsizetype i = from; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n')
            return i;
    }
    return -1;
}

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

bool wordAt(QStringView text, qsizetype index, QStringView word)
{
    return text.sliced(index).startsWith(word) && (index == 0 || !isWordCharacter(text[index - 1]))
        && (index + word.size() == text.size() || !isWordCharacter(text[index + word.size()]));
}

// An entry ends with its line, the text, the block ("}" or END), a comment, or the next
// entry's identifier on the same line. Anything else after the closing quote means the quote
// was not the text's end (an undoubled quote inside the text): storing the part before it
// would lose the rest silently.
void checkEntryEnd(QStringView text, qsizetype close)
{
    qsizetype i = close + 1;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    if (i == text.size())
        return;
    const QChar c = text[i];
    if (c == u'\r' || c == u'\n' || c == u'}' || c.isDigit() || c == u'-' || c == u'+'
        || text.sliced(i).startsWith(u"//") || wordAt(text, i, u"END"))
        return;
    const qsizetype lineEnd = indexOfLineBreak(text, i);
    fail(text, i,
         QStringLiteral("expected the end of the entry after its closing quote, found \"%1\"")
             .arg(text.sliced(i, std::min<qsizetype>(12, (lineEnd < 0 ? text.size() : lineEnd) - i)).toString()));
}

// A script that opens its block before the first entry must close it after the last one;
// otherwise the file was cut between two entries and the entries after the cut are lost.
void checkBlockClosed(QStringView text, qsizetype tail)
{
    const qsizetype firstComma = text.indexOf(u',');
    if (firstComma < 0)
        return;
    const QStringView head = text.first(firstComma);
    bool opened = head.contains(u'{');
    for (qsizetype i = head.indexOf(u"BEGIN"); !opened && i >= 0; i = head.indexOf(u"BEGIN", i + 1))
        opened = wordAt(text, i, u"BEGIN");
    if (!opened)
        return;
    const QStringView rest = text.sliced(tail);
    bool closed = rest.contains(u'}');
    for (qsizetype i = rest.indexOf(u"END"); !closed && i >= 0; i = rest.indexOf(u"END", i + 1))
        closed = wordAt(text, tail + i, u"END");
    if (!closed)
        fail(text, text.size(), QStringLiteral("the script ends before the end of its block; it is cut off"));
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
        if (comma < 0) {
            checkBlockClosed(text, position);
            position = text.size();
            return std::nullopt;
        }
        const qsizetype open = text.indexOf(u'"', comma);
        if (open < 0)
            fail(text, comma, QStringLiteral("expected a quoted text after the comma; the entry is cut off"));
        const qsizetype close = findClosingQuote(text, open);
        const qsizetype lineBreak = indexOfLineBreak(text, open);
        if (close < 0 || (lineBreak >= 0 && lineBreak < close))
            fail(text, open, QStringLiteral("the quoted text is not closed on its line; the entry is cut off"));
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
        checkEntryEnd(text, close);
        position = close;
        QString value;
        try {
            value = unescapeRcText(text.sliced(open + 1, close - open - 1), ansi);
        } catch (const RcFormatError &e) {
            throw RcFormatError(QStringLiteral("line %1: %2").arg(lineOf(text, open)).arg(QString::fromStdString(e.what())).toStdString());
        }
        // A NUL (typed raw or as an escape) would cut the text short in every program that
        // reads the module; the database must never receive one.
        if (value.contains(QChar(0)))
            fail(text, open, QStringLiteral("the text holds a NUL character, which a string resource cannot carry"));
        return RcEntry{*identifier, std::move(value)};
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
