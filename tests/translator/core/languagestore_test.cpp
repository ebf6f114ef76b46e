// Language catalogue, adding and deleting languages on a temporary string database.
#include "support/fvdb_fixture.h"

#include "translator/stLanguageStore.h"

#include "platform/db/fvLangSchema.h"

#include <gtest/gtest.h>

using plat::db::Connection;

namespace {

// English strings share the identifiers 1, 2 and 7 with the French ones below, so a self-join on
// IDNo pairs them; with the single Script row, English has 3 + 3 + 3 + 1 = 10 rows, the count that
// adding and deleting a language are expected to report.
const std::vector<std::pair<int32_t, QString>> kEnglish = {{1, u"Close"_qs}, {2, u"Print"_qs}, {7, u"Page <page>"_qs}};

// English in every set (the Script set with one string only, so sets differ in size), French.
class LanguageStoreTest : public ::testing::TestWithParam<FvDbFixture::Engine> {
protected:
    void SetUp() override
    {
        FV_REQUIRE_ENGINE(GetParam());
        db.addLanguage(u"lgEnglish"_qs, u"eng"_qs, kEnglish, {u"fvPrint"_qs, u"fvIDE"_qs, u"fvQuery"_qs});
        db.addLanguage(u"lgEnglish"_qs, u"eng"_qs, {{4, u"Run"_qs}}, {u"fvScript"_qs});
        db.addLanguage(u"lgFrench"_qs, u"fra"_qs, {{1, u"Fermer"_qs}, {2, u"Imprimer"_qs}, {7, u"Page <page>"_qs}});
        // The store under test works through this second connection, while the fixture's
        // connection inspects and alters the tables, so inTransaction checks look only at what the
        // store left open.
        connection.open(db.databasePath());
    }

    // Number of rows of one language in one table; the language is bound as a parameter, the table
    // name is pasted in as given.
    int64_t count(const QString &table, const QString &language)
    {
        return db.connection()
            .select(QStringLiteral("SELECT count(*) FROM %1 WHERE \"Language\" = ?").arg(table), {language})
            .rows.at(0).at(0).toLongLong();
    }

    // Sum over every string-set table, used to show that a refused or failed change leaves the row
    // count unchanged and that a delete removes exactly the language's rows.
    int64_t totalRows()
    {
        int64_t total = 0;
        for (const char *table : plat::db::fvlang::stringSetTables)
            total += db.connection().select(QStringLiteral("SELECT count(*) FROM %1").arg(table)).rows.at(0).at(0).toLongLong();
        return total;
    }

    // Makes `table` refuse the rows `when` selects (all when empty) on `event` with `message`,
    // in each engine's trigger language.
    void refuse(const QString &table, const QString &event, const QString &when, const QString &message)
    {
        // SQLite takes the condition and the abort inline in the trigger; PostgreSQL needs a
        // separate plpgsql function, and a row-level trigger so that NEW can appear in the
        // parenthesised WHEN.
        if (GetParam() == FvDbFixture::Engine::SQLite) {
            db.connection().exec(QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON \"%2\" %3 BEGIN SELECT RAISE(ABORT, '%4'); END")
                                     .arg(event, table, when.isEmpty() ? QString() : QStringLiteral("WHEN ") + when, message));
            return;
        }
        db.connection().exec(QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS "
                                            "$$BEGIN RAISE EXCEPTION '%1'; END$$").arg(message));
        db.connection().exec(QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON \"%2\" FOR EACH ROW %3 EXECUTE FUNCTION refuse()")
                                 .arg(event, table, when.isEmpty() ? QString() : QStringLiteral("WHEN (%1)").arg(when)));
    }

    // Members are destroyed in reverse order, so connection is closed before db goes away.
    FvDbFixture db{GetParam()};
    Connection connection;
};

} // namespace

// The expected list is consistent with ordering by code point without letter case, exact case
// breaking ties: ABC before abc, LGGERMAN between lgFrench and Zulu, and Ängelska after Zulu.
TEST_P(LanguageStoreTest, CatalogueComesFromTheIdeSetInTheSameOrderOnEveryEngine)
{
    // Added in an order of their own; names that a server's collation would place elsewhere
    // (accents, punctuation, capitals) and one name stored with two extensions.
    db.addStrings(u"fvIDE"_qs, {{u"Zulu"_qs, 1, u"x"_qs, {}, false, u"zul"_qs},
                                {u"Ängelska"_qs, 1, u"x"_qs, {}, false, u"ang"_qs},
                                {u"French (France)"_qs, 1, u"x"_qs, {}, false, u"ffr"_qs},
                                {u"French_Canada"_qs, 1, u"x"_qs, {}, false, u"fca"_qs},
                                {u"abc"_qs, 2, u"x"_qs, {}, false, u"abz"_qs},
                                {u"ABC"_qs, 1, u"x"_qs, {}, false, u"aba"_qs},
                                {u"LGGERMAN"_qs, 1, u"x"_qs, {}, false, u"deu"_qs}});
    TstLanguageStore store(connection);
    // Seeded with a stale entry that the expected list lacks, so UpdateLanguageList must replace
    // the list, not append to it.
    QStringList languages{u"stale"_qs};
    QStringList extensions;
    store.UpdateLanguageList(languages, extensions);
    // The two lists are parallel: extensions.at(i) belongs to languages.at(i).
    ASSERT_EQ(extensions.size(), languages.size());
    QStringList pairs;
    for (qsizetype i = 0; i < languages.size(); ++i)
        pairs << languages.at(i) + u"="_qs + extensions.at(i);
    EXPECT_EQ(pairs, (QStringList{u"ABC=aba"_qs, u"abc=abz"_qs, u"French (France)=ffr"_qs, u"French_Canada=fca"_qs,
                                  u"lgEnglish=eng"_qs, u"lgFrench=fra"_qs, u"LGGERMAN=deu"_qs, u"Zulu=zul"_qs,
                                  u"Ängelska=ang"_qs}));

    EXPECT_EQ(store.GetLanguageExtForName(u"lgFrench"_qs), u"fra"_qs);
    // A name not in the catalogue gives an empty extension rather than an error.
    EXPECT_EQ(store.GetLanguageExtForName(u"lgKlingon"_qs), QString());

    // A custom name that reads like a built-in display name is still custom; built-in names
    // are recognised without regard to letter case.
    QStringList custom{u"kept"_qs};
    // The output list keeps what it held before and appends; lgEnglish and LGGERMAN are dropped as
    // built-in names, French (France) and Klingon stay.
    TstLanguageStore::CreateCustomLanguageList({u"lgEnglish"_qs, u"French (France)"_qs, u"LGGERMAN"_qs, u"Klingon"_qs}, custom);
    EXPECT_EQ(custom, (QStringList{u"kept"_qs, u"French (France)"_qs, u"Klingon"_qs}));
}

TEST_P(LanguageStoreTest, AddedLanguageCopiesEveryEnglishRowUnmarked)
{
    TstLanguageStore store(connection);
    // A quote in the name is stored as typed: names are never pasted into statements.
    const QString name = u"Gaelic (O'Neill)"_qs;
    // 10 is the count of English rows copied (see kEnglish).
    EXPECT_EQ(store.AddNewLanguage(name, u"gae"_qs), 10);

    for (const char *table : plat::db::fvlang::stringSetTables) {
        SCOPED_TRACE(table);
        const QString t = QString::fromLatin1(table);
        // Each new row is joined to the English row with the same IDNo, so its text can be
        // compared with the English text it was copied from.
        const auto rows = db.connection().select(
            QStringLiteral("SELECT n.\"IDNo\", n.\"String\", n.\"Translated\", n.\"ScreenShot\", n.\"Extension\", e.\"String\" "
                           "FROM %1 n LEFT JOIN %1 e ON e.\"IDNo\" = n.\"IDNo\" AND e.\"Language\" = 'lgEnglish' "
                           "WHERE n.\"Language\" = ?").arg(t),
            {name});
        // Per table the copy matches English exactly, e.g. one row in fvScript and three in the
        // other sets.
        EXPECT_EQ(static_cast<int64_t>(rows.rows.size()), count(t, u"lgEnglish"_qs));
        for (const auto &row : rows.rows) {
            EXPECT_EQ(row.at(1).toString(), row.at(5).toString());
            EXPECT_EQ(row.at(2).toInt(), 0);
            EXPECT_TRUE(row.at(3).isNull());
            EXPECT_EQ(row.at(4).toString(), u"gae"_qs);
        }
    }
    QStringList languages, extensions;
    store.UpdateLanguageList(languages, extensions);
    EXPECT_TRUE(languages.contains(name));
    EXPECT_EQ(store.GetLanguageExtForName(name), u"gae"_qs);
}

TEST_P(LanguageStoreTest, RefusedLanguagesChangeNothing)
{
    struct Case {
        const char *name;
        const char *extension;
        const char *message;
    };
    // Names and extensions both clash without regard to letter case; a name of only spaces counts
    // as empty.
    const Case cases[] = {
        {"lgfrench", "xyz", "Language Name: lgfrench already exists."},
        {"lgKlingon", "ENG", "Language Extension: ENG already exists."},
        {"lgFRENCH", "FRA", "Language Name: lgFRENCH already exists."}, // the name is checked first
        {"", "xyz", "Language Name: cannot be empty."},
        {"  ", "xyz", "Language Name: cannot be empty."},
        {"lgKlingon", "", "Language Extension: cannot be empty."},
    };
    TstLanguageStore store(connection);
    const int64_t before = totalRows();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            store.AddNewLanguage(QString::fromUtf8(c.name), QString::fromUtf8(c.extension));
            ADD_FAILURE() << "accepted";
        } catch (const ELanguageError &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
        }
        // A refusal must not leave the store's connection inside a transaction, or later work on
        // it would join an unfinished one.
        EXPECT_FALSE(connection.inTransaction());
    }
    EXPECT_EQ(totalRows(), before);
}

TEST_P(LanguageStoreTest, CopyFailingPartWayLeavesNoRowOfTheLanguage)
{
    // The third set refuses its second row: the sets copied before it must be rolled back too.
    refuse(u"fvQuery"_qs, u"INSERT"_qs, u"NEW.\"IDNo\" = 2"_qs, u"copy refused"_qs);
    TstLanguageStore store(connection);
    try {
        store.AddNewLanguage(u"lgKlingon"_qs, u"kli"_qs);
        ADD_FAILURE() << "accepted";
    } catch (const plat::db::DbError &e) {
        EXPECT_TRUE(e.message().contains(u"copy refused"_qs)) << e.message().toStdString();
    }
    // All sets are copied in one transaction, so the rows written to fvPrint and fvIDE before the
    // failure are gone too.
    EXPECT_FALSE(connection.inTransaction());
    for (const char *table : plat::db::fvlang::stringSetTables)
        EXPECT_EQ(count(QString::fromLatin1(table), u"lgKlingon"_qs), 0) << table;
}

TEST_P(LanguageStoreTest, DeleteRemovesTheLanguageFromEverySetOnly)
{
    // One screenshot row, which must survive the delete since screenshots are not kept per
    // language.
    db.addScreenShots({{u"Preview"_qs, 1, 0, 0, 10, 10}});
    TstLanguageStore store(connection);
    store.AddNewLanguage(u"lgKlingon"_qs, u"kli"_qs);
    const int64_t before = totalRows();

    // 10 rows go: the 3 + 3 + 3 + 1 copied from English when lgKlingon was added.
    EXPECT_EQ(store.DeleteLanguage(u"LGKLINGON"_qs), 10); // names compare without letter case
    EXPECT_EQ(totalRows(), before - 10);
    for (const char *table : plat::db::fvlang::stringSetTables) {
        const QString t = QString::fromLatin1(table);
        EXPECT_EQ(count(t, u"lgKlingon"_qs), 0) << table;
        EXPECT_EQ(count(t, u"lgFrench"_qs), 3) << table;
    }
    EXPECT_EQ(db.connection().select(u"SELECT count(*) FROM \"fvScreenShot\""_qs).rows.at(0).at(0).toInt(), 1);
    // Deleting a language that is no longer there reports 0 rows instead of failing.
    EXPECT_EQ(store.DeleteLanguage(u"lgKlingon"_qs), 0);
}

TEST_P(LanguageStoreTest, DeleteFailingPartWayDeletesNothing)
{
    // Every delete on fvScript is refused, so the delete fails partway after other sets may
    // already have been emptied of lgFrench.
    refuse(u"fvScript"_qs, u"DELETE"_qs, {}, u"delete refused"_qs);
    TstLanguageStore store(connection);
    EXPECT_THROW(store.DeleteLanguage(u"lgFrench"_qs), plat::db::DbError);
    EXPECT_FALSE(connection.inTransaction());
    // lgFrench still has its 3 rows in fvPrint, so the earlier deletes were undone along with the
    // failing one.
    EXPECT_EQ(count(u"fvPrint"_qs, u"lgFrench"_qs), 3);
}

// Each test runs once per engine that FvDbFixture::engines() lists, named by engineName.
INSTANTIATE_TEST_SUITE_P(Engines, LanguageStoreTest, ::testing::ValuesIn(FvDbFixture::engines()), FvDbFixture::engineName);
