// Spelling: the words a reader sees, the checker of a language over Debian's dictionaries, the
// word list in the database, and fvlang check --spelling over it on both engines.
#include "support/fvdb_fixture.h"

#include "translator/stSpelling.h"
#include "translator/stWordList.h"

#include "platform/db/fvLangSchema.h"
#include "report/base/ppTypes.h"

#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Keeps only each found entry's Word, in the order found, so a test compares the words to check as
// a plain list and leaves their positions aside.
QStringList words(const std::vector<TstSpellingWord> &found)
{
    QStringList list;
    for (const TstSpellingWord &w : found)
        list << w.Word;
    return list;
}

// A loaded dictionary, or a failure naming why (the project's setup installs them all).
std::unique_ptr<TstSpellChecker> load(const QString &dictionary, const QStringList &accepted = {})
{
    // A load failure is recorded and nullptr comes back, so every caller must ASSERT_TRUE on the
    // result before using it; the test goes on after a failed load.
    try {
        return TstSpellChecker::Load(dictionary, accepted);
    } catch (const EFolvaneError &error) {
        // ADD_FAILURE rather than FAIL, because gtest's FAIL returns from the function and so only
        // works in one that returns void.
        ADD_FAILURE() << error.Message().toStdString() << " (scripts/setup.sh installs the hunspell-* packages)";
        return nullptr;
    }
}

} // namespace

// Each case gives the English as well as the translation: a word that stands in the English (such
// as DataSet) is taken as a name and skipped, while an empty English skips nothing on that ground.
TEST(SpellingWords, WhatAReaderReadsIsCheckedAndWhatNamesAThingIsNot)
{
    struct Case {
        const char *name;
        QString english;
        QString translation;
        QStringList checked;
    };
    // Traced for one case: in "Save && close" the doubled ampersand is a literal character between
    // words, so "Speichern" and "schließen" are checked as two words; in "report Report" only the
    // lowercase word is checked, since the skipping matches the English's case exactly.
    const Case cases[] = {
        {"accelerator taken out", u"&File"_qs, u"&Datei"_qs, {u"Datei"_qs}},
        {"accelerator inside a word", u"E&xit"_qs, u"Be&enden"_qs, {u"Beenden"_qs}},
        {"&& is a literal ampersand between words", u"Save && close"_qs, u"Speichern && schließen"_qs,
         {u"Speichern"_qs, u"schließen"_qs}},
        {"placeholders", u"Page <page> of <pagecount>"_qs, u"Seite <page> von <pagecount>"_qs, {u"Seite"_qs, u"von"_qs}},
        {"numbers and codes", u"Paper A4, 100 %"_qs, u"Papier A4, 100 %, 2. Seite"_qs, {u"Papier"_qs, u"Seite"_qs}},
        {"file names and paths", u"Cannot open fvLang.mdb"_qs, u"Kann fvLang.mdb in C:\\Temp\\Berichte und /tmp/ausgabe nicht öffnen"_qs,
         {u"Kann"_qs, u"in"_qs, u"und"_qs, u"nicht"_qs, u"öffnen"_qs}},
        {"identifiers", u"Field"_qs, u"Feld Report_1"_qs, {u"Feld"_qs}},
        {"names from the English", u"DataSet not active"_qs, u"DataSet nicht aktiv"_qs, {u"nicht"_qs, u"aktiv"_qs}},
        {"the English's letter case is the name's", u"Report"_qs, u"report Report"_qs, {u"report"_qs}},
        {"accents stay in the word", u"Preview"_qs, u"Aperçu général à l'écran"_qs, {u"Aperçu"_qs, u"général"_qs, u"à"_qs, u"l'écran"_qs}},
        {"typographic apostrophe keeps the elision whole", u"Preview"_qs, u"dell’anteprima"_qs, {u"dell’anteprima"_qs}},
        {"non-Latin words are whole", u"Print"_qs, u"Печать отчёта"_qs, {u"Печать"_qs, u"отчёта"_qs}},
        {"hyphens and punctuation part words", u"E-mail..."_qs, u"E-Mail-Adresse: ...mehr..."_qs,
         {u"Mail"_qs, u"Adresse"_qs, u"mehr"_qs}},
        {"no English: nothing skipped on its ground", QString(), u"Close DataSet"_qs, {u"Close"_qs, u"DataSet"_qs}},
        {"line breaks and tabs", u"a"_qs, u"Erste\r\nZweite\tDritte"_qs, {u"Erste"_qs, u"Zweite"_qs, u"Dritte"_qs}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // EXPECT_EQ on the lists checks the order of the words as well as the words themselves.
        EXPECT_EQ(words(stWordsToCheck(c.english, c.translation)), c.checked);
    }
}

TEST(SpellingWords, PlacesAreThoseOfTheStoredText)
{
    // The edit box underlines the stored text, accelerators included.
    const std::vector<TstSpellingWord> found = stReaderWords(u"Da&tei && Fen&ster"_qs);
    // Places count in the stored text: "Da&tei" takes characters 0 to 5, so its length is 6 with
    // the ampersand; a blank, "&&" and a blank take 6 to 9, so "Fen&ster" starts at 10 with length
    // 8.
    const std::vector<TstSpellingWord> expected = {{0, 6, u"Datei"_qs}, {10, 8, u"Fenster"_qs}};
    EXPECT_EQ(found, expected);
    // A trailing & and an accelerator before a blank are no part of any word.
    EXPECT_EQ(stReaderWords(u"Wort&"_qs), (std::vector<TstSpellingWord>{{0, 4, u"Wort"_qs}}));
    // The "&" and the blank take characters 0 and 1, so the word starts at 2 and its length of 4
    // holds no ampersand.
    EXPECT_EQ(stReaderWords(u"& Wort"_qs), (std::vector<TstSpellingWord>{{2, 4, u"Wort"_qs}}));
}

TEST(SpellChecker, KnowsSuggestsAndAcceptsWithDebiansDictionaries)
{
    // The accepted list given at load makes "Summenspalten" known; "Summenzeilen" is unknown until
    // Accept adds it while the checker is loaded.
    const std::unique_ptr<TstSpellChecker> german = load(u"de_DE"_qs, {u"Summenspalten"_qs});
    ASSERT_TRUE(german);
    EXPECT_TRUE(german->IsKnown(u"Fenster"_qs));
    EXPECT_FALSE(german->IsKnown(u"Fenstr"_qs));
    EXPECT_TRUE(german->Suggest(u"Fenstr"_qs, 5).contains(u"Fenster"_qs));
    // The second argument caps the number of suggestions: here at most 2 come back.
    EXPECT_LE(german->Suggest(u"Fenstr"_qs, 2).size(), 2);
    // A listed word is known as written and in capitals, and the dictionary's own case rules hold.
    EXPECT_TRUE(german->IsKnown(u"Summenspalten"_qs));
    // A listed word written in capitals is known too.
    EXPECT_TRUE(german->IsKnown(u"SUMMENSPALTEN"_qs));
    EXPECT_FALSE(german->IsKnown(u"Summenzeilen"_qs));
    german->Accept(u"Summenzeilen"_qs);
    EXPECT_TRUE(german->IsKnown(u"Summenzeilen"_qs));

    // What the reader sees around a word: an abbreviation's dot, a hyphenated compound.
    EXPECT_EQ(words(german->UnknownWords(u"Copy"_qs, u"Exemplar Nr. &E-Mail Fenstr"_qs)), QStringList{u"Fenstr"_qs});

    // The typographic apostrophe is read as the dictionary's.
    const std::unique_ptr<TstSpellChecker> italian = load(u"it_IT"_qs);
    ASSERT_TRUE(italian);
    EXPECT_TRUE(italian->IsKnown(u"dell’anteprima"_qs));
    // Both the typographic and the plain apostrophe spellings are known.
    EXPECT_TRUE(italian->IsKnown(u"dell'anteprima"_qs));

    // A dictionary in ISO 8859-1: accented words travel in its encoding, other letters are unknown.
    const std::unique_ptr<TstSpellChecker> norwegian = load(u"nb_NO"_qs);
    ASSERT_TRUE(norwegian);
    // The ISO 8859-1 dictionary still knows the accented word given here in Unicode.
    EXPECT_TRUE(norwegian->IsKnown(u"forhåndsvisning"_qs));
    // A Cyrillic word cannot be written in that encoding and comes back unknown, with no error.
    EXPECT_FALSE(norwegian->IsKnown(u"Печать"_qs));
    EXPECT_TRUE(norwegian->Suggest(u"forhandsvisning"_qs, 5).contains(u"forhåndsvisning"_qs));
}

// The hunspell command is the judge: over the same words, in dictionaries of both encodings,
// the checker knows exactly the words it knows.
TEST(SpellChecker, AgreesWithTheHunspellCommand)
{
    struct Case {
        QString dictionary;
        QStringList words;
    };
    // Each list mixes known and misspelled words; the check after the comparison insists that at
    // least one word is unknown.
    const Case cases[] = {
        {u"de_DE"_qs, {u"Fenster"_qs, u"Fenstr"_qs, u"Größe"_qs, u"Grösse"_qs, u"Straße"_qs, u"E-Mail"_qs,
                       u"Beschriftungshöhen"_qs, u"Seitenansicht"_qs, u"DRUCKEN"_qs}},
        {u"nb_NO"_qs, {u"forhåndsvisning"_qs, u"forhandsvisning"_qs, u"ærlig"_qs, u"øl"_qs, u"noen"_qs,
                       u"Skriveroppsett"_qs, u"utskrift"_qs}},
        {u"fr_FR"_qs, {u"impression"_qs, u"impresion"_qs, u"déjà"_qs, u"deja"_qs, u"Aperçu"_qs}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dictionary.toStdString());
        QProcess hunspell;
        // hunspell's -l lists the misspelled words of its input, -i sets the input encoding to
        // UTF-8 and -d picks the dictionary by name.
        hunspell.start(u"hunspell"_qs, {u"-i"_qs, u"UTF-8"_qs, u"-d"_qs, c.dictionary, u"-l"_qs});
        ASSERT_TRUE(hunspell.waitForStarted()) << "the hunspell command is missing (scripts/setup.sh installs it)";
        // One word per line with a final newline; closing the write channel afterwards marks the
        // end of input so hunspell can finish, and without it the wait below would run to its
        // timeout.
        hunspell.write((c.words.join(u'\n') + u'\n').toUtf8());
        hunspell.closeWriteChannel();
        ASSERT_TRUE(hunspell.waitForFinished(60000));
        // SkipEmptyParts drops the empty piece after the last newline.
        QStringList judged = QString::fromUtf8(hunspell.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        const std::unique_ptr<TstSpellChecker> checker = load(c.dictionary);
        ASSERT_TRUE(checker);
        QStringList unknown;
        for (const QString &word : c.words)
            if (!checker->IsKnown(word))
                unknown << word;
        // Both lists are sorted so the comparison does not depend on the order either side
        // produced.
        judged.sort();
        unknown.sort();
        EXPECT_EQ(unknown, judged);
        // Keeps the comparison from passing trivially when both sides are empty.
        EXPECT_FALSE(unknown.isEmpty()) << "the cases hold no unknown word";
    }
}

TEST(SpellChecker, AMissingDictionaryIsNamedWithWhereItWasLookedFor)
{
    // A colon-separated list of folders; the error names them in the same order, separated by
    // commas.
    qputenv("FV_DICTIONARY_PATH", "/nonexistent/a:/nonexistent/b");
    try {
        TstSpellChecker::Load(u"de_DE"_qs);
        ADD_FAILURE() << "loaded from folders that do not exist";
    } catch (const EFolvaneError &error) {
        EXPECT_EQ(error.Message(), u"the spelling dictionary de_DE is not installed (looked in /nonexistent/a, /nonexistent/b)"_qs);
    }
    // Unset again so the loads below and later tests search the usual places.
    qunsetenv("FV_DICTIONARY_PATH");
    // A name is never a path.
    EXPECT_THROW(TstSpellChecker::Load(u"../../etc/passwd"_qs), EFolvaneError);
    EXPECT_THROW(TstSpellChecker::Load(QString()), EFolvaneError);
}

namespace {

// exitCode stays -1 when the process did not end normally, so a crash never matches an expected
// code.
struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Each TEST_P of this fixture runs once per engine from FvDbFixture::engines(), through the
// instantiation at the end of the file.
class SpellingStoreTest : public ::testing::TestWithParam<FvDbFixture::Engine> {
protected:
    void SetUp() override
    {
        FV_REQUIRE_ENGINE(GetParam());
        // Three languages over the same two strings: English with "DataSet" and "&Close", German
        // with the compound "Summenspalten", and Klingon, which these tests leave without a
        // dictionary at first.
        db.addLanguage(u"lgEnglish"_qs, u"eng"_qs, {{1, u"Sum columns of the DataSet"_qs}, {2, u"&Close"_qs}});
        db.addLanguage(u"lgGerman"_qs, u"deu"_qs, {{1, u"Summenspalten des DataSet"_qs}, {2, u"&Schließen"_qs}});
        db.addLanguage(u"lgKlingon"_qs, u"kli"_qs, {{1, u"tlhIngan Hol"_qs}, {2, u"&chIm"_qs}});
    }

    ToolRun fvlang(const QStringList &arguments)
    {
        QProcess process;
        // The fixture's database path goes before the subcommand and its arguments.
        process.start(QStringLiteral(FV_BINARY_DIR "/bin/fvlang"), QStringList{u"--database"_qs, db.databasePath()} + arguments);
        EXPECT_TRUE(process.waitForFinished(120000)) << arguments.join(u' ').toStdString();
        ToolRun run;
        // A crash is mapped to -1 so it cannot pass for any expected exit code.
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    // Initialised from GetParam() when the fixture is constructed, before SetUp adds the
    // languages.
    FvDbFixture db{GetParam()};
};

} // namespace

// A database made before spelling knew no dictionary and no word: it reads as such, and the
// first change makes the tables.
TEST_P(SpellingStoreTest, ADatabaseWithoutTheTablesGetsThemOnFirstChange)
{
    // With both tables gone, the reads below must answer "nothing named, nothing listed" rather
    // than fail.
    db.connection().exec(u"DROP TABLE \"fvWordList\""_qs);
    db.connection().exec(u"DROP TABLE \"fvDictionary\""_qs);
    TstWordList list(db.connection());
    EXPECT_EQ(list.Dictionary(u"lgGerman"_qs), std::nullopt);
    EXPECT_TRUE(list.Words(u"lgGerman"_qs).empty());
    const TstSpellingResult unchecked = CheckSpelling(db.connection(), u"lgGerman"_qs, std::nullopt);
    EXPECT_EQ(unchecked.NotChecked, u"the database names no spelling dictionary for lgGerman"_qs);
    EXPECT_TRUE(unchecked.Unknown.empty());

    // The language name is matched without regard to case: set as "LGGERMAN", read back as
    // "lgGerman" and as "lggerman".
    list.SetDictionary(u"LGGERMAN"_qs, u"de_DE"_qs);
    list.AddWord(u"lgGerman"_qs, u"Summenspalten"_qs);
    // The second AddWord of the same word, with a note, is ignored: the first entry and its empty
    // note stay.
    list.AddWord(u"lgGerman"_qs, u"Summenspalten"_qs, u"given twice: the first entry stays"_qs);
    EXPECT_EQ(list.Dictionary(u"lgGerman"_qs), u"de_DE"_qs);
    EXPECT_EQ(list.Words(u"lggerman"_qs), (std::vector<TstListedWord>{{u"Summenspalten"_qs, QString()}}));

    // Editing replaces the list whole, or leaves it as it was.
    const std::vector<TstListedWord> edited = {{u"Zeilen"_qs, u"x"_qs}, {u"Ärger"_qs, {}}, {u"Bcc"_qs, u"mail"_qs}};
    list.SetWords(u"lgGerman"_qs, edited);
    // Words comes back sorted, and "Ärger" after "Zeilen" is the order of code points.
    EXPECT_EQ(list.Words(u"lgGerman"_qs), (std::vector<TstListedWord>{{u"Bcc"_qs, u"mail"_qs}, {u"Zeilen"_qs, u"x"_qs}, {u"Ärger"_qs, {}}}));
    // A repeated word, a word with a space and a blank word are each refused whole; the size check
    // after the loop shows the three words still stand.
    for (const std::vector<TstListedWord> &bad : {std::vector<TstListedWord>{{u"a"_qs, {}}, {u"a"_qs, {}}},
                                                  std::vector<TstListedWord>{{u"zwei Worte"_qs, {}}},
                                                  std::vector<TstListedWord>{{u" "_qs, {}}}})
        EXPECT_THROW(list.SetWords(u"lgGerman"_qs, bad), EFolvaneError);
    EXPECT_EQ(list.Words(u"lgGerman"_qs).size(), 3u);
    EXPECT_THROW(list.AddWord(u"lgGerman"_qs, u""_qs), EFolvaneError);

    // An empty dictionary name clears the dictionary, so it reads as nullopt again.
    list.SetDictionary(u"lgGerman"_qs, QString());
    EXPECT_EQ(list.Dictionary(u"lgGerman"_qs), std::nullopt);
}

TEST_P(SpellingStoreTest, AWordAddedIsNoLongerReportedByCheck)
{
    TstWordList list(db.connection());
    list.SetDictionary(u"lgGerman"_qs, u"de_DE"_qs);
    list.SetDictionary(u"lgEnglish"_qs, u"en_US"_qs);

    // Summenspalten is unknown; DataSet stands in the English; the accelerator is no letter of Schließen.
    ToolRun run = fvlang({u"check"_qs, u"--spelling"_qs, u"--language"_qs, u"lgGerman"_qs});
    // Exit code 1 means unknown words were found; each reported word is one tab-separated output
    // line holding the language, the set, the string number, the word and then its suggestions.
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    ASSERT_TRUE(run.out.startsWith(u"lgGerman\tPrint\t1\tSummenspalten\t"_qs)) << run.out.toStdString();
    EXPECT_EQ(run.out.count(u'\n'), 4) << run.out.toStdString(); // once in each set
    EXPECT_TRUE(run.err.contains(u"4 unknown words"_qs)) << run.err.toStdString();

    list.AddWord(u"lgGerman"_qs, u"Summenspalten"_qs, u"compound: sum columns"_qs);
    // Once the word is listed, the check of that set finds nothing: exit 0 and no output.
    run = fvlang({u"check"_qs, u"--spelling"_qs, u"--language"_qs, u"lgGerman"_qs, u"--set"_qs, u"IDE"_qs});
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_EQ(run.out, QString());

    // Every language: English is checked as its own text (DataSet is no English word), Klingon has
    // no dictionary and says so once, which is no failure of its own.
    run = fvlang({u"check"_qs, u"--spelling"_qs, u"--set"_qs, u"Print"_qs});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, u"lgEnglish\tPrint\t1\tDataSet\tData Set, Dataset, Data-Set\n"_qs);
    // The Klingon notice must appear exactly once, not once per set.
    EXPECT_EQ(run.err.count(u"lgKlingon: spelling not checked: the database names no spelling dictionary for lgKlingon"_qs), 1)
        << run.err.toStdString();

    list.SetDictionary(u"lgKlingon"_qs, u"tlh_QO"_qs);
    run = fvlang({u"check"_qs, u"--spelling"_qs, u"--language"_qs, u"lgKlingon"_qs});
    // A dictionary that is named but not installed gives exit 0 and a single notice on the error
    // stream.
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString();
    EXPECT_EQ(run.err.count(u"the spelling dictionary tlh_QO is not installed"_qs), 1) << run.err.toStdString();

    // Without --spelling the language is still required; the other checks go on as before.
    run = fvlang({u"check"_qs});
    // Exit code 2 marks a usage error, here the missing --language.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains(u"--language is required"_qs));
}

TEST_P(SpellingStoreTest, SetDictionaryNamesTheDictionaryOfALanguageAddedLater)
{
    // The language is given in lowercase; the reply and the stored row use the name as the
    // database holds it, "lgKlingon".
    ToolRun run = fvlang({u"set-dictionary"_qs, u"lgklingon"_qs, u"de_DE"_qs});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, u"lgKlingon is checked with the spelling dictionary de_DE\n"_qs);
    EXPECT_EQ(TstWordList(db.connection()).Dictionary(u"lgKlingon"_qs), u"de_DE"_qs);

    // A dictionary that is not installed is still stored, with only a warning and exit 0.
    run = fvlang({u"set-dictionary"_qs, u"lgKlingon"_qs, u"tlh_QO"_qs});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.err.contains(u"warning: the spelling dictionary tlh_QO is not installed"_qs)) << run.err.toStdString();
    EXPECT_EQ(TstWordList(db.connection()).Dictionary(u"lgKlingon"_qs), u"tlh_QO"_qs);

    run = fvlang({u"set-dictionary"_qs, u"lgVulcan"_qs, u"de_DE"_qs});
    // A language not in the database is a usage error: exit 2 and nothing stored.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains(u"Language lgVulcan is not in the string database."_qs));
}

// engineName names each instance after its engine.
INSTANTIATE_TEST_SUITE_P(Engines, SpellingStoreTest, ::testing::ValuesIn(FvDbFixture::engines()), FvDbFixture::engineName);
