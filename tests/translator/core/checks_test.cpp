// Checks of a translation against its English text, alone and over a stored language.
#include "support/fvdb_fixture.h"

#include "translator/stStringChecks.h"

#include <gtest/gtest.h>

namespace {

// Reduces the problems to their check kinds, in the order CheckTranslation returned them, so each
// case compares the order as well as which checks failed.
std::vector<TstCheckKind> kinds(const QList<TstStringProblem> &problems)
{
    std::vector<TstCheckKind> result;
    for (const TstStringProblem &p : problems)
        result.push_back(p.Check);
    return result;
}

} // namespace

TEST(StringChecks, PairsOfEnglishAndTranslation)
{
    struct Case {
        const char *name;
        QString english;
        QString translation;
        std::vector<TstCheckKind> expected;
        // Only the first problem's reason is checked, and only when this is not empty, so cases
        // with several problems or none leave it empty.
        QString reason; // part of the first problem's reason
    };
    // 151 copies of 'x', one character more than the column's 150.
    const QString long151(151, u'x');
    const Case cases[] = {
        {"faithful", u"Printing page <page> of <pagecount>..."_qs, u"Impression de la page <page> sur <pagecount>..."_qs, {}, {}},
        {"placeholders in another order", u"<page> of <pagecount>"_qs, u"<pagecount>: <page>"_qs, {}, {}},
        {"missing <page>", u"Page <page> of <pagecount>"_qs, u"Page sur <pagecount>"_qs, {ckPlaceholders}, u"<page> is missing"_qs},
        {"extra <foo>", u"Page <page>"_qs, u"Page <page> <foo>"_qs, {ckPlaceholders}, u"<foo> not in the English text"_qs},
        {"a placeholder used twice stays one name", u"<name> and '<name>'"_qs, u"<name> et '<name>'"_qs, {}, {}},
        {"&& is a literal ampersand, not the accelerator", u"&Print"_qs, u"Imprimer && fermer"_qs, {ckAccelerator}, u"translation none"_qs},
        {"&& beside the accelerator", u"&Print"_qs, u"&Imprimer && fermer"_qs, {}, {}},
        {"two accelerators", u"&Close"_qs, u"&Fer&mer"_qs, {ckAccelerator}, u"translation 2"_qs},
        {"no accelerator in the English asks for none", u"Close"_qs, u"&Fermer"_qs, {}, {}},
        {"\"...\" lost", u"Accessing data..."_qs, u"Accès aux données"_qs, {ckEnding}, u"ends with \"...\""_qs},
        {"\":\" added", u"Printer"_qs, u"Imprimante :"_qs, {ckEnding}, u"translation ends with \":\""_qs},
        {"trailing blank lost", u"Page "_qs, u"Page"_qs, {ckBlanks}, u"trailing blanks"_qs},
        {"leading blank added", u"Page"_qs, u" Page"_qs, {ckBlanks}, u"leading blanks"_qs},
        {"line break lost", u"First line\r\nSecond line"_qs, u"Première ligne Seconde ligne"_qs, {ckLineBreaks}, u"1 line break"_qs},
        {"151 characters", u"Text"_qs, long151, {ckLength}, u"151 characters, the column holds 150"_qs},
        {"empty translation is still to do", u"Close <page>..."_qs, QString(), {}, {}},
        {"several at once", u"&Print <page>..."_qs, u"Imprimer"_qs, {ckPlaceholders, ckAccelerator, ckEnding}, {}},
    };
    TstCheckOptions options;
    // Windows-1252 holds the accented letters of the French cases (è, É, é), so no case here fails
    // on the code page; that check is tested on its own below.
    options.AnsiCodePage = plat::CodePage::windows1252();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<TstStringProblem> problems = CheckTranslation(c.english, c.translation, options);
        EXPECT_EQ(kinds(problems), c.expected);
        // The reason is checked only when a problem came back; if none did, the failed kinds
        // comparison above already reports it.
        if (!c.reason.isEmpty() && !problems.isEmpty()) {
            EXPECT_TRUE(problems.first().Reason.contains(c.reason)) << problems.first().Reason.toStdString();
        }
    }
}

TEST(StringChecks, CodePageNamesTheCharactersItCannotHold)
{
    TstCheckOptions latin1;
    // Latin-1 has neither the euro sign nor the en dash; each is named once in the expected
    // reason, in order of first use, although € appears twice.
    latin1.AnsiCodePage = plat::CodePage::byName("ISO-8859-1");
    const QList<TstStringProblem> problems = CheckTranslation(u"Price: 5 EUR"_qs, u"Prix : 5 € – 5 €"_qs, latin1);
    ASSERT_EQ(kinds(problems), std::vector<TstCheckKind>{ckCodePage});
    EXPECT_EQ(problems.first().Reason,
              u"ISO-8859-1 cannot hold \"€\" (U+20AC), \"–\" (U+2013) (an Ansi script writes \"?\")"_qs);

    // Windows-1252 holds both; and without an Ansi code page (Unicode scripts only) nothing is lost.
    TstCheckOptions cp1252;
    cp1252.AnsiCodePage = plat::CodePage::windows1252();
    EXPECT_TRUE(CheckTranslation(u"Price: 5 EUR"_qs, u"Prix : 5 € – 5 €"_qs, cp1252).isEmpty());
    TstCheckOptions unicodeOnly;
    // With no code page set, the code page check is not run at all, so Greek letters and an emoji
    // pass.
    unicodeOnly.AnsiCodePage.reset();
    EXPECT_TRUE(CheckTranslation(u"Close"_qs, u"Κλείσιμο 😀"_qs, unicodeOnly).isEmpty());
    // A character outside the basic plane is named once, as one character.
    const QList<TstStringProblem> emoji = CheckTranslation(u"Close"_qs, u"😀😀"_qs, cp1252);
    ASSERT_EQ(emoji.size(), 1);
    EXPECT_TRUE(emoji.first().Reason.contains(u"\"😀\" (U+1F600)"_qs)) << emoji.first().Reason.toStdString();
}

TEST(StringChecks, LanguageIsCheckedSetBySetInIdOrder)
{
    FvDbFixture db;
    // English rows 1 to 3 are the texts every French row below is compared with.
    db.addLanguage(u"lgEnglish"_qs, u"eng"_qs, {{1, u"Page <page>"_qs}, {2, u"&Close"_qs}, {3, u"Open..."_qs}});
    // French gets the same three IDs in fvPrint and fvQuery; ID 1 drops <page> in both sets.
    db.addLanguage(u"lgFrench"_qs, u"fra"_qs, {{1, u"Page"_qs}, {2, u"&Fermer"_qs}, {3, u"Ouvrir..."_qs}},
                   {u"fvPrint"_qs, u"fvQuery"_qs});
    // ID 3 loses the "..." of "Open...", while ID 9 has no English row to compare with.
    db.addStrings(u"fvIDE"_qs, {{u"lgFrench"_qs, 3, u"Ouvrir"_qs, {}, false, u"fra"_qs},
                                {u"lgFrench"_qs, 9, u"Sans anglais"_qs, {}, false, u"fra"_qs}});
    // A German row, which must not appear among the French problems.
    db.addStrings(u"fvScript"_qs, {{u"lgGerman"_qs, 1, u"Seite"_qs, {}, false, u"deu"_qs}});

    plat::db::Connection connection;
    connection.open(db.databasePath());
    std::vector<std::tuple<TppStringSetType, int32_t, TstCheckKind>> found;
    // The language name matches without regard to letter case; nullopt checks every set, with the
    // problems grouped by set and ordered by IDNo within each set.
    for (const TstStoredProblem &p : CheckLanguage(connection, u"LGFRENCH"_qs, std::nullopt))
        found.emplace_back(p.StringSet, p.IDNo, p.Problem.Check);
    const std::vector<std::tuple<TppStringSetType, int32_t, TstCheckKind>> expected = {
        {ssPrint, 1, ckPlaceholders}, {ssIDE, 3, ckEnding}, {ssQuery, 1, ckPlaceholders}};
    // IDNo 9 has no English row: checked against an empty English text, which it passes.
    EXPECT_EQ(found, expected);

    // Naming one set limits the check to it, and each stored problem carries both texts that were
    // compared.
    const std::vector<TstStoredProblem> ide = CheckLanguage(connection, u"lgFrench"_qs, ssIDE);
    ASSERT_EQ(ide.size(), 1u);
    EXPECT_EQ(ide.front().English, u"Open..."_qs);
    EXPECT_EQ(ide.front().Translation, u"Ouvrir"_qs);
}
