// Readers of the text sources from which the bundled string database is built. A string
// source (data/fvPrint.tsv, ...) is UTF-8 with one string per line, "IDNo<TAB>text"; in the
// text the escapes \\, \t, \n and \r stand for backslash, tab, line feed and carriage return;
// empty lines and lines that begin with '#' are comments; a string number appears once per
// file. A language list (data/languages.tsv) holds "name<TAB>extension<TAB>dictionary" lines
// with the same comment rules; the dictionary (the spelling dictionary's name, de_DE) may be
// left out with its tab. A word list (data/wordlists/<extension>.tsv) holds "word<TAB>why" lines:
// the words a language's spelling checker accepts beyond its dictionary, each with the reason it
// is right (a product name, a term of the trade), so that no word is waved through unexplained. Malformed lines raise DbError naming the file, the line and what was expected.
// A translation (data/translations/deu/fvPrint.tsv, ...) has the format of a string source and
// holds exactly the string numbers of its English source, each with a text.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace plat::db::fvlang {

struct SourceString
{
    int32_t idNo = 0;
    QString text;
    int line = 0; // 1-based line of the source it was read from
};

struct SourceLanguage
{
    QString name;
    QString extension;
    QString dictionary; // empty: none named
};

struct SourceWord
{
    QString word;
    QString comment;
    int line = 0;
};

// Calls `line` for every line of a UTF-8 source that is neither empty nor a comment ('#'), with
// its 1-based number; a byte-order mark and line ends of either kind are taken off. Raises
// DbError naming `origin` when the bytes are not valid UTF-8.
void forEachSourceLine(const QByteArray &utf8, const QString &origin,
                       const std::function<void(const QString &text, int number)> &line);

// `origin` names the input in messages ("fvPrint.tsv").
std::vector<SourceString> parseStringSource(const QByteArray &utf8, const QString &origin);
// `origin` empty: the file's name.
std::vector<SourceString> readStringSource(const QString &path, const QString &origin = {});
// The texts of `translation` in the order of `english`. Raises DbError naming the translation's
// file and line for a string number the English lacks or an empty text, and naming the English
// line for a string number the translation lacks: a shipped language never falls back to English
// for a string without anyone noticing.
std::vector<SourceString> matchTranslation(const std::vector<SourceString> &english, const QString &englishOrigin,
                                           const std::vector<SourceString> &translation, const QString &origin);
std::vector<SourceLanguage> parseLanguageSource(const QByteArray &utf8, const QString &origin);
std::vector<SourceLanguage> readLanguageSource(const QString &path);
// A word is one run without blanks or tabs, given once per list; the reason must not be empty.
std::vector<SourceWord> parseWordListSource(const QByteArray &utf8, const QString &origin);
std::vector<SourceWord> readWordListSource(const QString &path, const QString &origin = {});

// The escapes of the format, both ways. Unescaping throws DbError (message without position)
// for a backslash before anything else or at the end.
QString escapeSourceText(const QString &text);
QString unescapeSourceText(const QString &text);

} // namespace plat::db::fvlang
