#pragma once
// TMX 1.4, the translation memory exchange format of translation tools: reading the units of
// one language pair from a file of any size (streamed: one unit at a time is held), and
// writing a memory's units.
//
// Reading takes from each <tu> the text of its English <tuv> (the header's srclang when that is
// English, else the first English one) and of the first <tuv> of the asked language; a unit
// lacking either is passed over. Language tags compare without letter case, "_" as "-", and a
// tag without region matches the same language with any region ("de" and "de-DE"), while two
// regions differ ("de-AT" is not "de-DE"). Inline codes of a segment (<bpt>, <ept>, <it>, <ph>,
// <ut>) and sub-flows (<sub>) are not text and are left out; <hi> is text. <note> and <prop>
// are read past. A file that is no well-formed TMX raises ETmxError naming file, line and
// column, and the reason.

#include "report/base/ppTypes.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QIODevice;
class QSaveFile;
class QXmlStreamWriter;

class ETmxError : public EFolvaneError {
public:
    using EFolvaneError::EFolvaneError;
};

// Whether a file's language tag names the language of `tags` (see above).
bool stLanguageTagMatches(const QString &fileTag, const QStringList &tags);

// Reads `device` (named `fileName` in messages), calling `unit` with the English text and the
// translation for each unit that has a segment in a language of `targetTags`.
void stReadTmx(QIODevice &device, const QString &fileName, const QStringList &targetTags,
               const std::function<void(const QString &source, const QString &target)> &unit);

// Writes a TMX file: the header first, one Add per unit, then Commit. The file replaces an
// earlier one of that name only when Commit succeeds; until then, or when the writer goes away
// without it, the earlier file stays as it was. Errors raise ETmxError with the system's reason.
class TstTmxWriter {
public:
    TstTmxWriter(const QString &fileName, const QString &sourceTag, const QString &targetTag);
    ~TstTmxWriter();
    TstTmxWriter(const TstTmxWriter &) = delete;
    TstTmxWriter &operator=(const TstTmxWriter &) = delete;

    // `origin` goes into the unit as a property (x-origin) for people reading the file. A text
    // holding a character XML 1.0 cannot carry at all (a control character other than tab and
    // line breaks) cannot be written: the unit is left out and Add answers false.
    bool Add(const QString &source, const QString &target, const QString &origin);
    void Commit();

private:
    std::unique_ptr<QSaveFile> FFile;
    std::unique_ptr<QXmlStreamWriter> FXml;
    QString FSourceTag;
    QString FTargetTag;
};
