/*
 * Splits a stored text into the words a reader sees, and checks them against one Hunspell
 * dictionary plus the accepted words. readerText takes out accelerator ampersands and records
 * where each remaining unit sat in the stored text. wordSpans cuts that reader text by Unicode
 * word rules, and storedWord maps each span back to stored positions. TstSpellChecker serialises
 * every call on FMutex and converts words into the dictionary's own encoding. CheckSpelling loads
 * the database's dictionary and word list once and runs UnknownWords over each string.
 */
#include "translator/stSpelling.h"

#include "translator/stLanguageStore.h"
#include "translator/stLanguageStrings.h"
#include "translator/stWordList.h"

#include "report/base/ppTypes.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextBoundaryFinder>

#include <hunspell.hxx>

#include <algorithm>
#include <map>
#include <set>

namespace {

// The text as the reader sees it, with the place of each of its units in the stored text
// (one more entry for the end).
struct ReaderText {
    QString text;
    std::vector<int32_t> stored;
};

// Walks the stored text once, and each kept unit appends its stored index, so reader.stored[k] is
// where reader unit k came from. For example, "A&&B" gives the text "A&B" with stored {0, 1, 3,
// 4}, and "&Datei" gives "Datei" with {1, 2, 3, 4, 5, 6}. A single & at the very end is dropped
// like any other single &.
ReaderText readerText(const QString &stored)
{
    ReaderText reader;
    reader.text.reserve(stored.size());
    reader.stored.reserve(static_cast<size_t>(stored.size()) + 1);
    for (qsizetype i = 0; i < stored.size(); ++i) {
        if (stored.at(i) == u'&') {
            // "&&" shows one "&"; a single "&" only underlines the next letter.
            if (i + 1 < stored.size() && stored.at(i + 1) == u'&') {
                reader.text += u'&';
                reader.stored.push_back(static_cast<int32_t>(i));
                ++i;
            }
            continue;
        }
        reader.text += stored.at(i);
        reader.stored.push_back(static_cast<int32_t>(i));
    }
    reader.stored.push_back(static_cast<int32_t>(stored.size()));
    return reader;
}

struct Span {
    qsizetype begin;
    qsizetype end;
};

// Spans are half-open, so [0,3) and [3,5) touch without overlapping. A word is skipped when it
// shares even one unit with any skipped span.
bool overlaps(const std::vector<Span> &spans, qsizetype begin, qsizetype end)
{
    return std::any_of(spans.begin(), spans.end(), [&](const Span &s) { return begin < s.end && s.begin < end; });
}

// What the program fills in (<page>) and what names a file or folder ("C:\Temp\x", "/tmp"):
// no reader reads those as words of the language.
std::vector<Span> skippedSpans(const QString &text)
{
    std::vector<Span> spans;
    static const QRegularExpression placeholder(QStringLiteral("<[A-Za-z][A-Za-z0-9_]*>"));
    for (const QRegularExpressionMatch &match : placeholder.globalMatch(text))
        spans.push_back({match.capturedStart(), match.capturedEnd()});
    static const QRegularExpression pathRun(QStringLiteral("\\S*[/\\\\]\\S*"));
    for (const QRegularExpressionMatch &match : pathRun.globalMatch(text))
        spans.push_back({match.capturedStart(), match.capturedEnd()});
    return spans;
}

bool holdsLetter(QStringView word)
{
    return std::any_of(word.begin(), word.end(), [](QChar c) { return c.isLetter(); });
}

// A word holding a digit is a number or a code ("A4", "2.")); one holding "." or "_" is a
// file name or an identifier ("fvLang.mdb", "Report_1"), which the word rules keep whole.
bool namesOrNumbers(QStringView word)
{
    return std::any_of(word.begin(), word.end(), [](QChar c) { return c.isDigit() || c == u'.' || c == u'_'; });
}

std::vector<Span> wordSpans(const QString &text)
{
    std::vector<Span> words;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    // start is -1 while no word item is open. The text may begin with an item, which the finder
    // reports at position 0 before the first toNextBoundary.
    qsizetype start = (finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem) ? 0 : -1;
    for (qsizetype at = finder.toNextBoundary(); at != -1; at = finder.toNextBoundary()) {
        const QTextBoundaryFinder::BoundaryReasons reasons = finder.boundaryReasons();
        // An item is closed before a new one is opened, so a boundary that both ends one item and
        // starts the next yields both. Items holding no letter, such as "42" or "--", are dropped
        // here. "A4" holds a letter and is left for namesOrNumbers.
        if ((reasons & QTextBoundaryFinder::EndOfItem) && start >= 0) {
            if (holdsLetter(QStringView(text).mid(start, at - start)))
                words.push_back({start, at});
            start = -1;
        }
        if (reasons & QTextBoundaryFinder::StartOfItem)
            start = at;
    }
    return words;
}

// Example: for "Da&tei" the reader text is "Datei" with stored {0, 1, 3, 4, 5, 6}. The span [0,5)
// gives Position 0 and end stored[4] + 1 = 6, so Length is 6 and Word is "Datei"; the stored range
// thus covers the &.
TstSpellingWord storedWord(const ReaderText &reader, const Span &span)
{
    const int32_t begin = reader.stored.at(static_cast<size_t>(span.begin));
    // The stored text may hold an accelerator's & inside the word, never after its last unit.
    const int32_t end = reader.stored.at(static_cast<size_t>(span.end - 1)) + 1;
    return {begin, end - begin, reader.text.mid(span.begin, span.end - span.begin)};
}

bool inHyphenatedRun(QChar c)
{
    return c.isLetter() || c.isMark() || c == u'-' || c == u'&';
}

// Other ways a reader takes `word` of the stored text `text`: as the abbreviation it is when a
// dot follows ("Nr."), and as a part of the hyphenated compound around it ("E-Mail",
// "gerá-lo"), which Unicode's word rules split but dictionaries list whole.
QStringList contextForms(const QString &text, const TstSpellingWord &word)
{
    QStringList forms;
    const qsizetype end = word.Position + word.Length;
    if (end < text.size() && text.at(end) == u'.')
        forms << word.Word + u'.';
    qsizetype first = word.Position;
    while (first > 0 && inHyphenatedRun(text.at(first - 1)))
        --first;
    qsizetype last = end;
    while (last < text.size() && inHyphenatedRun(text.at(last)))
        ++last;
    QString run = text.mid(first, last - first);
    run.remove(u'&');
    while (run.startsWith(u'-'))
        run.remove(0, 1);
    while (run.endsWith(u'-'))
        run.chop(1);
    if (run.contains(u'-'))
        forms << run;
    return forms;
}

const QStringList &standardDictionaryFolders()
{
    static const QStringList folders = {QStringLiteral("/usr/share/hunspell"), QStringLiteral("/usr/share/myspell"),
                                        QStringLiteral("/usr/share/myspell/dicts")};
    return folders;
}

} // namespace

std::vector<TstSpellingWord> stReaderWords(const QString &text)
{
    const ReaderText reader = readerText(text);
    std::vector<TstSpellingWord> words;
    for (const Span &span : wordSpans(reader.text))
        words.push_back(storedWord(reader, span));
    return words;
}

// English words are collected exactly as written, so "DataSet" in the English text skips "DataSet"
// but not "dataset". Skipped spans are found in the reader text, after the ampersands are gone, so
// they line up with the word spans.
std::vector<TstSpellingWord> stWordsToCheck(const QString &english, const QString &translation)
{
    std::set<QString> englishWords;
    for (const TstSpellingWord &word : stReaderWords(english))
        englishWords.insert(word.Word);
    const ReaderText reader = readerText(translation);
    const std::vector<Span> skipped = skippedSpans(reader.text);
    std::vector<TstSpellingWord> words;
    for (const Span &span : wordSpans(reader.text)) {
        if (overlaps(skipped, span.begin, span.end))
            continue;
        TstSpellingWord word = storedWord(reader, span);
        if (namesOrNumbers(word.Word) || englishWords.count(word.Word) > 0)
            continue;
        words.push_back(std::move(word));
    }
    return words;
}

TstSpellChecker::TstSpellChecker(QString name, std::unique_ptr<Hunspell> hunspell, QByteArray encoding)
    : FName(std::move(name)), FEncoding(std::move(encoding)), FHunspell(std::move(hunspell))
{
    // Hunspell's encoding name is compared without case or dashes, so "utf-8" and "UTF8" both
    // select the UTF-8 path. Any other name goes through QStringEncoder.
    const QByteArray plain = FEncoding.toUpper().replace("-", "");
    FUtf8 = plain == "UTF8";
}

TstSpellChecker::~TstSpellChecker() = default;

QStringList TstSpellChecker::DictionaryFolders()
{
    const QString path = qEnvironmentVariable("FV_DICTIONARY_PATH");
    if (path.isEmpty())
        return standardDictionaryFolders();
    // Empty parts are skipped, so "a::b" gives two folders. A value made only of colons gives no
    // folders at all, not the standard ones.
    return path.split(u':', Qt::SkipEmptyParts);
}

QStringList TstSpellChecker::InstalledDictionaries()
{
    QStringList names;
    for (const QString &folder : DictionaryFolders()) {
        const QDir dir(folder);
        for (const QString &aff : dir.entryList({QStringLiteral("*.aff")}, QDir::Files)) {
            const QString name = QFileInfo(aff).completeBaseName();
            // Only names with both files count. The same name found in several folders is listed
            // once after the sort, while Load uses the first folder that holds it.
            if (dir.exists(name + QStringLiteral(".dic")))
                names << name;
        }
    }
    names.sort();
    names.removeDuplicates();
    return names;
}

std::unique_ptr<TstSpellChecker> TstSpellChecker::Load(const QString &dictionary, const QStringList &words)
{
    // A name is a file name of the folders, never a path that leads elsewhere.
    if (dictionary.isEmpty() || dictionary.contains(u'/') || dictionary.startsWith(u'.'))
        throw EFolvaneError(QStringLiteral("\"%1\" is no dictionary name (such as de_DE)").arg(dictionary));
    const QStringList folders = DictionaryFolders();
    // The first folder holding both files decides. When its files are unreadable or its encoding
    // is unknown, the load fails instead of trying later folders.
    for (const QString &folder : folders) {
        const QString base = QDir(folder).filePath(dictionary);
        const QFileInfo aff(base + QStringLiteral(".aff"));
        const QFileInfo dic(base + QStringLiteral(".dic"));
        if (!aff.exists() || !dic.exists())
            continue;
        // Hunspell reads an unreadable file as an empty dictionary that knows no word.
        if (!aff.isReadable() || !dic.isReadable())
            throw EFolvaneError(QStringLiteral("the spelling dictionary %1 in %2 cannot be read").arg(dictionary, folder));
        auto hunspell = std::make_unique<Hunspell>(QFile::encodeName(aff.filePath()).constData(),
                                                   QFile::encodeName(dic.filePath()).constData());
        const QByteArray encoding = QByteArray::fromStdString(hunspell->get_dict_encoding());
        std::unique_ptr<TstSpellChecker> checker(new TstSpellChecker(dictionary, std::move(hunspell), encoding));
        // The encoding is known only once Hunspell has read the .aff file, so this check follows
        // construction; the checker is discarded with the throw.
        if (!checker->FUtf8 && !QStringEncoder(encoding.constData()).isValid())
            throw EFolvaneError(QStringLiteral("the spelling dictionary %1 is written in %2, which cannot be read here")
                                    .arg(dictionary, QString::fromLatin1(encoding)));
        for (const QString &word : words)
            checker->Accept(word);
        return checker;
    }
    throw EFolvaneError(QStringLiteral("the spelling dictionary %1 is not installed (looked in %2)")
                            .arg(dictionary, folders.join(QStringLiteral(", "))));
}

// Returns nullopt when the word holds a character the dictionary's encoding cannot represent.
// Callers then treat the word as unknown and offer no suggestions for it.
std::optional<std::string> TstSpellChecker::encode(const QString &word) const
{
    if (FUtf8)
        return word.toStdString();
    QStringEncoder encoder(FEncoding.constData());
    const QByteArray bytes = encoder.encode(word);
    if (encoder.hasError())
        return std::nullopt;
    return bytes.toStdString();
}

// Runs with FMutex already held by the caller. The mutex is not recursive, so nothing called from
// here may call IsKnown, Suggest or Accept.
bool TstSpellChecker::knownLocked(const QString &word) const
{
    if (FAccepted.count(word) > 0)
        return true;
    const std::optional<std::string> encoded = encode(word);
    return encoded && FHunspell->spell(*encoded);
}

bool TstSpellChecker::IsKnown(const QString &word) const
{
    std::lock_guard lock(FMutex);
    if (knownLocked(word))
        return true;
    // Dictionaries spell elisions with the typewriter apostrophe; texts often have the typographic one.
    return word.contains(u'\u2019') && knownLocked(QString(word).replace(u'\u2019', u'\''));
}

QStringList TstSpellChecker::Suggest(const QString &word, int count) const
{
    std::lock_guard lock(FMutex);
    const std::optional<std::string> encoded = encode(word);
    QStringList suggestions;
    if (!encoded)
        return suggestions;
    for (const std::string &s : FHunspell->suggest(*encoded)) {
        // Hunspell computes its full list, and only the first count of them are kept, so a count
        // of zero or less returns none.
        if (suggestions.size() >= count)
            break;
        const QByteArray bytes = QByteArray::fromStdString(s);
        suggestions << (FUtf8 ? QString::fromUtf8(bytes) : QStringDecoder(FEncoding.constData()).decode(bytes));
    }
    return suggestions;
}

void TstSpellChecker::Accept(const QString &word)
{
    std::lock_guard lock(FMutex);
    // Hunspell keeps refusing a word its dictionary marks as forbidden: the word itself is kept too.
    FAccepted.insert(word);
    // A word the encoding cannot hold is known only through FAccepted, and so gets none of the
    // case variants Hunspell would allow.
    if (const std::optional<std::string> encoded = encode(word))
        FHunspell->add(*encoded);
}

std::vector<TstSpellingWord> TstSpellChecker::UnknownWords(const QString &english, const QString &translation) const
{
    std::vector<TstSpellingWord> unknown;
    for (TstSpellingWord &word : stWordsToCheck(english, translation)) {
        if (IsKnown(word.Word))
            continue;
        // A word is reported only when neither it nor any of its context forms is known. For
        // example, "Mail" in "E-Mail" passes if the dictionary lists "E-Mail".
        const QStringList forms = contextForms(translation, word);
        if (std::none_of(forms.begin(), forms.end(), [this](const QString &form) { return IsKnown(form); }))
            unknown.push_back(std::move(word));
    }
    return unknown;
}

TstSpellingResult CheckSpelling(plat::db::Connection &connection, const QString &language,
                                std::optional<TppStringSetType> stringSet, int suggestions)
{
    TstSpellingResult result;
    TstWordList list(connection);
    const std::optional<QString> dictionary = list.Dictionary(language);
    // Database failures here and in stForEachLanguageString are not caught; only the dictionary's
    // own failures become NotChecked.
    if (!dictionary) {
        result.NotChecked = QStringLiteral("the database names no spelling dictionary for %1").arg(language);
        return result;
    }
    QStringList accepted;
    for (const TstListedWord &word : list.Words(language))
        accepted << word.Word;
    std::unique_ptr<TstSpellChecker> checker;
    try {
        checker = TstSpellChecker::Load(*dictionary, accepted);
    } catch (const EFolvaneError &error) {
        result.NotChecked = error.Message();
        return result;
    }
    // The English texts are lgEnglish's own: none of its words may pass for being English.
    const bool english = language.compare(QString::fromLatin1(TstLanguageStore::EnglishLanguage), Qt::CaseInsensitive) == 0;
    std::map<QString, QStringList> corrections; // a word unknown in many strings is looked up once
    stForEachLanguageString(connection, language, stringSet, [&](const TstLanguageString &s) {
        for (const TstSpellingWord &word : checker->UnknownWords(english ? QString() : s.English, s.Translation)) {
            auto found = corrections.find(word.Word);
            // Suggestions are computed at a word's first sighting only. A word unknown in 40
            // strings costs one Suggest call, and all 40 entries carry the same list.
            if (found == corrections.end())
                found = corrections.emplace(word.Word, checker->Suggest(word.Word, suggestions)).first;
            result.Unknown.push_back({s.StringSet, s.IDNo, word.Word, found->second});
        }
    });
    return result;
}
