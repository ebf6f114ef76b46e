/*
 * Links the database's languages to BCP 47 tags and moves memory units between files and the
 * memory. Import picks the format from the file name or the file's first bytes. A TMX file needs a
 * named language and yields only that language's units. A PO or MO file with no named language is
 * read once for its header, so languageForTag can resolve it, and then again for its messages,
 * each passed through toAccelerators. All units go to the sink of one memory.Import call, with the
 * file's bare name as their origin, while export streams one language's units into a TstTmxWriter
 * and commits it.
 */
#include "translator/stMemoryFiles.h"

#include "translator/stGettextFile.h"
#include "translator/stLanguageStore.h"
#include "translator/stTmxFile.h"

#include <QFile>
#include <QFileInfo>

#include <map>

namespace {

const std::map<QString, QStringList> &builtInTags()
{
    // The table is built once, on the first call; stMemoryLanguageTags matches the names
    // case-insensitively.
    static const std::map<QString, QStringList> tags = {
        {QStringLiteral("lgDanish"), {QStringLiteral("da-DK")}},
        {QStringLiteral("lgDutch"), {QStringLiteral("nl-NL")}},
        {QStringLiteral("lgEnglish"), {QStringLiteral("en-US")}},
        {QStringLiteral("lgFrench"), {QStringLiteral("fr-FR")}},
        {QStringLiteral("lgGerman"), {QStringLiteral("de-DE")}},
        {QStringLiteral("lgItalian"), {QStringLiteral("it-IT")}},
        {QStringLiteral("lgPortugueseBrazil"), {QStringLiteral("pt-BR")}},
        {QStringLiteral("lgPortuguese"), {QStringLiteral("pt-PT")}},
        {QStringLiteral("lgSpanish"), {QStringLiteral("es-ES")}},
        {QStringLiteral("lgSpanishMexico"), {QStringLiteral("es-MX")}},
        {QStringLiteral("lgSwedish"), {QStringLiteral("sv-SE")}},
        // Norwegian catalogues are written as Bokmål (nb) or with the older macrolanguage tag.
        {QStringLiteral("lgNorwegian"), {QStringLiteral("nb-NO"), QStringLiteral("no-NO")}},
    };
    return tags;
}

// The database's language whose tags the file's tag names; raises when none or several do.
QString languageForTag(plat::db::Connection &connection, const QString &tag, const QString &fileName)
{
    QStringList languages;
    QStringList extensions;
    // The two lists are parallel: extensions[i] belongs to languages[i].
    TstLanguageStore(connection).UpdateLanguageList(languages, extensions);
    QStringList found;
    for (qsizetype i = 0; i < languages.size(); ++i) {
        // English is never a candidate, so an en tag names no database language.
        if (languages[i].compare(QLatin1String(TstLanguageStore::EnglishLanguage), Qt::CaseInsensitive) == 0)
            continue;
        // A language is counted once, even if several of its tags match.
        if (stLanguageTagMatches(tag, stMemoryLanguageTags(languages[i], extensions[i])) && !found.contains(languages[i]))
            found << languages[i];
    }
    // This is checked after the loop, so an empty header tag gets its own message rather than the
    // no-match one.
    if (tag.isEmpty())
        throw EMemoryError(QStringLiteral("%1 names no language in its header: name the language to import it for").arg(fileName));
    if (found.isEmpty())
        throw EMemoryError(QStringLiteral("%1 is in the language %2, which is none of the string database's: name the language "
                                          "to import it for")
                               .arg(fileName, tag));
    if (found.size() > 1)
        throw EMemoryError(QStringLiteral("%1 is in the language %2, which could be %3: name the language to import it for")
                               .arg(fileName, tag, found.join(QStringLiteral(" or "))));
    return found.front();
}

// The position of a text's one mnemonic underscore (followed by a letter), -1 when it has none
// or several.
qsizetype mnemonic(const QString &text)
{
    qsizetype found = -1;
    // The last character is never examined as an underscore, since a mark needs a letter after it,
    // so "file_" has none. "Druck_vorschau" gives 5, while "a_b_c" and "_1st" give -1.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != u'_')
            continue;
        // A second mark, or a mark before a non-letter, disqualifies the whole text at once.
        if (!text.at(i + 1).isLetter() || found >= 0)
            return -1;
        found = i;
    }
    return found;
}

// Gettext catalogues of desktop programs mark the access key with "_" ("_Print Preview",
// "Druck_vorschau"), where the string sets use "&": a pair that marks one key on each side is
// taken in the sets' form, so it matches their texts and fills them ready for the scripts. The
// source's mark must begin a word, so names such as "file_name" stay as they are; texts with
// an "&" of their own are left alone.
void toAccelerators(QString &source, QString &target)
{
    const qsizetype inSource = mnemonic(source);
    const qsizetype inTarget = mnemonic(target);
    if (inSource < 0 || inTarget < 0 || source.contains(u'&') || target.contains(u'&'))
        return;
    // Only the source's mark must start a word; the target's mark may sit anywhere, as in
    // "Druck_vorschau".
    if (inSource > 0 && !source.at(inSource - 1).isSpace())
        return;
    source[inSource] = u'&';
    target[inTarget] = u'&';
}

} // namespace

QStringList stMemoryLanguageTags(const QString &language, const QString &extension)
{
    // A language with no built-in entry gets its extension as its only tag, so extension "xx"
    // gives {"xx"}.
    for (const auto &[name, tags] : builtInTags())
        if (name.compare(language, Qt::CaseInsensitive) == 0)
            return tags;
    return {extension};
}

TstMemoryFileFormat stMemoryFileFormat(const QString &fileName)
{
    // The name decides first; only a name with none of these endings has its content sniffed.
    if (stIsMoFile(fileName))
        return mfMo;
    if (fileName.endsWith(QLatin1String(".tmx"), Qt::CaseInsensitive))
        return mfTmx;
    if (fileName.endsWith(QLatin1String(".po"), Qt::CaseInsensitive) || fileName.endsWith(QLatin1String(".pot"), Qt::CaseInsensitive))
        return mfPo;
    QFile file(fileName);
    if (file.open(QIODevice::ReadOnly)) {
        // Leading whitespace is trimmed, and a UTF-8 byte order mark is allowed before '<'. A file
        // that cannot be opened, or that starts otherwise, is taken as PO.
        const QByteArray head = file.read(256).trimmed();
        if (head.startsWith('<') || head.startsWith("\xEF\xBB\xBF<"))
            return mfTmx;
    }
    return mfPo;
}

QString stMemoryFileFormatName(TstMemoryFileFormat format)
{
    switch (format) {
    case mfTmx: return QStringLiteral("TMX");
    case mfPo: return QStringLiteral("PO");
    case mfMo: return QStringLiteral("MO");
    }
    // This is reached only for a value outside the enumeration.
    return {};
}

TstMemoryFileImport stImportMemoryFile(TstTranslationMemory &memory, plat::db::Connection &connection, const QString &fileName,
                                       const QString &language)
{
    TstMemoryFileImport result;
    result.Format = stMemoryFileFormat(fileName);
    // The bare file name, without its directory, is stored as each unit's origin.
    const QString origin = QFileInfo(fileName).fileName();
    if (result.Format == mfTmx) {
        if (language.isEmpty())
            throw EMemoryError(QStringLiteral("%1 is a TMX file, which holds many languages: name the language to import").arg(fileName));
        result.Language = language;
        // The language's tags tell stReadTmx which of the file's languages to take as the target.
        const QStringList tags = stMemoryLanguageTags(language, TstLanguageStore(connection).GetLanguageExtForName(language));
        QFile file(fileName);
        // The file is opened before Import, so an unreadable file raises ETmxError with the
        // system's reason.
        if (!file.open(QIODevice::ReadOnly))
            throw ETmxError(QStringLiteral("Cannot read %1: %2").arg(fileName, file.errorString()));
        result.Count = memory.Import([&](const TstTranslationMemory::UnitSink &sink) {
            stReadTmx(file, fileName, tags, [&](const QString &source, const QString &target) {
                sink({source, language, target, origin, std::nullopt, 0});
            });
        });
        return result;
    }
    const bool mo = result.Format == mfMo;
    if (language.isEmpty()) {
        // Only the header, to know where the units go before any is stored.
        QString tag;
        if (mo)
            tag = stReadMoFile(fileName, {}).Language;
        else
            tag = stReadPoFile(fileName, {}).Language;
        result.Language = languageForTag(connection, tag, fileName);
    } else {
        result.Language = language;
    }
    result.Count = memory.Import([&](const TstTranslationMemory::UnitSink &sink) {
        // Source and target are taken by value, so toAccelerators can rewrite them before they are
        // moved into the unit.
        const auto message = [&](QString source, QString target) {
            toAccelerators(source, target);
            sink({std::move(source), result.Language, std::move(target), origin, std::nullopt, 0});
        };
        if (mo)
            stReadMoFile(fileName, message);
        else
            stReadPoFile(fileName, message);
    });
    return result;
}

TstTmxExport stExportTmx(const TstTranslationMemory &memory, plat::db::Connection &connection, const QString &language,
                    const QString &fileName)
{
    const QStringList tags = stMemoryLanguageTags(language, TstLanguageStore(connection).GetLanguageExtForName(language));
    // The first tag is the one written, so Norwegian exports as nb-NO, while English is always
    // written as en-US.
    TstTmxWriter writer(fileName, QStringLiteral("en-US"), tags.front());
    TstTmxExport result;
    memory.ForEachUnit(language, [&](const TstMemoryUnit &unit) {
        // Add's result picks which counter grows, so Written plus LeftOut is the number of units
        // visited.
        ++(writer.Add(unit.Source, unit.Target, stMemoryOrigin(unit)) ? result.Written : result.LeftOut);
    });
    // The writer is committed only after every unit, and that is when the file is replaced.
    writer.Commit();
    return result;
}
