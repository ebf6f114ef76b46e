// The translation memory over a string database, on the file and on the server: what it
// suggests, how it follows the strings, and what goes in and out of it as files.
#include "translator/stGettextFile.h"
#include "translator/stLanguageStore.h"
#include "translator/stMemory.h"
#include "translator/stMemoryChecks.h"
#include "translator/stMemoryFiles.h"
#include "translator/stTmxFile.h"

#include "platform/db/dbTableView.h"
#include "platform/db/qstring_printer.h"
#include "support/fvdb_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>
#include <tuple>

namespace {

using Engine = FvDbFixture::Engine;
using plat::db::fvlang::StringRow;

// "score translation origin" per match, best first.
QStringList shown(const std::vector<TstMemoryMatch> &matches)
{
    QStringList lines;
    for (const TstMemoryMatch &m : matches)
        lines << QStringLiteral("%1 %2 %3").arg(m.Score.Score).arg(m.Unit.Target, stMemoryOrigin(m.Unit));
    return lines;
}

// Every unit of a language as (English, translation), sorted, origins left out.
std::set<std::pair<QString, QString>> unitsOf(const TstTranslationMemory &memory, const QString &language)
{
    // A set, so neither order nor the same pair arriving from two origins affects a comparison.
    std::set<std::pair<QString, QString>> units;
    memory.ForEachUnit(language, [&](const TstMemoryUnit &u) { units.insert({u.Source, u.Target}); });
    return units;
}

// Each test runs once per engine against the same string database.
class MemoryTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        FV_REQUIRE_ENGINE(GetParam());
        // Each English IDE text differs from "Page Width" in one detail (accelerator, case,
        // trailing colon, plural) or is a text with a placeholder. This lets the suggestion scores
        // below be told apart.
        db.addLanguage(u"lgEnglish"_qs, u"eng"_qs,
                       {{1, u"Page Width"_qs}, {2, u"&Page Width"_qs}, {3, u"page width"_qs}, {4, u"Page Width:"_qs},
                        {5, u"Width of page <page>"_qs}, {6, u"Page Widths"_qs}, {7, u"Cancel"_qs}},
                       {u"fvIDE"_qs});
        // A second call for English, adding the texts of the Print set.
        db.addLanguage(u"lgEnglish"_qs, u"eng"_qs, {{1, u"Cancel"_qs}, {2, u"Width of page <number>"_qs}, {3, u"Close"_qs}},
                       {u"fvPrint"_qs});
        // The boolean is the Translated mark that Pretranslate's check reads back. IDE 2 is
        // unmarked, yet its text differs from the English, and the suggestions below still list
        // it.
        db.addStrings(u"fvIDE"_qs, {{u"lgGerman"_qs, 1, u"Seitenbreite"_qs, {}, true, u"deu"_qs},
                                    {u"lgGerman"_qs, 2, u"&Seitenbreite"_qs, {}, false, u"deu"_qs},
                                    {u"lgGerman"_qs, 3, u"seitenbreite"_qs, {}, true, u"deu"_qs},
                                    {u"lgGerman"_qs, 4, u"Seitenbreite:"_qs, {}, true, u"deu"_qs},
                                    {u"lgGerman"_qs, 5, u"Breite der Seite <page>"_qs, {}, true, u"deu"_qs},
                                    {u"lgGerman"_qs, 6, u"Seitenbreiten"_qs, {}, true, u"deu"_qs},
                                    // Still the English copy, not marked: no translation yet.
                                    {u"lgGerman"_qs, 7, u"Cancel"_qs, {}, false, u"deu"_qs}});
        // French exists only as Print 1. German Print 2 and Print 3 are still copies of the
        // English.
        db.addStrings(u"fvPrint"_qs, {{u"lgGerman"_qs, 1, u"Abbrechen"_qs, {}, true, u"deu"_qs},
                                      {u"lgGerman"_qs, 2, u"Width of page <number>"_qs, {}, false, u"deu"_qs},
                                      {u"lgGerman"_qs, 3, u"Close"_qs, {}, false, u"deu"_qs},
                                      {u"lgFrench"_qs, 1, u"Annuler"_qs, {}, true, u"fra"_qs}});
    }

    QString file(const QString &name) const { return QDir(dir.path()).filePath(name); }

    FvDbFixture db{GetParam()};
    QTemporaryDir dir;
};

} // namespace

TEST_P(MemoryTest, SuggestsTheSameTextFirstThenDetailsThenNearTexts)
{
    TstTranslationMemory memory(db.connection());
    // 100 for the same text, 99 for the accelerator, 98 for case, 97 for the colon, and 89 for the
    // plural, which is found as a near text. IDE 5 does not appear here.
    EXPECT_EQ(shown(memory.Suggest(u"Page Width"_qs, u"lgGerman"_qs)),
              (QStringList{u"100 Seitenbreite IDE 1"_qs, u"99 &Seitenbreite IDE 2"_qs, u"98 seitenbreite IDE 3"_qs,
                           u"97 Seitenbreite: IDE 4"_qs, u"89 Seitenbreiten IDE 6"_qs}));
    // The placeholder's name alone differs: the other set's translated string; the language's
    // own untranslated copy of the English is no match.
    EXPECT_EQ(shown(memory.Suggest(u"Width of page <number>"_qs, u"lgGerman"_qs, 2)),
              (QStringList{u"96 Breite der Seite <page> IDE 5"_qs}));
    // IDE 7's German is an English copy and gives nothing, so the only match comes from Print 1.
    EXPECT_EQ(shown(memory.Suggest(u"Cancel"_qs, u"lgGerman"_qs)), QStringList{u"100 Abbrechen Print 1"_qs});
    EXPECT_EQ(shown(memory.Suggest(u"Cancel"_qs, u"lgFrench"_qs)), QStringList{u"100 Annuler Print 1"_qs});
    // A text with nothing near enough gives an empty list, not an error.
    EXPECT_TRUE(memory.Suggest(u"Something else entirely"_qs, u"lgGerman"_qs).empty());
}

TEST_P(MemoryTest, FindsANearTextAmongManyLongerTextsHoldingTheWholeQuery)
{
    // Hundreds of texts hold every trigram of the query but are far too long to match; the one
    // near text shares fewer trigrams with it than any of them.
    TstTranslationMemory memory(db.connection());
    // Import hands its callback a sink. Each call adds one unit: English, language, translation,
    // origin file, no string set, and a final 0.
    memory.Import([](const TstTranslationMemory::UnitSink &sink) {
        sink({u"Save this file"_qs, u"lgGerman"_qs, u"Diese Datei speichern"_qs, u"a.tmx"_qs, std::nullopt, 0});
        // 600 long texts, each holding every trigram of the query "Save the file".
        for (int i = 0; i < 600; ++i)
            sink({QStringLiteral("Save the file to folder %1 before closing").arg(i), u"lgGerman"_qs,
                  QStringLiteral("Datei vor dem Schließen in Ordner %1 speichern").arg(i), u"a.tmx"_qs, std::nullopt, 0});
    });
    // "Save this file" is found at 85 even though the 600 longer texts share more trigrams with
    // the query.
    EXPECT_EQ(shown(memory.Suggest(u"Save the file"_qs, u"lgGerman"_qs)), QStringList{u"85 Diese Datei speichern a.tmx"_qs});
}

TEST_P(MemoryTest, AFileMadeWithTheEarlierTrigramIndexIsBroughtUpToDate)
{
    // Runs only on SQLite.
    if (GetParam() != Engine::SQLite)
        GTEST_SKIP() << "only the file's trigram index changed its layout";
    const QStringList expected = shown(TstTranslationMemory(db.connection()).Suggest(u"Page Width"_qs, u"lgGerman"_qs));
    // Asserts that the baseline holds the near match, so comparing after the upgrade shows the
    // trigram lookup still works.
    ASSERT_TRUE(expected.contains(u"89 Seitenbreiten IDE 6"_qs)); // found through the trigrams
    // The layout the memory had before its index knew the texts' lengths.
    plat::db::Connection &c = db.connection();
    // Replaces the gram tables and their trigger with the earlier fts5 trigram index, its
    // vocabulary table and its insert trigger, then rebuilds that index from fvMemoryText.
    for (const char *sql : {"DROP TRIGGER \"fvMemoryText_Grams\"", "DROP TABLE \"fvMemoryGramCounts\"",
                            "DROP TABLE \"fvMemoryGramTerms\"", "DROP TABLE \"fvMemoryGrams\"",
                            "CREATE VIRTUAL TABLE \"fvMemoryIndex\" USING fts5(\"Source\", content='fvMemoryText', "
                            "content_rowid='TextID', tokenize='trigram', detail='none')",
                            "CREATE VIRTUAL TABLE \"fvMemoryTerms\" USING fts5vocab('fvMemoryIndex', 'row')",
                            "CREATE TRIGGER \"fvMemoryText_Index\" AFTER INSERT ON \"fvMemoryText\" BEGIN INSERT INTO "
                            "\"fvMemoryIndex\" (rowid, \"Source\") VALUES (NEW.\"TextID\", NEW.\"Source\"); END",
                            "INSERT INTO \"fvMemoryIndex\" (\"fvMemoryIndex\") VALUES ('rebuild')"})
        c.exec(QString::fromLatin1(sql));

    // Where the file cannot be changed, the lookup says why instead of failing on a missing table.
    plat::db::Connection reader;
    // The read-only connection cannot upgrade the file, so the constructor throws EMemoryError
    // instead of a later query failing on a missing table.
    reader.open(db.databasePath(), plat::db::Connection::OpenMode::ReadOnly);
    EXPECT_THROW(TstTranslationMemory{reader}, EMemoryError);
    reader.close();

    // Constructing the memory on the writable connection upgrades the file. Suggestions equal the
    // baseline, and the old index table is gone.
    TstTranslationMemory memory(c);
    EXPECT_EQ(shown(memory.Suggest(u"Page Width"_qs, u"lgGerman"_qs)), expected);
    EXPECT_FALSE(c.hasTable(u"fvMemoryIndex"_qs));
    // New texts reach the new index.
    memory.Import([](const TstTranslationMemory::UnitSink &sink) {
        // Added after the upgrade: "Pages Widths Size" against the query "Page Widths Size" is
        // found as a near text at 89, so the rebuilt index covers new texts.
        sink({u"Pages Widths Size"_qs, u"lgGerman"_qs, u"Seitenbreitengröße"_qs, u"b.tmx"_qs, std::nullopt, 0});
    });
    EXPECT_EQ(shown(memory.Suggest(u"Page Widths Size"_qs, u"lgGerman"_qs)), QStringList{u"89 Seitenbreitengröße b.tmx"_qs});
}

TEST_P(MemoryTest, FollowsTheStringsAsTheyArePostedAddedAndDeleted)
{
    TstTranslationMemory memory(db.connection());
    // A translation posted through a table view, as the window posts it, is there for the next
    // string with the same English at once.
    {
        plat::db::TableView view(&db.connection());
        view.setTableName(u"fvPrint"_qs);
        view.setFilter(plat::db::Filter::equals(u"Language"_qs, u"lgGerman"_qs));
        view.open();
        ASSERT_TRUE(view.locate(u"IDNo"_qs, 3));
        view.edit();
        view.fieldByName(u"String"_qs).setAsString(u"Schließen"_qs);
        // Posting through the view updates the memory, with no call on the memory itself.
        view.post();
    }
    EXPECT_EQ(shown(memory.Suggest(u"Close"_qs, u"lgGerman"_qs)), QStringList{u"100 Schließen Print 3"_qs});

    // A changed English text takes its translations with it.
    db.connection().exec(u"UPDATE \"fvPrint\" SET \"String\" = 'Close window' WHERE \"Language\" = 'lgEnglish' AND \"IDNo\" = 3"_qs);
    EXPECT_TRUE(memory.Suggest(u"Close"_qs, u"lgGerman"_qs).empty());
    EXPECT_EQ(shown(memory.Suggest(u"Close window"_qs, u"lgGerman"_qs)), QStringList{u"100 Schließen Print 3"_qs});

    // A new language is a copy of the English: nothing to suggest; deleting one takes its units.
    TstLanguageStore languages(db.connection());
    // A new language is a copy of the English, so it adds no units.
    languages.AddNewLanguage(u"Klingon"_qs, u"kli"_qs);
    EXPECT_TRUE(memory.Suggest(u"Page Width"_qs, u"Klingon"_qs).empty());
    // Deleting French removes its only unit, Print 1.
    languages.DeleteLanguage(u"lgFrench"_qs);
    EXPECT_TRUE(memory.Suggest(u"Cancel"_qs, u"lgFrench"_qs).empty());
    // Deleting the German row IDE 1 removes its unit. With a cap of 1, only the best remaining
    // match, IDE 2's 99, is shown.
    db.connection().exec(u"DELETE FROM \"fvIDE\" WHERE \"Language\" = 'lgGerman' AND \"IDNo\" = 1"_qs);
    EXPECT_EQ(shown(memory.Suggest(u"Page Width"_qs, u"lgGerman"_qs, 1)), QStringList{u"99 &Seitenbreite IDE 2"_qs});
}

TEST_P(MemoryTest, TmxExportThenImportIntoAnEmptyMemoryGivesEqualUnits)
{
    TstTranslationMemory memory(db.connection());
    // Texts XML cannot carry as they are: markup, quotes, line breaks, a carriage return.
    memory.Import([](const TstTranslationMemory::UnitSink &sink) {
        // The unit holds markup, an ampersand, straight and typographic quotes, and CR LF. The
        // next unit holds leading blanks and a trailing tab.
        sink({u"<b>Bold</b> & \"quoted\"\r\nnext line"_qs, u"lgGerman"_qs, u"<b>Fett</b> & „zitiert“\r\nnächste Zeile"_qs,
              u"a.tmx"_qs, std::nullopt, 0});
        sink({u"  Leading blanks\t"_qs, u"lgGerman"_qs, u"  Führende Leerzeichen\t"_qs, u"a.tmx"_qs, std::nullopt, 0});
    });
    const QString tmx = file(u"german.tmx"_qs);
    // 9 units: the six IDE strings 1 to 6, Print 1 and the 2 imported. IDE 7, Print 2 and Print 3
    // are English copies and are not written.
    EXPECT_EQ(stExportTmx(memory, db.connection(), u"lgGerman"_qs, tmx).Written, 9);

    // A fresh database on the same engine, whose German holds only an untranslated copy, so every
    // unit in the file is new to it.
    FvDbFixture empty(GetParam());
    empty.addLanguage(u"lgEnglish"_qs, u"eng"_qs, {{1, u"Cancel"_qs}});
    empty.addLanguage(u"lgGerman"_qs, u"deu"_qs, {{1, u"Cancel"_qs}});
    TstTranslationMemory fresh(empty.connection());
    const TstMemoryFileImport imported = stImportMemoryFile(fresh, empty.connection(), tmx, u"lgGerman"_qs);
    EXPECT_EQ(imported.Count.Added, 9);
    // Compared as English and translation pairs, because the fresh memory records the TMX file as
    // the origin.
    EXPECT_EQ(unitsOf(fresh, u"lgGerman"_qs), unitsOf(memory, u"lgGerman"_qs));
    // Once more: every unit is known already.
    EXPECT_EQ(stImportMemoryFile(fresh, empty.connection(), tmx, u"lgGerman"_qs).Count.Known, 9);
}

TEST_P(MemoryTest, TakesFromAnotherToolsTmxOnlyTheAskedLanguage)
{
    TstTranslationMemory memory(db.connection());
    const QString tmx = QStringLiteral(FV_SOURCE_DIR "/tests/translator/memory/data/other-tool.tmx");
    // Takes only the German of the file: 3 units.
    const TstMemoryFileImport imported = stImportMemoryFile(memory, db.connection(), tmx, u"lgGerman"_qs);
    EXPECT_EQ(imported.Count.Added, 3);
    std::set<std::tuple<QString, QString, QString>> units;
    memory.ForEachUnit(u"lgGerman"_qs, [&](const TstMemoryUnit &u) {
        // Keeps only units without a string set, the ones from the file, and leaves out the
        // database strings.
        if (!u.StringSet)
            units.insert({u.Source, u.Target, u.Origin});
    });
    // Inline codes and sub-flows are no text; the region-less "DE" is German, "de-AT" is not
    // "de-DE"; the first German variant of a unit is taken; British English is English.
    EXPECT_EQ(units, (std::set<std::tuple<QString, QString, QString>>{
                         {u"Save all files"_qs, u"Alle Dateien speichern"_qs, u"other-tool.tmx"_qs},
                         {u"Print the report"_qs, u"Den Bericht drucken"_qs, u"other-tool.tmx"_qs},
                         {u"Colour"_qs, u"Farbe kräftig"_qs, u"other-tool.tmx"_qs}}));
    // The same file also gives 3 units for French.
    EXPECT_EQ(stImportMemoryFile(memory, db.connection(), tmx, u"lgFrench"_qs).Count.Added, 3);
}

TEST_P(MemoryTest, ABrokenFileImportsNothing)
{
    TstTranslationMemory memory(db.connection());
    const QString tmx = file(u"broken.tmx"_qs);
    QFile out(tmx);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The seg on the file's third line is never closed, so the XML breaks there, while the second
    // line is well formed.
    out.write("<tmx version=\"1.4\"><header srclang=\"en\"/><body>\n"
              "<tu><tuv xml:lang=\"en\"><seg>One</seg></tuv><tuv xml:lang=\"de\"><seg>Eins</seg></tuv></tu>\n"
              "<tu><tuv xml:lang=\"en\"><seg>Two</seg></tuv><tuv xml:lang=\"de\"><seg>Zwei</tuv></tu>\n");
    out.close();
    try {
        stImportMemoryFile(memory, db.connection(), tmx, u"lgGerman"_qs);
        FAIL() << "a broken TMX file was imported";
    } catch (const ETmxError &error) {
        // The error is prefixed with the file's path and the broken line.
        EXPECT_TRUE(error.Message().startsWith(tmx + u":3:"_qs)) << error.Message().toStdString();
    }
    // The well-formed unit on the second line is not kept either: nothing from the file reaches
    // the memory.
    EXPECT_TRUE(memory.Suggest(u"One"_qs, u"lgGerman"_qs).empty());
    // A TMX file holds many languages: which one is asked.
    EXPECT_THROW(stImportMemoryFile(memory, db.connection(), tmx, {}), EMemoryError);
}

TEST_P(MemoryTest, PretranslationFillsFromExactMatchesAndLeavesTheStringsUnmarked)
{
    // Reads String and Translated of one German row in the given table.
    const auto stringOf = [&](const QString &table, int id) {
        return db.connection()
            .select(QStringLiteral("SELECT \"String\", \"Translated\" FROM \"%1\" WHERE \"Language\" = 'lgGerman' AND \"IDNo\" = ?").arg(table),
                    {id})
            .rows.front();
    };
    // IDE 7 "Cancel" has a 100 match in Print 1; Print 2 only a 96 one; Print 3 none.
    std::vector<TstPretranslated> would = Pretranslate(db.connection(), u"lgGerman"_qs, std::nullopt, 100, true);
    ASSERT_EQ(would.size(), 1u);
    EXPECT_EQ(std::tuple(would[0].StringSet, would[0].IDNo, would[0].Match.Unit.Target), std::tuple(ssIDE, 7, u"Abbrechen"_qs));
    EXPECT_EQ(stringOf(u"fvIDE"_qs, 7).at(0).toString(), u"Cancel"_qs);

    // Limited to Print with a minimum of 90, the run fills Print 2 from the 96 match on IDE 5.
    EXPECT_EQ(Pretranslate(db.connection(), u"lgGerman"_qs, ssPrint, 90, false).size(), 1u);
    EXPECT_EQ(stringOf(u"fvPrint"_qs, 2).at(0).toString(), u"Breite der Seite <page>"_qs);
    // At 100 over all sets, the real run fills one string, IDE 7 with "Abbrechen".
    EXPECT_EQ(Pretranslate(db.connection(), u"lgGerman"_qs, std::nullopt, 100, false).size(), 1u);
    // Both filled strings now differ from the English yet stay unmarked as translated.
    for (const auto &[table, id] : {std::pair{u"fvIDE"_qs, 7}, std::pair{u"fvPrint"_qs, 2}}) {
        const plat::db::ResultRow row = stringOf(table, id);
        EXPECT_NE(row.at(0).toString(), u"Cancel"_qs);
        EXPECT_FALSE(row.at(1).toBool()) << table.toStdString() << ' ' << id;
    }
}

TEST_P(MemoryTest, FindsOneEnglishTextTranslatedTwoWaysAndAnIgnoredMemoryMatch)
{
    // Query 9 translates "Cancel" differently from Print 1. Query 10 differs from IDE 1 only in
    // the accelerator.
    db.addStrings(u"fvQuery"_qs, {{u"lgEnglish"_qs, 9, u"Cancel"_qs, {}, false, u"eng"_qs},
                                  {u"lgGerman"_qs, 9, u"Abbruch"_qs, {}, true, u"deu"_qs},
                                  {u"lgEnglish"_qs, 10, u"Page Width"_qs, {}, false, u"eng"_qs},
                                  // Another accelerator only: the same translation.
                                  {u"lgGerman"_qs, 10, u"Seiten&breite"_qs, {}, true, u"deu"_qs}});
    std::vector<std::tuple<TppStringSetType, int32_t, QString, QString>> found;
    for (const TstMemoryFinding &f : CheckConsistency(db.connection(), u"lgGerman"_qs, std::nullopt))
        found.emplace_back(f.StringSet, f.IDNo, f.Check, f.Reason);
    // Each side of the disagreement is reported and names the other. The Page Width pair gives no
    // finding.
    EXPECT_EQ(found, (std::vector<std::tuple<TppStringSetType, int32_t, QString, QString>>{
                         {ssPrint, 1, u"inconsistent"_qs, u"also translated \"Abbruch\" in Query 9"_qs},
                         {ssQuery, 9, u"inconsistent"_qs, u"also translated \"Abbrechen\" in Print 1"_qs}}));

    TstTranslationMemory memory(db.connection());
    // a.po agrees with Print 1 and gives no finding. b.po translates "Page Width" differently from
    // IDE 1.
    memory.Import([](const TstTranslationMemory::UnitSink &sink) {
        sink({u"Cancel"_qs, u"lgGerman"_qs, u"Abbrechen"_qs, u"a.po"_qs, std::nullopt, 0});
        sink({u"Page Width"_qs, u"lgGerman"_qs, u"Breite der Seite"_qs, u"b.po"_qs, std::nullopt, 0});
    });
    found.clear();
    // Limited to the IDE set, so only IDE 1's finding is listed.
    for (const TstMemoryFinding &f : CheckConsistency(db.connection(), u"lgGerman"_qs, ssIDE))
        found.emplace_back(f.StringSet, f.IDNo, f.Check, f.Reason);
    EXPECT_EQ(found, (std::vector<std::tuple<TppStringSetType, int32_t, QString, QString>>{
                         {ssIDE, 1, u"memory match"_qs, u"the memory translates it \"Breite der Seite\" (b.po)"_qs}}));
}

INSTANTIATE_TEST_SUITE_P(Engines, MemoryTest, ::testing::ValuesIn(FvDbFixture::engines()), FvDbFixture::engineName);

// A desktop catalogue marks access keys with "_": they come in as the string sets mark them,
// and a PO file's header picks the language.
TEST(MemoryFiles, CatalogueAccessKeysComeInAsAccelerators)
{
    FvDbFixture db;
    db.addLanguage(u"lgEnglish"_qs, u"eng"_qs, {{1, u"Print Preview"_qs}});
    db.addLanguage(u"lgGerman"_qs, u"deu"_qs, {{1, u"Print Preview"_qs}});
    QTemporaryDir dir;
    const QString po = dir.filePath(u"de.po"_qs);
    QFile out(po);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // A header giving "Language: de", followed by three entries that use underscores differently.
    out.write("msgid \"\"\nmsgstr \"Language: de\\n\"\n\n"
              "msgid \"_Print Preview\"\nmsgstr \"Druck_vorschau\"\n\n"
              "msgid \"file_name\"\nmsgstr \"datei_name\"\n\n"
              "msgid \"Save _As & Close\"\nmsgstr \"Speichern _unter\"\n");
    out.close();
    TstTranslationMemory memory(db.connection());
    // No language is passed; the header's "Language: de" leads to lgGerman.
    const TstMemoryFileImport imported = stImportMemoryFile(memory, db.connection(), po, {});
    EXPECT_EQ(imported.Language, u"lgGerman"_qs);
    // "_Print Preview" and "Druck_vorschau" come in with "&" in place of "_". The other two
    // entries keep their underscores as they are.
    EXPECT_EQ(unitsOf(memory, u"lgGerman"_qs), (std::set<std::pair<QString, QString>>{{u"&Print Preview"_qs, u"Druck&vorschau"_qs},
                                                                                    {u"file_name"_qs, u"datei_name"_qs},
                                                                                    {u"Save _As & Close"_qs, u"Speichern _unter"_qs}}));
    // 99 and not 100, because the query lacks the accelerator the unit now carries.
    EXPECT_EQ(shown(memory.Suggest(u"Print Preview"_qs, u"lgGerman"_qs)), QStringList{u"99 Druck&vorschau de.po"_qs});
}
