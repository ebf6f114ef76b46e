#include "translator/stScreenShotSource.h"

#include "platform/db/dbError.h"
#include "platform/db/fvLangSchema.h"
#include "platform/db/fvLangSource.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <limits>
#include <unordered_map>

namespace {

using plat::db::DbError;

constexpr int fieldCount = 8;

[[noreturn]] void lineError(const QString &origin, int number, const QString &what)
{
    throw DbError(QStringLiteral("%1:%2: %3").arg(origin).arg(number).arg(what));
}

int32_t integerField(const QString &text, const char *what, const QString &origin, int number)
{
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    if (!ok || value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        lineError(origin, number, QStringLiteral("expected a 32-bit %1, got '%2'").arg(QLatin1String(what), text));
    return static_cast<int32_t>(value);
}

// The text with its mnemonic markers taken out: "&&" stands for '&', '&' before anything else
// marks the next character.
QString withoutMnemonics(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        out += text.at(i);
    }
    return out;
}

} // namespace

std::vector<TstScreenShotPlace> stParseScreenShotSource(const QByteArray &utf8, const QString &origin)
{
    std::vector<TstScreenShotPlace> places;
    std::unordered_map<int32_t, int> lineOfId;
    plat::db::fvlang::forEachSourceLine(utf8, origin, [&](const QString &line, int number) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() != fieldCount)
            lineError(origin, number, QStringLiteral("expected %1 fields separated by tabs (name, string number, left, "
                                                     "top, width, height, control, shown text), got %2")
                                          .arg(fieldCount)
                                          .arg(fields.size()));
        TstScreenShotPlace place;
        place.BitmapFileName = fields.at(0);
        if (place.BitmapFileName.isEmpty() || place.BitmapFileName.size() > plat::db::fvlang::bitmapFileNameLength)
            lineError(origin, number, QStringLiteral("expected a screenshot name of 1 to %1 characters, got '%2'")
                                          .arg(plat::db::fvlang::bitmapFileNameLength)
                                          .arg(place.BitmapFileName));
        if (place.BitmapFileName.contains(QLatin1Char('/')) || place.BitmapFileName.contains(QLatin1Char('\\')))
            lineError(origin, number, QStringLiteral("expected a screenshot name without folder, got '%1'")
                                          .arg(place.BitmapFileName));
        place.StringIDNo = integerField(fields.at(1), "string number", origin, number);
        place.Left = integerField(fields.at(2), "left edge", origin, number);
        place.Top = integerField(fields.at(3), "top edge", origin, number);
        place.Width = integerField(fields.at(4), "width", origin, number);
        place.Height = integerField(fields.at(5), "height", origin, number);
        if (place.Left < 0 || place.Top < 0 || place.Width < 1 || place.Height < 1)
            lineError(origin, number, QStringLiteral("expected a rectangle on the picture (left and top at least 0, "
                                                     "width and height at least 1), got %1,%2 %3x%4")
                                          .arg(place.Left)
                                          .arg(place.Top)
                                          .arg(place.Width)
                                          .arg(place.Height));
        place.Control = fields.at(6);
        try {
            place.ShownText = plat::db::fvlang::unescapeSourceText(fields.at(7));
        } catch (const DbError &error) {
            lineError(origin, number, error.message());
        }
        const auto [first, added] = lineOfId.emplace(place.StringIDNo, number);
        if (!added)
            lineError(origin, number, QStringLiteral("string number %1 is given twice (first on line %2)")
                                          .arg(place.StringIDNo)
                                          .arg(first->second));
        places.push_back(std::move(place));
    });
    return places;
}

std::vector<TstScreenShotPlace> stReadScreenShotSource(const QString &path, const QString &origin)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("%1: %2").arg(path, file.errorString()));
    return stParseScreenShotSource(file.readAll(), origin.isEmpty() ? QFileInfo(path).fileName() : origin);
}

QByteArray stFormatScreenShotSource(const std::vector<TstScreenShotPlace> &places)
{
    QString out = QStringLiteral(
        "# Where the library's strings show on the screenshots in Bitmaps/, one place per string:\n"
        "# BitmapFileName<TAB>StringIDNo<TAB>Left<TAB>Top<TAB>Width<TAB>Height<TAB>control<TAB>shown text\n"
        "# (pixels of the bitmap; the control and its English text as the window showed them).\n"
        "# Written by scripts/screenshots.sh from the live windows: make it again, do not edit.\n");
    // Joined, not filled in with arg(): a shown text may hold "%1" itself.
    for (const TstScreenShotPlace &p : places)
        out += QStringList{p.BitmapFileName, QString::number(p.StringIDNo), QString::number(p.Left),
                           QString::number(p.Top), QString::number(p.Width), QString::number(p.Height), p.Control,
                           plat::db::fvlang::escapeSourceText(p.ShownText)}
                   .join(QLatin1Char('\t'))
               + QLatin1Char('\n');
    return out.toUtf8();
}

bool stShowsString(const QString &shownText, const QString &english)
{
    static const QRegularExpression placeholder(QStringLiteral("<[A-Za-z]+>"));
    const QString wanted = withoutMnemonics(english);
    if (wanted.trimmed().isEmpty())
        return false;
    QString pattern;
    qsizetype from = 0;
    for (auto it = placeholder.globalMatch(wanted); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        pattern += QRegularExpression::escape(wanted.mid(from, m.capturedStart() - from)) + QStringLiteral(".+?");
        from = m.capturedEnd();
    }
    pattern += QRegularExpression::escape(wanted.mid(from));
    // Whole words: no letter or digit right before or after the string.
    const QRegularExpression whole(QStringLiteral("(?<![\\p{L}\\p{N}])%1(?![\\p{L}\\p{N}])").arg(pattern),
                                   QRegularExpression::DotMatchesEverythingOption);
    return whole.match(withoutMnemonics(shownText)).hasMatch();
}
