/*
 * Compares a translation with its English text through independent checks, each giving at most one
 * problem with a reason a translator can read. Small helpers each measure one feature of a text:
 * placeholders, accelerator marks, edge blanks, ending, line breaks, or characters the code page
 * cannot hold. CheckTranslation measures both texts and records a problem where they differ, in
 * TstCheckKind order. CheckLanguage runs CheckTranslation over every stored string of a language
 * and flattens the results to one entry per problem, so a string's problems come one after
 * another.
 */
#include "translator/stStringChecks.h"

#include "translator/stLanguageStrings.h"

#include <QRegularExpression>
#include <QSet>

namespace {

const QString ellipsis = QStringLiteral("...");
const QString colon = QStringLiteral(":");

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r';
}

bool isBlank(QChar c)
{
    // Blanks exclude line breaks, so a text ending in "\n" has no trailing blank; line breaks are
    // counted by their own check instead.
    return c.isSpace() && !isLineBreak(c);
}

// The <name> placeholders a text fills in at run time ("<page>", "<documentname>").
QSet<QString> placeholders(const QString &text)
{
    // Compiled once and reused. Only a name that starts with a letter matches: "<page>" and
    // "<doc_2>" do, "< page>" and "<2x>" do not.
    static const QRegularExpression pattern(QStringLiteral("<([A-Za-z][A-Za-z0-9_]*)>"));
    QSet<QString> names;
    // Keeps the whole match with its brackets, so reasons read "<page>"; as a set, a placeholder
    // used twice counts once.
    for (const QRegularExpressionMatch &match : pattern.globalMatch(text))
        names.insert(match.captured(0));
    return names;
}

QString sortedList(const QSet<QString> &names)
{
    // Set order is arbitrary; sorting keeps each reason the same from run to run.
    QStringList list(names.begin(), names.end());
    list.sort();
    return list.join(QStringLiteral(", "));
}

// Accelerator marks: a single '&' underlines the next character; "&&" is a literal ampersand.
int accelerators(const QString &text)
{
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != u'&')
            continue;
        // "&&" skips both characters, so "Save && &Close" counts one mark; a lone '&' at the very
        // end also counts as one.
        if (i + 1 < text.size() && text.at(i + 1) == u'&')
            ++i;
        else
            ++count;
    }
    return count;
}

QString leadingBlanks(const QString &text)
{
    qsizetype n = 0;
    while (n < text.size() && isBlank(text.at(n)))
        ++n;
    return text.left(n);
}

QString trailingBlanks(const QString &text)
{
    qsizetype n = 0;
    // Counts back from the end; for an all-blank text both the leading and the trailing blanks are
    // the whole text.
    while (n < text.size() && isBlank(text.at(text.size() - 1 - n)))
        ++n;
    return text.right(n);
}

// "..." or ":" when the text ends with one (after its trailing blanks and line breaks), else empty.
QString ending(const QString &text)
{
    qsizetype end = text.size();
    // Strips every kind of whitespace, line breaks included, so "Name:\n" ends with ":".
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    const QStringView body = QStringView(text).left(end);
    if (body.endsWith(ellipsis))
        return ellipsis;
    if (body.endsWith(colon))
        return colon;
    return {};
}

int lineBreaks(const QString &text)
{
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A "\r\n" pair counts once: '\n' always counts, '\r' only when no '\n' follows.
        // "a\r\nb\rc" gives 2.
        if (text.at(i) == u'\n')
            ++count;
        else if (text.at(i) == u'\r' && (i + 1 == text.size() || text.at(i + 1) != u'\n'))
            ++count;
    }
    return count;
}

QString plural(int count, const QString &one, const QString &many)
{
    // plural(1, ...) gives "1 line break", plural(2, ...) gives "2 line breaks".
    return QString::number(count) + u' ' + (count == 1 ? one : many);
}

// The characters of `text` that `codePage` cannot hold, each named once, in text order.
QStringList unencodable(const QString &text, const plat::CodePage &codePage)
{
    QStringList named;
    // When the whole text encodes with no replacement, nothing is lost and the per-character pass
    // is skipped.
    if (codePage.encode(text).replaced == 0)
        return named;
    QSet<char32_t> seen;
    for (qsizetype i = 0; i < text.size();) {
        // A valid surrogate pair is taken as one character, so a character outside the BMP is
        // named once with its full code point; a lone surrogate is taken by itself.
        const qsizetype width = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
        const QStringView character = QStringView(text).mid(i, width);
        const char32_t code = width == 2 ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1)) : text.at(i).unicode();
        if (!seen.contains(code) && codePage.encode(character).replaced > 0) {
            seen.insert(code);
            // The hex is padded to at least four digits and upper-cased: code 0xE9 gives "U+00E9",
            // code 0x1F600 gives "U+1F600".
            named << QStringLiteral("\"%1\" (U+%2)")
                         .arg(character, QStringLiteral("%1").arg(static_cast<uint>(code), 4, 16, QLatin1Char('0')).toUpper());
        }
        i += width;
    }
    return named;
}

} // namespace

QString stCheckName(TstCheckKind check)
{
    switch (check) {
    case ckPlaceholders: return QStringLiteral("placeholders");
    case ckAccelerator: return QStringLiteral("accelerator");
    case ckBlanks: return QStringLiteral("blanks");
    case ckEnding: return QStringLiteral("ending");
    case ckLineBreaks: return QStringLiteral("line breaks");
    case ckLength: return QStringLiteral("length");
    case ckCodePage: return QStringLiteral("code page");
    }
    // A value outside the enumeration gets an empty name.
    return {};
}

QList<TstStringProblem> CheckTranslation(const QString &english, const QString &translation,
                                         const TstCheckOptions &options)
{
    QList<TstStringProblem> problems;
    if (translation.isEmpty())
        return problems;

    const QSet<QString> wanted = placeholders(english);
    const QSet<QString> found = placeholders(translation);
    // Set comparison ignores order and repetition.
    if (wanted != found) {
        QStringList reasons;
        // The sets are copied first because subtract changes the set it is called on.
        const QSet<QString> missing = QSet<QString>(wanted).subtract(found);
        const QSet<QString> extra = QSet<QString>(found).subtract(wanted);
        if (!missing.isEmpty())
            reasons << sortedList(missing) + (missing.size() == 1 ? QStringLiteral(" is missing") : QStringLiteral(" are missing"));
        if (!extra.isEmpty())
            reasons << sortedList(extra) + QStringLiteral(" not in the English text");
        problems.append({ckPlaceholders, reasons.join(QStringLiteral("; "))});
    }

    const int englishAccelerators = accelerators(english);
    const int translationAccelerators = accelerators(translation);
    // Only an English text with exactly one mark is checked: with none or two, any number of marks
    // in the translation passes.
    if (englishAccelerators == 1 && translationAccelerators != 1) {
        problems.append({ckAccelerator, QStringLiteral("the English has one & accelerator, the translation %1 "
                                                       "(\"&&\" is a literal ampersand)")
                                            .arg(translationAccelerators == 0 ? QStringLiteral("none")
                                                                             : QString::number(translationAccelerators))});
    }

    // The blank runs are compared exactly, so a tab where the English has a space counts as a
    // difference.
    const bool leading = leadingBlanks(english) != leadingBlanks(translation);
    const bool trailing = trailingBlanks(english) != trailingBlanks(translation);
    if (leading || trailing) {
        problems.append({ckBlanks, (leading && trailing ? QStringLiteral("leading and trailing")
                                    : leading          ? QStringLiteral("leading")
                                                       : QStringLiteral("trailing"))
                                       + QStringLiteral(" blanks differ from the English")});
    }

    const QString englishEnding = ending(english);
    const QString translationEnding = ending(translation);
    // When both texts have endings that differ, such as "..." and ":", the reason names the
    // English one.
    if (englishEnding != translationEnding) {
        problems.append({ckEnding, !englishEnding.isEmpty()
                                       ? QStringLiteral("the English ends with \"%1\", the translation does not").arg(englishEnding)
                                       : QStringLiteral("the translation ends with \"%1\", the English does not").arg(translationEnding)});
    }

    const int englishBreaks = lineBreaks(english);
    const int translationBreaks = lineBreaks(translation);
    if (englishBreaks != translationBreaks) {
        problems.append({ckLineBreaks, QStringLiteral("the English has %1, the translation %2")
                                           .arg(plural(englishBreaks, QStringLiteral("line break"), QStringLiteral("line breaks")))
                                           .arg(translationBreaks)});
    }

    // QString::size counts UTF-16 code units, the unit MaxLength is given in; a character outside
    // the BMP counts as 2.
    if (translation.size() > options.MaxLength) {
        problems.append({ckLength, QStringLiteral("%1 characters, the column holds %2")
                                       .arg(translation.size())
                                       .arg(options.MaxLength)});
    }

    // With no code page set, the code page check is skipped.
    if (options.AnsiCodePage) {
        const QStringList lost = unencodable(translation, *options.AnsiCodePage);
        if (!lost.isEmpty()) {
            problems.append({ckCodePage, QStringLiteral("%1 cannot hold %2 (an Ansi script writes \"?\")")
                                             .arg(QString::fromLatin1(options.AnsiCodePage->name()), lost.join(QStringLiteral(", ")))});
        }
    }
    return problems;
}

std::vector<TstStoredProblem> CheckLanguage(plat::db::Connection &connection, const QString &language,
                                            std::optional<TppStringSetType> stringSet, const TstCheckOptions &options)
{
    std::vector<TstStoredProblem> problems;
    // Problems are pushed as the callback sees the strings, so each string's problems stay
    // together in check order.
    stForEachLanguageString(connection, language, stringSet, [&](const TstLanguageString &s) {
        for (const TstStringProblem &problem : CheckTranslation(s.English, s.Translation, options))
            problems.push_back({s.StringSet, s.IDNo, s.English, s.Translation, problem});
    });
    return problems;
}
