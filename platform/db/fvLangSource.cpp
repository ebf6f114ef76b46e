/*
 * Reads the tab-separated text sources of the string database: string files (IDNo and text),
 * language lists and word lists. forEachSourceLine decodes UTF-8, drops a leading BOM, strips CR
 * and skips empty and "#" lines, passing each remaining line with its 1-based number. The parse
 * functions split those lines and raise every problem as DbError in the form "origin:line:
 * message". escapeSourceText and unescapeSourceText map backslash, tab, newline and CR so that a
 * string fits on one line. matchTranslation checks a translation against the English list and
 * answers the translated strings in English order.
 */
#include "platform/db/fvLangSource.h"

#include "platform/db/dbError.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <functional>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace plat::db::fvlang {

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // An unopenable file raises DbError with the path and Qt's error text.
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("%1: %2").arg(path, file.errorString()));
    return file.readAll();
}

[[noreturn]] void lineError(const QString &origin, int number, const QString &what)
{
    // Formats the message as "origin:number: what", the form every parse error here takes.
    throw DbError(QStringLiteral("%1:%2: %3").arg(origin).arg(number).arg(what));
}

} // namespace

void forEachSourceLine(const QByteArray &utf8, const QString &origin,
                       const std::function<void(const QString &text, int number)> &line)
{
    // Decodes the whole buffer in one call; hasError then rejects any invalid byte sequence
    // instead of accepting replacement characters.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(utf8);
    if (decoder.hasError())
        throw DbError(QStringLiteral("%1: the file is not valid UTF-8").arg(origin));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString content = lines.at(i);
        if (content.endsWith(QLatin1Char('\r')))
            content.chop(1);
        // A line holding only "\r" is empty after the chop and is skipped.
        if (content.isEmpty() || content.startsWith(QLatin1Char('#')))
            continue;
        line(content, static_cast<int>(i + 1));
    }
}

// Escapes only these four characters, the exact set unescapeSourceText accepts; a text holding a
// tab becomes a backslash followed by "t".
QString escapeSourceText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

QString unescapeSourceText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        // A backslash at the very end of the text throws, and so does a backslash before any
        // character other than \, t, n or r.
        if (++i == text.size())
            throw DbError(QStringLiteral("expected an escape after the backslash at the end of the text"));
        switch (text.at(i).unicode()) {
        case '\\': out += QLatin1Char('\\'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 'r': out += QLatin1Char('\r'); break;
        default:
            throw DbError(QStringLiteral("expected \\\\, \\t, \\n or \\r, got \\%1").arg(text.at(i)));
        }
    }
    return out;
}

std::vector<SourceString> parseStringSource(const QByteArray &utf8, const QString &origin)
{
    std::vector<SourceString> strings;
    std::unordered_map<int32_t, int> lineOfId;
    forEachSourceLine(utf8, origin, [&](const QString &line, int number) {
        // Only the first tab separates; the rest of the line is unescaped whole, so a later raw
        // tab stays in the text.
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab < 0)
            lineError(origin, number, QStringLiteral("expected IDNo<TAB>text, got no tab"));
        bool ok = false;
        // Parsed as 64-bit and then range-checked, so "3000000000" and an empty number both get
        // the 32-bit message.
        const qlonglong id = line.left(tab).toLongLong(&ok);
        if (!ok || id < std::numeric_limits<int32_t>::min() || id > std::numeric_limits<int32_t>::max())
            lineError(origin, number, QStringLiteral("expected a 32-bit string number, got '%1'").arg(line.left(tab)));
        // lineOfId keeps the first line of each number, so a duplicate error cites both lines.
        const auto [first, added] = lineOfId.emplace(static_cast<int32_t>(id), number);
        if (!added)
            lineError(origin, number, QStringLiteral("string number %1 is given twice (first on line %2)")
                                          .arg(id)
                                          .arg(first->second));
        // An escape error from unescapeSourceText is raised again with the origin and line number
        // in front.
        try {
            strings.push_back({static_cast<int32_t>(id), unescapeSourceText(line.mid(tab + 1)), number});
        } catch (const DbError &error) {
            lineError(origin, number, error.message());
        }
    });
    return strings;
}

std::vector<SourceString> readStringSource(const QString &path, const QString &origin)
{
    // With no origin given, messages name the file's name without its directory.
    return parseStringSource(readFile(path), origin.isEmpty() ? QFileInfo(path).fileName() : origin);
}

std::vector<SourceString> matchTranslation(const std::vector<SourceString> &english, const QString &englishOrigin,
                                           const std::vector<SourceString> &translation, const QString &origin)
{
    // parseStringSource has already rejected duplicate numbers; if any remain, emplace keeps the
    // first.
    std::unordered_map<int32_t, const SourceString *> byId;
    for (const SourceString &s : translation)
        byId.emplace(s.idNo, &s);
    std::unordered_set<int32_t> inEnglish;
    for (const SourceString &s : english)
        inEnglish.insert(s.idNo);
    // Every translation is checked first: a number missing from the English list, or an empty
    // text, stops at that translation's line.
    for (const SourceString &s : translation) {
        if (!inEnglish.count(s.idNo))
            lineError(origin, s.line, QStringLiteral("string number %1 is not in %2").arg(s.idNo).arg(englishOrigin));
        if (s.text.isEmpty())
            lineError(origin, s.line, QStringLiteral("string number %1 has no text").arg(s.idNo));
    }
    std::vector<SourceString> matched;
    matched.reserve(english.size());
    // Walks the English list in order, so the result has English order and size; the first English
    // number with no translation throws, citing its English line.
    for (const SourceString &s : english) {
        const auto found = byId.find(s.idNo);
        if (found == byId.end())
            throw DbError(QStringLiteral("%1: string number %2 (%3:%4) has no translation")
                              .arg(origin)
                              .arg(s.idNo)
                              .arg(englishOrigin)
                              .arg(s.line));
        // Copies the translated entry, so its `line` refers to the translation file.
        matched.push_back(*found->second);
    }
    return matched;
}

std::vector<SourceLanguage> parseLanguageSource(const QByteArray &utf8, const QString &origin)
{
    std::vector<SourceLanguage> languages;
    forEachSourceLine(utf8, origin, [&](const QString &line, int number) {
        const QStringList parts = line.split(QLatin1Char('\t'));
        // Two or three fields with a non-empty name; value(2) answers an empty dictionary when the
        // third field is missing, and the extension may be empty.
        if (parts.size() < 2 || parts.size() > 3 || parts.at(0).isEmpty())
            lineError(origin, number, QStringLiteral("expected name<TAB>extension[<TAB>dictionary]"));
        languages.push_back({parts.at(0), parts.at(1), parts.value(2)});
    });
    return languages;
}

std::vector<SourceLanguage> readLanguageSource(const QString &path)
{
    return parseLanguageSource(readFile(path), QFileInfo(path).fileName());
}

std::vector<SourceWord> parseWordListSource(const QByteArray &utf8, const QString &origin)
{
    std::vector<SourceWord> words;
    std::unordered_map<QString, int> seen;
    forEachSourceLine(utf8, origin, [&](const QString &line, int number) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        const QString word = line.left(tab);
        // Only the comment is trimmed; the word is taken as written and must not contain a space.
        const QString comment = tab < 0 ? QString() : line.mid(tab + 1).trimmed();
        if (tab < 0 || word.isEmpty() || word.contains(QLatin1Char(' ')))
            lineError(origin, number, QStringLiteral("expected word<TAB>why the word is right"));
        if (comment.isEmpty())
            lineError(origin, number, QStringLiteral("%1 needs a reason after the tab (a product name, a term of the trade)").arg(word));
        // Duplicates are exact QString matches, so words differing only in case are both accepted.
        const auto [at, added] = seen.emplace(word, number);
        if (!added)
            lineError(origin, number, QStringLiteral("%1 is listed already on line %2").arg(word).arg(at->second));
        words.push_back({word, comment, number});
    });
    return words;
}

std::vector<SourceWord> readWordListSource(const QString &path, const QString &origin)
{
    // With no origin given, messages name the file's name, as readStringSource does.
    return parseWordListSource(readFile(path), origin.isEmpty() ? QFileInfo(path).fileName() : origin);
}

} // namespace plat::db::fvlang
