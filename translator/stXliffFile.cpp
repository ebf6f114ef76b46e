#include "translator/stXliffFile.h"

#include "platform/resources/RcFile.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// The root namespace URIs, one per version, written on <xliff> as its default namespace.
const QString ns12 = QStringLiteral("urn:oasis:names:tc:xliff:document:1.2");
const QString ns20 = QStringLiteral("urn:oasis:names:tc:xliff:document:2.0");

// Characters no XML 1.0 document can carry, not even as a character reference.
bool xmlCannotHold(char32_t c)
{
    // Control characters other than tab, line feed and carriage return, the two noncharacters
    // U+FFFE and U+FFFF, and any surrogate standing alone. For example, U+0001 gives true and
    // U+0009 gives false.
    return (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF || (c >= 0xD800 && c <= 0xDFFF);
}

class Writer {
public:
    // FXml writes into `out`, so `out` must outlive the Writer.
    Writer(QByteArray &out, TstXliffVersion version) : FXml(&out), FVersion(version) {}

    void document(const std::vector<TstTranslationFile> &files)
    {
        // The line feed after the declaration puts <xliff> on its own line, since no automatic
        // formatting is used.
        FXml.writeStartDocument();
        FXml.writeCharacters(QStringLiteral("\n"));
        FXml.writeStartElement(QStringLiteral("xliff"));
        FXml.writeDefaultNamespace(v20() ? ns20 : ns12);
        FXml.writeAttribute(QStringLiteral("version"), v20() ? QStringLiteral("2.0") : QStringLiteral("1.2"));
        if (v20()) {
            // 2.0 names the languages on the root. trgLang comes from the first file, and only
            // when that file is not a template, so a template document carries srcLang alone.
            FXml.writeAttribute(QStringLiteral("srcLang"), QStringLiteral("en"));
            // 2.0 names the target language once for the document.
            if (!files.empty() && !files.front().Language.isEmpty())
                FXml.writeAttribute(QStringLiteral("trgLang"), files.front().LanguageCode);
        }
        for (const TstTranslationFile &file : files)
            v20() ? file20(file) : file12(file);
        // Depth 0 puts </xliff> at the start of a new line.
        indent(0);
        FXml.writeEndElement();
        FXml.writeEndDocument();
    }

private:
    bool v20() const { return FVersion == TstXliffVersion::V20; }

    // A line feed plus two spaces per level; depth 3 gives "\n" followed by six spaces. This
    // whitespace is written as character data between elements.
    void indent(int depth) { FXml.writeCharacters(QLatin1Char('\n') + QString(depth * 2, u' ')); }

    // A text as it is: carriage returns as references (XML reads a bare one as a line feed),
    // characters XML cannot carry as 2.0's <cp>.
    void text(const QString &value, const TstTranslationUnit &unit)
    {
        QString run;
        const auto flush = [&] {
            if (!run.isEmpty())
                FXml.writeCharacters(run);
            run.clear();
        };
        for (qsizetype i = 0; i < value.size(); ++i) {
            const QChar c = value.at(i);
            // A valid surrogate pair is copied whole, before xmlCannotHold sees it, because each
            // half alone falls in D800 to DFFF and would be refused.
            if (c.isHighSurrogate() && i + 1 < value.size() && value.at(i + 1).isLowSurrogate()) {
                run += c;
                run += value.at(++i);
            } else if (c == u'\r') {
                flush();
                // Written as "&#13;", so the carriage return survives a reader that would
                // otherwise turn it into a line feed.
                FXml.writeEntityReference(QStringLiteral("#13"));
            } else if (xmlCannotHold(c.unicode())) {
                // XLIFF 1.2 has no element for such a character, so the write stops and names the
                // unit. For example, U+0001 in fvPrint:12 gives "fvPrint:12 holds the character
                // U+0001...".
                if (!v20())
                    throw ETranslationFileError(
                        QStringLiteral("%1 holds the character U+%2, which XLIFF 1.2 cannot carry; export it as XLIFF 2.0")
                            .arg(stUnitKey(unit.Table, unit.IDNo))
                            .arg(c.unicode(), 4, 16, QLatin1Char('0')));
                flush();
                FXml.writeEmptyElement(QStringLiteral("cp"));
                // The code is four upper-case hex digits at least: U+001F is written as <cp
                // hex="001F"/>.
                FXml.writeAttribute(QStringLiteral("hex"), QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper());
            } else {
                run += c;
            }
        }
        // Writes whatever plain run is left after the last special character.
        flush();
    }

    void textElement(const QString &name, const QString &value, const TstTranslationUnit &unit)
    {
        FXml.writeStartElement(name);
        text(value, unit);
        FXml.writeEndElement();
    }

    QStringList notesOf(const TstTranslationUnit &unit) const
    {
        // The base mark comes after the translator's notes, labelled as stBaseMarkNote makes it,
        // so that stTakeComments can pick it out again on import.
        QStringList notes = unit.Notes;
        if (!unit.BaseMark.isEmpty())
            notes << stBaseMarkNote(unit.BaseMark);
        return notes;
    }

    void file12(const TstTranslationFile &file)
    {
        indent(1);
        FXml.writeStartElement(QStringLiteral("file"));
        // The table is written as `original`, which Reader takes as the set's table for 1.2.
        FXml.writeAttribute(QStringLiteral("original"), file.Table);
        FXml.writeAttribute(QStringLiteral("datatype"), QStringLiteral("plaintext"));
        FXml.writeAttribute(QStringLiteral("source-language"), QStringLiteral("en"));
        // A file with no Language is a template: it gets no target-language, no approved flag and
        // no <target>.
        const bool templateFile = file.Language.isEmpty();
        if (!templateFile)
            FXml.writeAttribute(QStringLiteral("target-language"), file.LanguageCode);
        indent(2);
        FXml.writeStartElement(QStringLiteral("body"));
        for (const TstTranslationUnit &unit : file.Units) {
            indent(3);
            FXml.writeStartElement(QStringLiteral("trans-unit"));
            FXml.writeAttribute(QStringLiteral("id"), stUnitKey(unit.Table, unit.IDNo));
            FXml.writeAttribute(QStringLiteral("resname"), QString::number(unit.IDNo));
            FXml.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
            // approved="yes" marks only Translated units; a 1.2 reader that finds no state
            // attribute falls back on this flag.
            if (!templateFile && unit.State == TstUnitState::Translated)
                FXml.writeAttribute(QStringLiteral("approved"), QStringLiteral("yes"));
            indent(4);
            textElement(QStringLiteral("source"), unit.Source, unit);
            if (!templateFile) {
                indent(4);
                FXml.writeStartElement(QStringLiteral("target"));
                // Each of the three states maps to its own 1.2 target state, and Reader maps the
                // first back to Translated.
                FXml.writeAttribute(QStringLiteral("state"), unit.State == TstUnitState::Translated ? QStringLiteral("translated")
                                                             : unit.State == TstUnitState::NeedsReview
                                                                 ? QStringLiteral("needs-review-translation")
                                                                 : QStringLiteral("needs-translation"));
                // An Untranslated unit gets an empty target even when Target holds text, and
                // Reader turns an empty target back into Untranslated.
                text(unit.State == TstUnitState::Untranslated ? QString() : unit.Target, unit);
                FXml.writeEndElement();
            }
            for (const QString &note : notesOf(unit)) {
                indent(4);
                FXml.writeStartElement(QStringLiteral("note"));
                // Notes are marked as coming from the developer and follow the target.
                FXml.writeAttribute(QStringLiteral("from"), QStringLiteral("developer"));
                text(note, unit);
                FXml.writeEndElement();
            }
            indent(3);
            FXml.writeEndElement();
        }
        indent(2);
        FXml.writeEndElement();
        indent(1);
        FXml.writeEndElement();
    }

    void file20(const TstTranslationFile &file)
    {
        indent(1);
        FXml.writeStartElement(QStringLiteral("file"));
        // The table goes into both id and original. Reader prefers id, and falls back to original
        // when id does not name a string set.
        FXml.writeAttribute(QStringLiteral("id"), file.Table);
        FXml.writeAttribute(QStringLiteral("original"), file.Table);
        const bool templateFile = file.Language.isEmpty();
        for (const TstTranslationUnit &unit : file.Units) {
            indent(2);
            FXml.writeStartElement(QStringLiteral("unit"));
            FXml.writeAttribute(QStringLiteral("id"), stUnitKey(unit.Table, unit.IDNo));
            FXml.writeAttribute(QStringLiteral("name"), QString::number(unit.IDNo));
            const QStringList notes = notesOf(unit);
            if (!notes.isEmpty()) {
                indent(3);
                // The notes are written before the segment, inside the unit.
                FXml.writeStartElement(QStringLiteral("notes"));
                for (const QString &note : notes) {
                    indent(4);
                    textElement(QStringLiteral("note"), note, unit);
                }
                indent(3);
                FXml.writeEndElement();
            }
            indent(3);
            FXml.writeStartElement(QStringLiteral("segment"));
            // 2.0 has only "translated" or "initial" here. A NeedsReview unit is written as
            // "initial" with a target, and Reader turns that back into NeedsReview because the
            // target is not empty.
            if (!templateFile)
                FXml.writeAttribute(QStringLiteral("state"), unit.State == TstUnitState::Translated ? QStringLiteral("translated")
                                                                                                   : QStringLiteral("initial"));
            indent(4);
            FXml.writeStartElement(QStringLiteral("source"));
            FXml.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
            text(unit.Source, unit);
            FXml.writeEndElement();
            // An untranslated unit carries no <target>, which Reader reads as Untranslated.
            if (!templateFile && unit.State != TstUnitState::Untranslated) {
                indent(4);
                FXml.writeStartElement(QStringLiteral("target"));
                FXml.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
                text(unit.Target, unit);
                FXml.writeEndElement();
            }
            indent(3);
            FXml.writeEndElement();
            indent(2);
            FXml.writeEndElement();
        }
        indent(1);
        FXml.writeEndElement();
    }

    QXmlStreamWriter FXml;
    TstXliffVersion FVersion;
};

class Reader {
public:
    // FFileName is used only in error messages and as each file's FileName.
    Reader(const QByteArray &bytes, const QString &fileName) : FXml(bytes), FFileName(fileName) {}

    std::vector<TstTranslationFile> document()
    {
        // The first start element must be <xliff>; an empty or unreadable file fails here with the
        // parser's message if it has one.
        if (!FXml.readNextStartElement())
            fail(FXml.hasError() ? FXml.errorString() : QStringLiteral("the file holds no XML element"));
        if (FXml.name() != QLatin1String("xliff"))
            fail(QStringLiteral("the document is <%1>, not <xliff>").arg(FXml.name()));
        const QString version = FXml.attributes().value(QStringLiteral("version")).toString();
        // 1.1 is read as 1.2 and any "2." version as 2.0. A missing version reads as empty and
        // fails.
        if (version == QLatin1String("1.2") || version == QLatin1String("1.1"))
            F20 = false;
        else if (version.startsWith(QLatin1String("2.")))
            F20 = true;
        else
            fail(QStringLiteral("XLIFF version \"%1\" is not 1.2 or 2.0").arg(version));
        FTargetLanguage = FXml.attributes().value(QStringLiteral("trgLang")).toString();
        while (FXml.readNextStartElement()) {
            if (FXml.name() == QLatin1String("file"))
                file();
            else
                FXml.skipCurrentElement();
        }
        if (FXml.hasError())
            fail(FXml.errorString());
        // What follows the root must be well-formed too: a second root is not ours to ignore.
        while (!FXml.atEnd())
            FXml.readNext();
        if (FXml.hasError())
            fail(FXml.errorString());
        return std::move(FFiles);
    }

private:
    [[noreturn]] void fail(const QString &what) const
    {
        throw ETranslationFileError(
            QStringLiteral("%1:%2:%3: %4").arg(FFileName).arg(FXml.lineNumber()).arg(FXml.columnNumber()).arg(what));
    }

    // Reads from the current start element, so it must be called before that element's children
    // are read. unit() reads approved, and the target's state, before reading on.
    QString attribute(const char *name) const { return FXml.attributes().value(QLatin1String(name)).toString(); }

    void file()
    {
        TstTranslationFile file;
        file.FileName = FFileName;
        // In 2.0 the id is tried first. Appending ":0" tests it as a table: "fvPrint:0" parses
        // only if fvPrint is a known set.
        file.Table = F20 ? attribute("id") : attribute("original");
        if (F20 && !stParseUnitKey(file.Table + QStringLiteral(":0")))
            file.Table = attribute("original");
        file.LanguageCode = F20 ? FTargetLanguage : attribute("target-language");
        // The file is pushed before its units are read, because unit() appends to FFiles.back()
        // and reads its Table.
        FFiles.push_back(std::move(file));
        container();
    }

    // The children of a <file>, <body> or <group>: units, and groups holding more of them.
    void container()
    {
        while (FXml.readNextStartElement()) {
            const QStringView name = FXml.name();
            // <body> and <group> are read by recursion, so units nested in groups at any depth are
            // collected.
            if (name == QLatin1String("body") || name == QLatin1String("group"))
                container();
            else if (name == (F20 ? QLatin1String("unit") : QLatin1String("trans-unit")))
                unit();
            else
                FXml.skipCurrentElement();
        }
    }

    void unit()
    {
        TstTranslationUnit unit;
        // The line of the unit's start tag, kept for later messages about the unit.
        unit.Line = static_cast<int32_t>(FXml.lineNumber());
        const QString id = attribute("id");
        if (id.isEmpty())
            fail(QStringLiteral("a unit without id"));
        const QString name = F20 ? attribute("name") : attribute("resname");
        const QString &table = FFiles.back().Table;
        // The id is the key in our files; a tool that made its own ids keeps the name.
        unit.Key = stParseUnitKey(id) || name.isEmpty() ? id : table + QLatin1Char(':') + name;
        // Table and IDNo are set only when the key parses. Otherwise they stay empty and 0, and
        // Key keeps the text for the import to report.
        if (const std::optional<TstUnitKey> key = stParseUnitKey(unit.Key)) {
            unit.Table = key->Table;
            unit.IDNo = key->IDNo;
        }
        const QString approved = attribute("approved");
        QString context;
        bool sawSource = false;
        bool sawTarget = false;
        bool done = true;
        bool stated = false;
        while (FXml.readNextStartElement()) {
            const QStringView element = FXml.name();
            if (element == QLatin1String("source") && !F20) {
                sawSource = true;
                unit.Source = inline_(unit);
            } else if (element == QLatin1String("target") && !F20) {
                const QString state = attribute("state");
                sawTarget = true;
                unit.Target = inline_(unit);
                if (!state.isEmpty()) {
                    stated = true;
                    // In 1.2, translated, final and signed-off count as done; any other state,
                    // such as needs-review-translation, does not.
                    done = state == QLatin1String("translated") || state == QLatin1String("final")
                           || state == QLatin1String("signed-off");
                }
            } else if (element == QLatin1String("note") && !F20) {
                note(unit);
            } else if (element == QLatin1String("context-group") && !F20) {
                // Qt's converter keeps a PO entry's msgctxt, our key, as a context.
                while (FXml.readNextStartElement()) {
                    // Only the x-gettext-msgctxt context is kept, and it is used below only if the
                    // id and name give no valid key.
                    if (FXml.name() == QLatin1String("context") && attribute("context-type") == QLatin1String("x-gettext-msgctxt"))
                        context = FXml.readElementText();
                    else
                        FXml.skipCurrentElement();
                }
            } else if (element == QLatin1String("notes") && F20) {
                while (FXml.readNextStartElement()) {
                    if (FXml.name() == QLatin1String("note"))
                        note(unit);
                    else
                        FXml.skipCurrentElement();
                }
            } else if ((element == QLatin1String("segment") || element == QLatin1String("ignorable")) && F20) {
                // A tool may split a string into several segments: the string is all of them.
                if (element == QLatin1String("segment")) {
                    const QString state = attribute("state");
                    // done holds only if every segment's state is one of the three; a segment
                    // without a state attribute makes it false. An <ignorable> adds its text but
                    // does not affect done.
                    done = done && (state == QLatin1String("translated") || state == QLatin1String("reviewed")
                                    || state == QLatin1String("final"));
                    stated = true;
                }
                while (FXml.readNextStartElement()) {
                    if (FXml.name() == QLatin1String("source")) {
                        sawSource = true;
                        // Sources, and likewise targets, are joined in document order, so a string
                        // split into segments is read back whole.
                        unit.Source += inline_(unit);
                    } else if (FXml.name() == QLatin1String("target")) {
                        sawTarget = true;
                        unit.Target += inline_(unit);
                    } else {
                        FXml.skipCurrentElement();
                    }
                }
            } else {
                FXml.skipCurrentElement();
            }
        }
        if (FXml.hasError())
            fail(FXml.errorString());
        // The context replaces the key only when the key does not parse and the context does.
        if (!stParseUnitKey(unit.Key) && stParseUnitKey(context)) {
            unit.Key = context;
            unit.Table = stParseUnitKey(context)->Table;
            unit.IDNo = stParseUnitKey(context)->IDNo;
        }
        if (!sawSource)
            throw ETranslationFileError(
                QStringLiteral("%1:%2: the unit %3 has no source").arg(FFileName).arg(unit.Line).arg(id));
        // With no state anywhere, the 1.2 approved flag decides; for a 2.0 unit it is empty, so
        // done becomes false.
        if (!stated)
            done = approved == QLatin1String("yes");
        // A missing or empty target is Untranslated whatever the state says; otherwise done
        // chooses Translated or NeedsReview.
        unit.State = !sawTarget || unit.Target.isEmpty() ? TstUnitState::Untranslated
                     : done                                ? TstUnitState::Translated
                                                           : TstUnitState::NeedsReview;
        FFiles.back().Units.push_back(std::move(unit));
    }

    void note(TstTranslationUnit &unit)
    {
        // The note is read into a scratch unit, so markup inside a note does not set a Problem on
        // the real unit.
        TstTranslationUnit scratch;
        // The note is split on line feeds, so each line is handled on its own and a base mark can
        // be found on any line.
        stTakeComments(unit, inline_(scratch).split(u'\n'));
    }

    // The text of the current element, up to its end: characters, 2.0 <cp> as the character it
    // names, the text inside <mrk>, <g> and <pc>; other markup makes the unit one with a Problem.
    QString inline_(TstTranslationUnit &unit)
    {
        QString text;
        while (!FXml.atEnd()) {
            // Reads until the end tag of the current element. A nested <mrk>, <g> or <pc> is read
            // by recursion, which consumes its own end tag, so the loop here stops only at the
            // outer end.
            switch (FXml.readNext()) {
            case QXmlStreamReader::Characters:
            case QXmlStreamReader::EntityReference:
                text += FXml.text();
                break;
            case QXmlStreamReader::EndElement:
                return text;
            case QXmlStreamReader::StartElement: {
                const QStringView name = FXml.name();
                if (name == QLatin1String("mrk") || name == QLatin1String("g") || name == QLatin1String("pc")) {
                    text += inline_(unit);
                } else if (name == QLatin1String("cp") && F20) {
                    bool ok = false;
                    // The hex attribute must be a hex number no larger than 0x10FFFF. For example,
                    // hex="0001" adds U+0001.
                    const uint code = attribute("hex").toUInt(&ok, 16);
                    if (!ok || code > 0x10FFFF)
                        fail(QStringLiteral("<cp hex=\"%1\"> names no character").arg(attribute("hex")));
                    text += QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
                    // Consumes the end of <cp>, so the loop here does not take it for the end of
                    // the text.
                    FXml.skipCurrentElement();
                } else {
                    // Only the first unknown element is named in Problem. In 1.2, <cp> also counts
                    // as unknown.
                    if (unit.Problem.isEmpty())
                        unit.Problem = QStringLiteral("it holds the inline markup <%1>, which a string of the database cannot hold")
                                           .arg(name);
                    FXml.skipCurrentElement();
                }
                break;
            }
            default: break;
            }
        }
        // Reached only when the input ends before the element's end tag.
        fail(FXml.hasError() ? FXml.errorString() : QStringLiteral("the document ends inside an element"));
    }

    QXmlStreamReader FXml;
    QString FFileName;
    bool F20 = false;
    QString FTargetLanguage;
    std::vector<TstTranslationFile> FFiles;
};

} // namespace

QByteArray stWriteXliff(const std::vector<TstTranslationFile> &files, TstXliffVersion version)
{
    QByteArray out;
    // A temporary Writer fills `out`, and any ETranslationFileError from it passes straight to the
    // caller.
    Writer(out, version).document(files);
    return out;
}

void stSaveXliffFile(const std::vector<TstTranslationFile> &files, TstXliffVersion version, const QString &path)
{
    // The text is built before the file is touched, so a character that 1.2 cannot carry leaves
    // any existing file as it was.
    const QByteArray bytes = stWriteXliff(files, version);
    try {
        plat::saveFileSafely(path, bytes);
    } catch (const plat::RcFileError &error) {
        // File errors are rethrown as ETranslationFileError, keeping their message, so callers
        // handle a single error type.
        throw ETranslationFileError(QString::fromStdString(error.what()));
    }
}

std::vector<TstTranslationFile> stReadXliff(const QByteArray &bytes, const QString &fileName)
{
    return Reader(bytes, fileName).document();
}

std::vector<TstTranslationFile> stReadXliffFile(const QString &path)
{
    QByteArray bytes;
    try {
        // Read errors are converted the same way; the path then serves as the file name in parse
        // messages.
        bytes = plat::readWholeFile(path);
    } catch (const plat::RcFileError &error) {
        throw ETranslationFileError(QString::fromStdString(error.what()));
    }
    return stReadXliff(bytes, path);
}
