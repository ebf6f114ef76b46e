/*
 * Helpers shared by the translation file formats: building and parsing the "<table>:<IDNo>" unit
 * key, marking a stored text with a short hash, carrying that mark in and out of comment lines,
 * and naming a set's file and a language's code. The functions keep no state. A writer calls
 * stUnitKey, stTextMark and stBaseMarkNote, and a reader undoes them with stParseUnitKey and
 * stTakeComments.
 */
#include "translator/stTranslationFile.h"

#include "platform/db/fvLangSchema.h"

#include <QCryptographicHash>
#include <QRegularExpression>

QString stUnitKey(const QString &table, int32_t idNo)
{
    return table + QLatin1Char(':') + QString::number(idNo);
}

std::optional<TstUnitKey> stParseUnitKey(const QString &key)
{
    // Only the first colon splits the key, so "fvPrint:1:2" gives the number "1:2", which then
    // fails the digit test.
    const qsizetype colon = key.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return std::nullopt;
    const QString table = key.left(colon);
    const QString number = key.mid(colon + 1);
    bool known = false;
    // The table must be spelled exactly as one of the schema's string set tables; letter case
    // counts.
    for (const char *name : plat::db::fvlang::stringSetTables)
        known = known || table == QLatin1String(name);
    // Digits only: "+12", " 12" or "012" would name string 12 under another key, and two such
    // keys would then pass as two strings.
    bool digits = !number.isEmpty() && (number == QLatin1String("0") || number.front() != u'0');
    for (const QChar c : number)
        digits = digits && c >= u'0' && c <= u'9';
    // toInt catches what the digit test lets through but int32_t cannot hold, e.g. "3000000000"
    // sets fits to false.
    bool fits = false;
    const int32_t idNo = number.toInt(&fits);
    if (!known || !digits || !fits)
        return std::nullopt;
    return TstUnitKey{table, idNo};
}

QString stTextMark(const QString &text)
{
    // Takes the first 16 hex digits of the SHA-256 of the UTF-8 bytes, in lowercase, which is what
    // the pattern in stTakeComments accepts.
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

QString stBaseMarkNote(const QString &mark)
{
    return QStringLiteral("base-text ") + mark;
}

void stTakeComments(TstTranslationUnit &unit, const QStringList &lines)
{
    // Only exactly 16 lowercase hex digits count as a mark; when several lines carry one, the last
    // line read sets BaseMark.
    static const QRegularExpression mark(QStringLiteral("base-text ([0-9a-f]{16})"));
    for (QString line : lines) {
        const QRegularExpressionMatch found = mark.match(line);
        if (found.hasMatch()) {
            unit.BaseMark = found.captured(1);
            // Only the first mark of a line is cut out. The rest, trimmed, becomes a note only
            // when something is left, so a line holding just "base-text <mark>" adds no note.
            line.remove(found.capturedStart(), found.capturedLength());
        }
        line = line.trimmed();
        if (!line.isEmpty())
            unit.Notes << line;
    }
}

QString stPoFileName(const QString &table, const QString &extension)
{
    // With extension "deu" this gives "fvPrint.deu.po"; an empty extension gives "fvPrint.pot".
    return extension.isEmpty() ? table + QStringLiteral(".pot") : table + QLatin1Char('.') + extension + QStringLiteral(".po");
}

QString stLanguageCode(const QString &language, const QString &extension, QChar separator)
{
    static const struct {
        const char *name;
        const char *language;
        const char *region;
    } known[] = {
        {"lgDanish", "da", nullptr},  {"lgDutch", "nl", nullptr},
        {"lgEnglish", "en", nullptr}, {"lgFrench", "fr", nullptr},
        {"lgGerman", "de", nullptr},  {"lgItalian", "it", nullptr},
        {"lgPortugueseBrazil", "pt", "BR"}, {"lgPortuguese", "pt", "PT"},
        {"lgSpanish", "es", "ES"}, {"lgSpanishMexico", "es", "MX"},
        {"lgSwedish", "sv", nullptr}, {"lgNorwegian", "nb", nullptr},
    };
    for (const auto &entry : known) {
        // Names compare without letter case and must match whole, so "lgPortuguese" never catches
        // "lgPortugueseBrazil". For example, ("lgSpanishMexico", ext, '-') gives "es-MX", and
        // ("lgDutch", ext, '_') gives "nl".
        if (language.compare(QLatin1String(entry.name), Qt::CaseInsensitive) != 0)
            continue;
        QString code = QString::fromLatin1(entry.language);
        if (entry.region)
            code += separator + QString::fromLatin1(entry.region);
        return code;
    }
    // An unknown name returns the extension unchanged, and no separator is applied to it.
    return extension;
}

bool stSameLanguageCode(const QString &a, const QString &b)
{
    static const QRegularExpression separator(QStringLiteral("[-_]"));
    // split returns at least one element even for an empty text, so front() always has a part to
    // read. A blank `a` therefore answers false through its empty first part.
    const QStringList left = a.trimmed().split(separator);
    const QStringList right = b.trimmed().split(separator);
    if (left.front().isEmpty() || left.front().compare(right.front(), Qt::CaseInsensitive) != 0)
        return false;
    // "de-DE" is German as "de" is; "pt-BR" is not "pt-PT".
    return left.size() < 2 || right.size() < 2 || left.at(1).compare(right.at(1), Qt::CaseInsensitive) == 0;
}
