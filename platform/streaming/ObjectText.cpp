/*
 * Turns a stream node tree into the indented text form and parses that text back into nodes.
 * Writing recurses from writeNode through writeProperties into writeValue, appending everything to
 * one QString that is encoded as UTF-8 at the end. Reading decodes the UTF-8, then a Parser pulls
 * tokens one at a time from a Tokenizer, keeps one token of lookahead in FCurrent and builds nodes
 * by recursive descent. Nesting depth is counted across objects and collection items together.
 * Parse errors are StreamErrors that carry the line of the token where reading stopped.
 */
#include "platform/streaming/ObjectText.h"

#include <QRegularExpression>
#include <charconv>
#include <cmath>

namespace plat {
namespace {

// --- writer ---

QString quoteString(const QString &s)
{
    // An empty string still needs one quoted piece, since nothing at all would not parse as a
    // string.
    if (s.isEmpty())
        return QStringLiteral("''");
    QString out;
    // `open` says whether a quoted piece is in progress, so runs of ordinary characters share one
    // pair of quotes and numbered characters sit between pieces; e.g. "a\nb" becomes 'a'#10'b' and
    // "it's" becomes 'it''s'.
    bool open = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        // Control characters and surrogates without their partner (which UTF-8 cannot carry)
        // are written by number.
        const bool paired = (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
            || (c.isLowSurrogate() && i > 0 && s[i - 1].isHighSurrogate());
        if (c.unicode() < 32 || (c.isSurrogate() && !paired)) {
            if (open)
                out += QLatin1Char('\'');
            open = false;
            // The number is one UTF-16 unit, which the reader's '#' piece turns back into the same
            // unit.
            out += QLatin1Char('#') + QString::number(c.unicode());
        } else {
            if (!open)
                out += QLatin1Char('\'');
            open = true;
            out += c;
            // A quote inside a piece is doubled; the reader folds the pair back into one.
            if (c == QLatin1Char('\''))
                out += QLatin1Char('\'');
        }
    }
    if (open)
        out += QLatin1Char('\'');
    return out;
}

QString formatFloat(double value)
{
    // Infinities and NaN have no form the reader accepts, so they are refused; position 0 because
    // writing has no line.
    if (!std::isfinite(value))
        throw StreamError(QStringLiteral("Cannot store the number %1").arg(value), 0);
    char buffer[64];
    // std::to_chars with no format gives the shortest text that reads back to the same double.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    // A whole value such as 3.0 comes out as "3", which would read back as an integer, so ".0" is
    // added; "1e+21" already has an exponent and stays as it is.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

// Declared ahead because collection items hold property lists, so writeValue and writeProperties
// recurse into each other.
void writeProperties(QString &out, const std::vector<StreamProperty> &properties, int indent);

void writeValue(QString &out, const StreamValue &value, int indent)
{
    // `indent` is that of the property's own line; continuation lines of binary data, string lists
    // and collection items go two blanks deeper.
    const QString pad(indent, QLatin1Char(' '));
    std::visit(
        [&](const auto &v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, int64_t>) {
                out += QString::number(v);
            } else if constexpr (std::is_same_v<V, double>) {
                out += formatFloat(v);
            } else if constexpr (std::is_same_v<V, bool>) {
                // The reader has no boolean token, so these come back as identifiers named True
                // and False.
                out += v ? QStringLiteral("True") : QStringLiteral("False");
            } else if constexpr (std::is_same_v<V, QString>) {
                out += quoteString(v);
            } else if constexpr (std::is_same_v<V, StreamIdent>) {
                out += v.name;
            } else if constexpr (std::is_same_v<V, StreamSet>) {
                out += QLatin1Char('[') + v.names.join(QStringLiteral(", ")) + QLatin1Char(']');
            } else if constexpr (std::is_same_v<V, QByteArray>) {
                out += QLatin1Char('{');
                // Uppercase hex, 64 digits (32 bytes) per line; empty data is written as just
                // "{}".
                const QByteArray hex = v.toHex().toUpper();
                for (qsizetype i = 0; i < hex.size(); i += 64)
                    out += QLatin1Char('\n') + pad + QStringLiteral("  ") + QString::fromLatin1(hex.mid(i, 64));
                out += QLatin1Char('}');
            } else if constexpr (std::is_same_v<V, StreamStrings>) {
                out += QLatin1Char('(');
                for (const QString &item : v.items)
                    out += QLatin1Char('\n') + pad + QStringLiteral("  ") + quoteString(item);
                out += QLatin1Char(')');
            } else if constexpr (std::is_same_v<V, StreamCollection>) {
                out += QLatin1Char('<');
                for (const auto &item : v.items) {
                    // Each item's properties sit four blanks deeper than the holding property, and
                    // "item" and "end" two deeper.
                    out += QLatin1Char('\n') + pad + QStringLiteral("  item\n");
                    writeProperties(out, item, indent + 4);
                    out += pad + QStringLiteral("  end");
                }
                out += QLatin1Char('>');
            }
        },
        value.v);
}

void writeProperties(QString &out, const std::vector<StreamProperty> &properties, int indent)
{
    const QString pad(indent, QLatin1Char(' '));
    for (const StreamProperty &p : properties) {
        out += pad + p.name + QStringLiteral(" = ");
        writeValue(out, p.Value(), indent);
        out += QLatin1Char('\n');
    }
}

void writeNode(QString &out, const StreamNode &node, int indent)
{
    const QString pad(indent, QLatin1Char(' '));
    // An empty name gives "object : Class", which the parser accepts because the name is optional.
    out += pad + QStringLiteral("object ") + node.name + QStringLiteral(": ") + node.className + QLatin1Char('\n');
    // Properties are written before children, the order the parser requires.
    writeProperties(out, node.properties, indent + 2);
    for (const StreamNode &child : node.children)
        writeNode(out, child, indent + 2);
    out += pad + QStringLiteral("end\n");
}

// --- reader: tokens ---

enum class Tok { End, Ident, Integer, Float, String, Symbol };

// One token with the line it starts on; kind End with empty text marks the end of the input.
struct Token {
    Tok kind = Tok::End;
    QString text;  // identifier, symbol, number text, or the decoded string
    int line = 1;
};

// Splits the text on demand; FPos is the next unread character and FLine its line, counted as line
// ends are skipped.
class Tokenizer {
public:
    explicit Tokenizer(const QString &text) : FText(text) {}

    Token Next()
    {
        skipBlanks();
        Token t;
        // Taken after the blanks, so it is the line of the token's first character.
        t.line = FLine;
        if (FPos >= FText.size())
            return t;
        const QChar c = FText[FPos];
        if (c.isLetter() || c == QLatin1Char('_')) {
            const qsizetype start = FPos;
            while (FPos < FText.size() && (FText[FPos].isLetterOrNumber() || FText[FPos] == QLatin1Char('_')))
                ++FPos;
            t.kind = Tok::Ident;
            t.text = FText.mid(start, FPos - start);
        } else if (c.isDigit() || (c == QLatin1Char('-') && FPos + 1 < FText.size() && FText[FPos + 1].isDigit())) {
            readNumber(t);
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('#')) {
            readString(t);
        } else {
            // Any other character is a one-character symbol; the parser decides whether it fits.
            ++FPos;
            t.kind = Tok::Symbol;
            t.text = c;
        }
        return t;
    }

    // The raw characters up to the closing brace (binary data), line counting kept.
    QString TakeUntil(QChar close, int line)
    {
        // Called while the parser's lookahead is the '{', so FPos is just past the brace and
        // nothing inside is tokenized; the newlines taken are added to FLine so later lines stay
        // right.
        const qsizetype end = FText.indexOf(close, FPos);
        if (end < 0)
            throw StreamError(QStringLiteral("Line %1: expected '%2', found the end of the text").arg(line).arg(close), line);
        const QString raw = FText.mid(FPos, end - FPos);
        FLine += static_cast<int>(raw.count(QLatin1Char('\n')));
        FPos = end + 1;
        return raw;
    }

private:
    void skipBlanks()
    {
        while (FPos < FText.size() && FText[FPos].isSpace()) {
            if (FText[FPos] == QLatin1Char('\n'))
                ++FLine;
            ++FPos;
        }
    }

    void readNumber(Token &t)
    {
        const qsizetype start = FPos;
        if (FText[FPos] == QLatin1Char('-'))
            ++FPos;
        auto digits = [&] {
            while (FPos < FText.size() && FText[FPos].isDigit())
                ++FPos;
        };
        digits();
        // Digits alone make an integer; a '.' or an exponent makes it a float. The raw text is
        // kept and converted by the parser, which reports overflow.
        t.kind = Tok::Integer;
        if (FPos < FText.size() && FText[FPos] == QLatin1Char('.')) {
            t.kind = Tok::Float;
            ++FPos;
            digits();
        }
        if (FPos < FText.size() && (FText[FPos] == QLatin1Char('e') || FText[FPos] == QLatin1Char('E'))) {
            t.kind = Tok::Float;
            ++FPos;
            if (FPos < FText.size() && (FText[FPos] == QLatin1Char('+') || FText[FPos] == QLatin1Char('-')))
                ++FPos;
            digits();
        }
        t.text = FText.mid(start, FPos - start);
    }

    void readString(Token &t)
    {
        t.kind = Tok::String;
        // Pieces are joined only while they touch: a blank ends the string, so 'a' 'b' are two
        // strings (two items in a string list) while 'a'#13#10'b' is one.
        while (FPos < FText.size()) {
            const QChar c = FText[FPos];
            if (c == QLatin1Char('\'')) {
                ++FPos;
                for (;;) {
                    // A piece may not run past a line end; line ends are written as #10 pieces.
                    if (FPos >= FText.size() || FText[FPos] == QLatin1Char('\n'))
                        throw StreamError(QStringLiteral("Line %1: unterminated string").arg(FLine), FLine);
                    if (FText[FPos] == QLatin1Char('\'')) {
                        // Two quotes in a row stand for one quote inside the piece.
                        if (FPos + 1 < FText.size() && FText[FPos + 1] == QLatin1Char('\'')) {
                            t.text += QLatin1Char('\'');
                            FPos += 2;
                            continue;
                        }
                        ++FPos;
                        break;
                    }
                    t.text += FText[FPos++];
                }
            } else if (c == QLatin1Char('#')) {
                const qsizetype start = ++FPos;
                while (FPos < FText.size() && FText[FPos].isDigit())
                    ++FPos;
                bool ok = false;
                const uint code = FText.mid(start, FPos - start).toUInt(&ok);
                // A '#' with no digits or a number above 65535 is refused; each number is one
                // UTF-16 unit, so a character outside that range takes two numbers.
                if (!ok || code > 0xFFFF)
                    throw StreamError(QStringLiteral("Line %1: expected a character number after '#'").arg(FLine), FLine);
                t.text += QChar(static_cast<char16_t>(code));
            } else {
                break;
            }
        }
    }

    QString FText;
    qsizetype FPos = 0;
    int FLine = 1;
};

// --- reader: parser ---

QString describe(const Token &t)
{
    switch (t.kind) {
    case Tok::End: return QStringLiteral("the end of the text");
    case Tok::String: return QStringLiteral("a string");
    // Strings are not echoed into messages; other tokens show their text in quotes.
    default: return QLatin1Char('\'') + t.text + QLatin1Char('\'');
    }
}

// Each rule starts with FCurrent on its first token and leaves FCurrent on the token after it.
class Parser {
public:
    // Primes the lookahead so FCurrent holds the first token before any rule runs.
    explicit Parser(const QString &text) : FTokens(text) { advance(); }

    StreamNode Definition()
    {
        StreamNode root = object(0);
        // Anything after the root's "end", even a second object, is refused.
        if (FCurrent.kind != Tok::End)
            fail(QStringLiteral("the end of the text"));
        return root;
    }

private:
    void advance() { FCurrent = FTokens.Next(); }

    [[noreturn]] void fail(const QString &expected) const
    {
        throw StreamError(QStringLiteral("Line %1: expected %2, found %3").arg(FCurrent.line).arg(expected, describe(FCurrent)),
                          FCurrent.line);
    }

    bool isSymbol(const char *symbol) const { return FCurrent.kind == Tok::Symbol && FCurrent.text == QLatin1String(symbol); }
    bool isWord(const char *word) const
    {
        // Keywords match without regard to case, so "Object" and "END" are accepted; a property
        // therefore cannot be named object or end.
        return FCurrent.kind == Tok::Ident && FCurrent.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    void expectSymbol(const char *symbol)
    {
        if (!isSymbol(symbol))
            fail(QLatin1Char('\'') + QLatin1String(symbol) + QLatin1Char('\''));
        advance();
    }
    QString expectIdent(const QString &what)
    {
        if (FCurrent.kind != Tok::Ident)
            fail(what);
        QString name = FCurrent.text;
        advance();
        return name;
    }

    StreamNode object(int depth)
    {
        if (!isWord("object"))
            fail(QStringLiteral("'object'"));
        tooDeep(depth, "objects");
        StreamNode node;
        // The node's position is the line of its "object" keyword.
        node.position = FCurrent.line;
        advance();
        // A ':' straight after "object" leaves the name empty.
        if (FCurrent.kind == Tok::Ident)
            node.name = expectIdent(QStringLiteral("an object name"));
        expectSymbol(":");
        node.className = expectIdent(QStringLiteral("a class name"));
        // A property placed after the first child is not taken here and ends in the error below,
        // "expected a property, 'object' or 'end'".
        while (FCurrent.kind == Tok::Ident && !isWord("object") && !isWord("end"))
            node.properties.push_back(property(depth));
        while (isWord("object"))
            node.children.push_back(object(depth + 1));
        if (!isWord("end"))
            fail(QStringLiteral("a property, 'object' or 'end'"));
        advance();
        return node;
    }

    void tooDeep(int depth, const char *what) const
    {
        // The root has depth 0, so depths 0 through kMaxStreamNesting pass; collections use the
        // same counter, so objects and collections share one limit.
        if (depth > kMaxStreamNesting)
            throw StreamError(QStringLiteral("Line %1: %2 nested too deeply").arg(FCurrent.line).arg(QLatin1String(what)),
                              FCurrent.line);
    }

    // `depth` is that of the object or collection item holding the property.
    StreamProperty property(int depth)
    {
        StreamProperty p;
        p.position = FCurrent.line;
        p.name = expectIdent(QStringLiteral("a property name"));
        // Dotted parts are joined into one name such as "Font.Name"; blanks around the dots are
        // allowed since each part is its own token.
        while (isSymbol(".")) {
            advance();
            p.name += QLatin1Char('.') + expectIdent(QStringLiteral("a property name after '.'"));
        }
        expectSymbol("=");
        // The property holds exactly one value, as StreamProperty::Value() expects.
        p.value.push_back(value(depth));
        return p;
    }

    StreamValue value(int depth)
    {
        // Copied because advance() overwrites FCurrent, while the line and text are still needed
        // for messages.
        const Token t = FCurrent;
        switch (t.kind) {
        case Tok::Integer: {
            advance();
            bool ok = false;
            // Fails for values outside 64 bits, e.g. 9223372036854775808, which is reported rather
            // than wrapped.
            const qlonglong n = t.text.toLongLong(&ok);
            if (!ok)
                throw StreamError(QStringLiteral("Line %1: the integer %2 is out of range").arg(t.line).arg(t.text), t.line);
            return StreamValue{static_cast<int64_t>(n)};
        }
        case Tok::Float: {
            advance();
            bool ok = false;
            const double d = t.text.toDouble(&ok);
            if (!ok)
                throw StreamError(QStringLiteral("Line %1: the number %2 is out of range").arg(t.line).arg(t.text), t.line);
            return StreamValue{d};
        }
        case Tok::String: advance(); return StreamValue{t.text};
        case Tok::Ident: advance(); return StreamValue{StreamIdent{t.text}};
        // fail() never returns, so nothing falls through to the symbol checks.
        case Tok::End: fail(QStringLiteral("a value"));
        case Tok::Symbol: break;
        }
        if (isSymbol("["))
            return setValue();
        if (isSymbol("{")) {
            // Taken before advance(), because the tokenizer is still just past the '{'; advancing
            // first would tokenize the hex digits.
            const QString raw = FTokens.TakeUntil(QLatin1Char('}'), t.line);
            QString hex = raw;
            hex.remove(QRegularExpression(QStringLiteral("\\s")));
            // With blanks removed, the rest must be an even number of hex digits: "0A 1B" gives
            // two bytes, "ABC" is refused, reported at the line of the '{'.
            static const QRegularExpression hexDigits(QStringLiteral("^([0-9A-Fa-f]{2})*$"));
            if (!hexDigits.match(hex).hasMatch())
                throw StreamError(QStringLiteral("Line %1: expected pairs of hexadecimal digits in binary data").arg(t.line),
                                  t.line);
            // Only now is the token after '}' read.
            advance();
            return StreamValue{QByteArray::fromHex(hex.toLatin1())};
        }
        if (isSymbol("(")) {
            advance();
            StreamStrings list;
            // Any token other than a string ends the list and must be ')'; "()" gives an empty
            // list.
            while (FCurrent.kind == Tok::String) {
                list.items.append(FCurrent.text);
                advance();
            }
            expectSymbol(")");
            return StreamValue{list};
        }
        if (isSymbol("<")) {
            // A collection is one level below its holder, and its items' properties get that
            // depth, so a collection inside an item is checked one level further still.
            tooDeep(depth + 1, "collections");
            advance();
            StreamCollection collection;
            // "<>" gives an empty collection; each item runs until its own "end".
            while (isWord("item")) {
                advance();
                std::vector<StreamProperty> item;
                while (FCurrent.kind == Tok::Ident && !isWord("end"))
                    item.push_back(property(depth + 1));
                if (!isWord("end"))
                    fail(QStringLiteral("a property or 'end'"));
                advance();
                collection.items.push_back(std::move(item));
            }
            expectSymbol(">");
            return StreamValue{collection};
        }
        fail(QStringLiteral("a value"));
    }

    StreamValue setValue()
    {
        advance();
        StreamSet set;
        // "[]" gives an empty set; a trailing comma as in "[a,]" fails, expecting a set element.
        if (!isSymbol("]")) {
            set.names.append(expectIdent(QStringLiteral("a set element")));
            while (isSymbol(",")) {
                advance();
                set.names.append(expectIdent(QStringLiteral("a set element")));
            }
        }
        expectSymbol("]");
        return StreamValue{set};
    }

    Tokenizer FTokens;
    Token FCurrent;
};

} // namespace

QByteArray WriteStreamText(const StreamNode &root)
{
    QString out;
    writeNode(out, root, 0);
    return out.toUtf8();
}

StreamNode ReadStreamText(const QByteArray &text)
{
    QString decoded = QString::fromUtf8(text);
    if (decoded.startsWith(QChar(0xFEFF))) // a byte-order mark some editors put first
        decoded.remove(0, 1);
    // A StreamError thrown anywhere in parsing leaves this call with no node returned.
    return Parser(decoded).Definition();
}

} // namespace plat
