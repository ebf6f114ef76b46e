// Finding and filtering the strings of a language in the database, and the progress figures.
#include "support/fvdb_fixture.h"

#include "translator/stProgress.h"
#include "translator/stStringFilter.h"
#include "translator/stStringFind.h"

#include <gtest/gtest.h>

namespace {

class FindFilterTest : public ::testing::TestWithParam<FvDbFixture::Engine> {
protected:
    void SetUp() override
    {
        FV_REQUIRE_ENGINE(GetParam());
        db.addLanguage(u"lgEnglish"_qs, u"eng"_qs,
                       {{1, u"Close"_qs}, {2, u"Due date"_qs}, {3, u"Printing <page>..."_qs}, {4, u"Cancel"_qs},
                        {5, u"Open"_qs}, {12, u"Page 12"_qs}});
        // ID 1 is marked, ID 4 has an empty text and an empty mark, ID 12 equals its English text,
        // and ID 3 loses both <page> and "..."; the German row checks that filters stay within one
        // language.
        db.addStrings(u"fvPrint"_qs, {{u"lgFrench"_qs, 1, u"Fermer"_qs, {}, true, u"fra"_qs},
                                      {u"lgFrench"_qs, 2, u"Échéance"_qs, {}, false, u"fra"_qs},
                                      {u"lgFrench"_qs, 3, u"Impression"_qs, {}, false, u"fra"_qs},
                                      {u"lgFrench"_qs, 4, QString(), {}, {}, u"fra"_qs},
                                      {u"lgFrench"_qs, 5, u"Ouvrir"_qs, {}, false, u"fra"_qs},
                                      {u"lgFrench"_qs, 12, u"Page 12"_qs, {}, false, u"fra"_qs},
                                      {u"lgGerman"_qs, 2, u"Fälligkeit"_qs, {}, true, u"deu"_qs}});
        connection.open(db.databasePath());
    }

    // Reads the French Print rows the filter lets through, in IDNo order, the way a table view
    // shows them.
    QList<int32_t> viewRows(int32_t filter)
    {
        plat::db::TableView view(&connection);
        view.setTableName(u"fvPrint"_qs);
        view.setIndexFieldNames(u"IDNo"_qs);
        view.setFilter(stTranslationFilter(connection, ssPrint, u"lgFrench"_qs, filter));
        view.open();
        QList<int32_t> ids;
        for (int row = 0; row < view.recordCount(); ++row)
            ids << view.valueAt(row, view.fieldByName(u"IDNo"_qs).index()).toInt();
        return ids;
    }

    FvDbFixture db;
    plat::db::Connection connection;
};

} // namespace

TEST_P(FindFilterTest, FiltersNarrowTheViewToOneLanguage)
{
    const std::pair<TstStringFilter, QList<int32_t>> cases[] = {
        {sfAllStrings, {1, 2, 3, 4, 5, 12}},
        {sfNotMarked, {2, 3, 4, 5, 12}}, // an empty mark counts as not marked
        {sfEmpty, {4}},
        {sfSameAsEnglish, {12}},
        {sfHasProblems, {3}}, // placeholder and ending lost, listed once; the empty one is still to do
    };
    for (const auto &[filter, expected] : cases) {
        SCOPED_TRACE(stStringFilterCaption(filter).toStdString());
        EXPECT_EQ(viewRows(filter), expected);
    }
    // Without problems the filter shows nothing (rather than everything).
    connection.exec(u"UPDATE fvPrint SET String = 'Impression de la page <page>...' WHERE IDNo = 3"_qs);
    EXPECT_TRUE(viewRows(sfHasProblems).isEmpty());
}

TEST_P(FindFilterTest, FindMatchesTextsAndNumberInTheViewsOrder)
{
    // The cases hold references to these filters, so the filters must outlive the array.
    const plat::db::Filter french = stTranslationFilter(connection, ssPrint, u"lgFrench"_qs, sfAllStrings);
    const plat::db::Filter notMarked = stTranslationFilter(connection, ssPrint, u"lgFrench"_qs, sfNotMarked);
    struct Case {
        const char *name;
        QString text;
        const plat::db::Filter &rows;
        TstStringOrder order;
        QList<int32_t> expected;
    };
    // "1" finds ID 1 by its number and ID 12 through "Page 12"; "e" also finds rows through their
    // English text only (4 via "Cancel", 5 via "Open"), and an empty translation sorts first in
    // text order.
    const Case cases[] = {
        {"accents and case of the translation", u"ECHEANCE"_qs, french, soIDNo, {2}},
        {"accented search text", u"éCHÉANCE"_qs, french, soIDNo, {2}},
        {"the English text", u"due DATE"_qs, french, soIDNo, {2}},
        {"a number finds its IDNo and texts holding it", u"1"_qs, french, soIDNo, {1, 12}},
        {"another language's texts are not searched", u"fällig"_qs, french, soIDNo, {}},
        {"no hit", u"zzz"_qs, french, soIDNo, {}},
        {"empty text", QString(), french, soIDNo, {}},
        {"a quote is only a character", u"'"_qs, french, soIDNo, {}},
        {"hits in text order, letter case ignored", u"e"_qs, french, soString, {4, 1, 3, 5, 12, 2}},
        {"only rows the filter lets through", u"e"_qs, notMarked, soIDNo, {2, 3, 4, 5, 12}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindStrings(connection, ssPrint, c.rows, c.order, c.text), c.expected);
    }
}

TEST_P(FindFilterTest, ProgressCountsWithOneGroupedQueryPerSet)
{
    // The language name matches in any letter case; the first figure is the row count (6 French
    // Print rows), and a set with no rows gives all zeros.
    EXPECT_EQ(stLanguageProgress(connection, ssPrint, u"LGFRENCH"_qs), (TstProgressCounts{6, 1, 1}));
    EXPECT_EQ(stLanguageProgress(connection, ssIDE, u"lgFrench"_qs), (TstProgressCounts{0, 0, 0}));

    // Only statements run after the reset are counted, so the figure below covers
    // stAllLanguagesProgress alone.
    connection.resetStatementCount();
    const std::vector<TstLanguageProgress> all = stAllLanguagesProgress(connection);
    // Four statements for all three languages: the count does not grow with the number of
    // languages.
    EXPECT_EQ(connection.statementCount(), 4u);
    // The languages come back sorted by name, so index 2 is lgGerman, whose one Print row is
    // marked.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].Language, u"lgEnglish"_qs);
    EXPECT_EQ(all[0].Sets[ssScript], (TstProgressCounts{6, 0, 0}));
    EXPECT_EQ(all[1].Language, u"lgFrench"_qs);
    EXPECT_EQ(all[1].Sets[ssPrint], (TstProgressCounts{6, 1, 1}));
    EXPECT_EQ(all[1].Sets[ssIDE], (TstProgressCounts{0, 0, 0}));
    EXPECT_EQ(all[2].Sets[ssPrint], (TstProgressCounts{1, 1, 0}));
}

INSTANTIATE_TEST_SUITE_P(Engines, FindFilterTest, ::testing::ValuesIn(FvDbFixture::engines()), FvDbFixture::engineName);
