/*
 * Reads and writes TMX translation memories with Qt's streaming XML classes. Reading walks the
 * tokens once and keeps only the current unit's English and target texts in local state. It hands
 * each complete pair to the caller's callback when its </tu> ends; segmentText consumes each <seg>
 * whole, and parseTag normalises tags for the English and target tests. Writing goes through
 * TstTmxWriter: the constructor emits the header and opens <body>, each Add appends one <tu>, and
 * Commit closes the elements and replaces the file.
 */
#include "translator/stTmxFile.h"

#include <QIODevice>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

struct Tag {
    QString language;
    QString region; // empty when the tag names none
};

// Lower-cases the tag and treats "_" as "-", so comparisons ignore letter case. "de_AT" gives
// language "de" and region "at"; "zh-Hant-TW" gives "zh" and "tw"; "es-419" gives "es" and "419".
// An empty text gives an empty language.
Tag parseTag(const QString &text)
{
    const QStringList parts = text.trimmed().toLower().replace(u'_', u'-').split(u'-');
    Tag tag{parts.value(0), {}};
    // The region is the first two-letter or three-digit subtag after the language (a script
    // such as "Latn" comes before it).
    for (qsizetype i = 1; i < parts.size(); ++i) {
        if (parts[i].size() == 2 || (parts[i].size() == 3 && parts[i].front().isDigit())) {
            tag.region = parts[i];
            break;
        }
    }
    return tag;
}

// Whether XML 1.0 can carry every character of the text (as itself or as a reference).
bool isXmlText(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Tab, line feed and carriage return are the only characters below U+0020 that XML 1.0
        // allows, and U+FFFE and U+FFFF are excluded outright.
        if ((u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0xFFFE || u == 0xFFFF)
            return false;
    }
    return true;
}

// Writes text so a reader gets it back as it was: a carriage return as a reference, since
// XML readers turn a literal one into a line feed.
void writeText(QXmlStreamWriter &xml, const QString &text)
{
    // Splits at each carriage return and writes a &#13; reference between the pieces. "a\r\nb"
    // becomes "a", the reference, then "\nb"; a lone "\r" gives only the reference, since empty
    // pieces are skipped.
    const QStringList parts = text.split(u'\r');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            xml.writeEntityReference(QStringLiteral("#13"));
        if (!parts[i].isEmpty())
            xml.writeCharacters(parts[i]);
    }
}

bool isEnglish(const QString &tag)
{
    // "en", "EN-GB" and "en_US" all count as English.
    return parseTag(tag).language == u"en";
}

[[noreturn]] void raise(const QXmlStreamReader &xml, const QString &fileName, const QString &reason)
{
    throw ETmxError(QStringLiteral("%1:%2:%3: %4").arg(fileName).arg(xml.lineNumber()).arg(xml.columnNumber()).arg(reason));
}

// The text of the <seg> the reader stands on, inline codes and sub-flows left out; the reader
// ends on </seg>.
QString segmentText(QXmlStreamReader &xml)
{
    QString text;
    int skipping = 0; // depth inside an inline code or sub-flow
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QStringView name = xml.name();
            // Once inside a skipped element, every start tag deepens the count, so a <sub> nested
            // in a <bpt> closes back to the right level. For example, "<seg>Save
            // <ph>x</ph>now</seg>" yields "Save now".
            if (skipping > 0 || name == u"bpt" || name == u"ept" || name == u"it" || name == u"ph" || name == u"ut"
                || name == u"sub")
                ++skipping;
        } else if (token == QXmlStreamReader::EndElement) {
            if (skipping > 0)
                --skipping;
            else if (xml.name() == u"seg")
                return text;
        } else if (token == QXmlStreamReader::Characters && skipping == 0) {
            text += xml.text();
        }
    }
    return text;
}

} // namespace

bool stLanguageTagMatches(const QString &fileTag, const QStringList &tags)
{
    const Tag file = parseTag(fileTag);
    // A file tag with no language matches nothing, not even an empty wanted tag.
    if (file.language.isEmpty())
        return false;
    for (const QString &wanted : tags) {
        const Tag tag = parseTag(wanted);
        if (tag.language == file.language && (tag.region.isEmpty() || file.region.isEmpty() || tag.region == file.region))
            return true;
    }
    return false;
}

void stReadTmx(QIODevice &device, const QString &fileName, const QStringList &targetTags,
               const std::function<void(const QString &source, const QString &target)> &unit)
{
    QXmlStreamReader xml(&device);
    QString sourceTag;
    bool sawRoot = false;
    bool inUnit = false;
    QString tuvLanguage;
    QString source;
    QString target;
    bool haveSource = false;
    bool haveTarget = false;
    bool preferredSource = false; // the source came from the header's own English tag
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QStringView name = xml.name();
            if (!sawRoot) {
                // The first element must be <tmx>; any other root stops the read with ETmxError.
                if (name != u"tmx")
                    raise(xml, fileName, QStringLiteral("expected a <tmx> document, found <%1>").arg(name));
                sawRoot = true;
            } else if (name == u"header") {
                sourceTag = xml.attributes().value(QStringLiteral("srclang")).toString();
            } else if (name == u"tu") {
                inUnit = true;
                // Each <tu> starts with no texts, so a unit never inherits a segment from the one
                // before it.
                haveSource = haveTarget = preferredSource = false;
                source.clear();
                target.clear();
            } else if (name == u"tuv" && inUnit) {
                const QXmlStreamAttributes attributes = xml.attributes();
                // xml:lang is looked up by the XML namespace URI, which XML binds to the
                // predeclared xml prefix.
                tuvLanguage = attributes.value(QStringLiteral("http://www.w3.org/XML/1998/namespace"), QStringLiteral("lang")).toString();
                // TMX 1.1 wrote the tag as lang="..."
                if (tuvLanguage.isEmpty())
                    tuvLanguage = attributes.value(QStringLiteral("lang")).toString();
            } else if (name == u"seg" && inUnit) {
                const QString text = segmentText(xml);
                // Leaving the loop on a reader error lets the check after the loop raise with the
                // error's position.
                if (xml.hasError())
                    break;
                const bool english = isEnglish(tuvLanguage);
                const bool headerSource = english && tuvLanguage.compare(sourceTag, Qt::CaseInsensitive) == 0;
                // With srclang "en-US" and English <tuv>s "en-GB" then "en-US", the first fills
                // the source and the second replaces it because it matches the header. A third
                // English one changes nothing.
                if (english && (!haveSource || (headerSource && !preferredSource))) {
                    source = text;
                    haveSource = true;
                    preferredSource = headerSource;
                } else if (!english && !haveTarget && stLanguageTagMatches(tuvLanguage, targetTags)) {
                    // Only the first matching non-English segment is kept, so a target tag of
                    // English never yields a target.
                    target = text;
                    haveTarget = true;
                }
            }
        } else if (token == QXmlStreamReader::EndElement && xml.name() == u"tu") {
            inUnit = false;
            // Emitting at </tu>, not at the second <seg>, lets a later <tuv> that matches the
            // header still replace the English text.
            if (haveSource && haveTarget)
                unit(source, target);
        }
    }
    if (xml.hasError())
        raise(xml, fileName, xml.errorString());
    if (!sawRoot)
        raise(xml, fileName, QStringLiteral("expected a <tmx> document, found none"));
}

TstTmxWriter::TstTmxWriter(const QString &fileName, const QString &sourceTag, const QString &targetTag)
    : FFile(std::make_unique<QSaveFile>(fileName)), FSourceTag(sourceTag), FTargetTag(targetTag)
{
    // QSaveFile writes to a temporary file and replaces fileName only on commit().
    if (!FFile->open(QIODevice::WriteOnly))
        throw ETmxError(QStringLiteral("Cannot write %1: %2").arg(fileName, FFile->errorString()));
    FXml = std::make_unique<QXmlStreamWriter>(FFile.get());
    FXml->setAutoFormatting(true);
    FXml->writeStartDocument();
    FXml->writeStartElement(QStringLiteral("tmx"));
    FXml->writeAttribute(QStringLiteral("version"), QStringLiteral("1.4"));
    // Qt attaches the following writeAttribute calls to this empty element until the next element
    // is started.
    FXml->writeEmptyElement(QStringLiteral("header"));
    FXml->writeAttribute(QStringLiteral("creationtool"), QStringLiteral("fvlang"));
    FXml->writeAttribute(QStringLiteral("creationtoolversion"), QStringLiteral("1"));
    FXml->writeAttribute(QStringLiteral("segtype"), QStringLiteral("sentence"));
    FXml->writeAttribute(QStringLiteral("o-tmf"), QStringLiteral("fvLang"));
    FXml->writeAttribute(QStringLiteral("adminlang"), QStringLiteral("en-US"));
    FXml->writeAttribute(QStringLiteral("srclang"), sourceTag);
    FXml->writeAttribute(QStringLiteral("datatype"), QStringLiteral("plaintext"));
    FXml->writeStartElement(QStringLiteral("body"));
}

TstTmxWriter::~TstTmxWriter() = default;

bool TstTmxWriter::Add(const QString &source, const QString &target, const QString &origin)
{
    // Checked before anything is written, so a refused unit leaves no partial <tu> in the output.
    if (!isXmlText(source) || !isXmlText(target))
        return false;
    FXml->writeStartElement(QStringLiteral("tu"));
    // An origin that XML cannot carry is dropped silently; the unit itself is still written.
    if (!origin.isEmpty() && isXmlText(origin)) {
        FXml->writeStartElement(QStringLiteral("prop"));
        FXml->writeAttribute(QStringLiteral("type"), QStringLiteral("x-origin"));
        writeText(*FXml, origin);
        FXml->writeEndElement();
    }
    for (const auto &[tag, text] : {std::pair{FSourceTag, source}, std::pair{FTargetTag, target}}) {
        FXml->writeStartElement(QStringLiteral("tuv"));
        FXml->writeAttribute(QStringLiteral("xml:lang"), tag);
        FXml->writeStartElement(QStringLiteral("seg"));
        writeText(*FXml, text);
        FXml->writeEndElement();
        FXml->writeEndElement();
    }
    FXml->writeEndElement();
    return true;
}

void TstTmxWriter::Commit()
{
    FXml->writeEndElement(); // body
    FXml->writeEndElement(); // tmx
    FXml->writeEndDocument();
    // The stream error is checked before commit, so a broken document never replaces the file.
    if (FXml->hasError() || !FFile->commit())
        throw ETmxError(QStringLiteral("Cannot write %1: %2").arg(FFile->fileName(), FFile->errorString()));
}
