#pragma once
// The strings of a language as they travel to a translation tool and back, whatever the file
// format (gettext PO, XLIFF): one unit per string, keyed by its set's table and its IDNo, with
// the English text, the translation and its state, where the string shows, and a mark of the
// stored text the unit was made from (so an import can tell a row that changed since the export
// from one the file changes). The formats read and write these units (stPoFile, stXliffFile);
// the string database fills and takes them (stTranslationExchange).

#include "report/base/ppTypes.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// A translation file that cannot be written, or a file that cannot be read as one: the message
// names the file (and line and column where the reader knows them) and carries the cause.
class ETranslationFileError : public EFolvaneError {
public:
    using EFolvaneError::EFolvaneError;
};

// How far a unit's translation has come, as translation tools know it: none yet (the text is
// still the English seed; PO: empty msgstr), a text waiting for review (PO: fuzzy; the row is not
// marked translated), or done (the row is marked translated).
enum class TstUnitState { Untranslated, NeedsReview, Translated };

struct TstTranslationUnit {
    QString Table;         // the string set's table, e.g. "fvPrint"
    int32_t IDNo = 0;
    QString Source;        // the English text
    QString Target;        // the translation; empty for Untranslated
    TstUnitState State = TstUnitState::Untranslated;
    QString BaseMark;      // stTextMark of the stored text the unit was made from; empty: unknown
    QStringList Notes;     // for the translator: where the string shows
    QString Key;           // as read from a file (may name no string); written as stUnitKey
    int32_t Line = 0;      // where a reader found the unit, 0 when it cannot tell
    QString Problem;       // why a read unit cannot be taken (plural forms, markup), else empty
};

// One file's (PO) or one <file> element's (XLIFF) units, for one string set.
struct TstTranslationFile {
    QString Table;         // the string set's table; empty when a read file does not say
    QString Language;      // the language's stored name; empty for a template
    QString LanguageCode;  // e.g. "de", "pt_BR" (PO) / "pt-BR" (XLIFF); empty for a template
    QString FileName;      // the file a reader read, for messages
    std::vector<TstTranslationUnit> Units;
};

// The stable key of a string in every file format: "<table>:<IDNo>", e.g. "fvPrint:12".
QString stUnitKey(const QString &table, int32_t idNo);
// The table and IDNo a key names; none when the text is not a key of one of the four sets.
struct TstUnitKey {
    QString Table;
    int32_t IDNo = 0;
};
std::optional<TstUnitKey> stParseUnitKey(const QString &key);

// A short, stable mark of a stored text (hex of a hash of its UTF-8 bytes): kept in a file with
// each unit so that an import can tell whether the row still holds the text the unit was made
// from without the file carrying that text twice.
QString stTextMark(const QString &text);
// The label that carries a unit's base mark among its comments: "base-text <mark>".
QString stBaseMarkNote(const QString &mark);
// Takes comment lines read from a file into `unit`: the base mark wherever a line holds one (a
// tool may have joined lines), every other text as a note.
void stTakeComments(TstTranslationUnit &unit, const QStringList &lines);

// The file name of a set's file for a language extension: ("fvPrint", "deu", "po") ->
// "fvPrint.deu.po"; without an extension (a template): "fvPrint.pot".
QString stPoFileName(const QString &table, const QString &extension);

// The language code translation tools know a stored language by ("lgGerman" -> "de",
// "lgPortugueseBrazil" -> "pt_BR"); a language added by a user goes by its extension.
// `separator` joins language and region: '_' in PO files, '-' in XLIFF.
QString stLanguageCode(const QString &language, const QString &extension, QChar separator);
// Whether two language codes name the same language: the same language part, and the same region
// where both name one ("de-DE" and "de" are German, "pt-BR" and "pt_PT" differ); letter case and
// the separator ignored.
bool stSameLanguageCode(const QString &a, const QString &b);
