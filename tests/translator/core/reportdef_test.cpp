/*
 * Checks the String Sets report built from the definition file in the build's bin folder: its
 * bands, the check box bound to the screenshot flag, and the pipeline's three fields. It then
 * checks how choosing the set, order and language rewrites the query, its parameter, the captions
 * and the rows. The fixture sets the screen to 96 pixels per inch for each test and resets it in
 * TearDown. It seeds fvScript with three lgCustom rows and one lgEnglish row, and fvPrint with one
 * lgCustom row. The helpers read the rows by walking the pipeline and reading the check box at
 * each record, and read the captions by finding four labels by name.
 */
#include "translator/stReportDef.h"

#include "components/myChkBox.h"
#include "support/fvdb_fixture.h"

#include "platform/db/dbConnection.h"
#include "platform/graphics/Screen.h"
#include "report/data/ppDBPipe.h"
#include "report/engine/ppReport.h"
#include "report/model/ppBands.h"
#include "report/model/ppCtrlsText.h"

#include <QCoreApplication>
#include <QFile>

namespace {

QString bundledDefinition()
{
    return TstStringSetsReport::DefinitionFile(QStringLiteral(FV_BINARY_DIR "/bin"));
}

class StringSetsReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::SetScreenPixelsPerInch(96);
        // The screenshot flags are true, unset and false; the rows below show an unset flag the
        // same as false, as "-".
        db.addStrings(QStringLiteral("fvScript"), {{QStringLiteral("lgCustom"), 30, QStringLiteral("beta"), true},
                                                   {QStringLiteral("lgCustom"), 10, QStringLiteral("Gamma"), {}},
                                                   {QStringLiteral("lgCustom"), 20, QStringLiteral("alpha"), false},
                                                   {QStringLiteral("lgEnglish"), 5, QStringLiteral("other language"), true}});
        db.addStrings(QStringLiteral("fvPrint"), {{QStringLiteral("lgCustom"), 1, QStringLiteral("print set"), false}});
        connection.open(db.databasePath());
    }
    void TearDown() override { plat::SetScreenPixelsPerInch(0); }

    // Each row of the pipeline as "idno string checked".
    static QStringList rows(TstStringSetsReport &report)
    {
        TppDBPipeline &pipeline = report.Pipeline();
        // The check box follows the pipeline's current record, so reading it after each step gives
        // that row's flag. Without the box, every row reads "-".
        auto *box = dynamic_cast<TmyDBCheckBox *>(report.Report().Owner()->FindComponent(QStringLiteral("myDBCheckBox1")));
        QStringList result;
        pipeline.Open();
        for (pipeline.First(); !pipeline.GetEOF(); pipeline.Next())
            result << QStringLiteral("%1 %2 %3").arg(pipeline.GetFieldAsString(QStringLiteral("idno")),
                                                     pipeline.GetFieldAsString(QStringLiteral("string")),
                                                     box && box->GetChecked() ? QStringLiteral("checked") : QStringLiteral("-"));
        pipeline.Close();
        return result;
    }

    QString captions(TstStringSetsReport &report) const
    {
        QStringList texts;
        // The captions come out as the set's name twice, then the order's caption twice, joined
        // with '|'.
        for (const char *name : {"ppLabel1", "ppLabel4", "ppLabel2", "ppLabel5"})
            texts << dynamic_cast<TppLabel *>(report.Report().Owner()->FindComponent(QString::fromLatin1(name)))->GetCaption();
        return texts.join(QLatin1Char('|'));
    }

    FvDbFixture db;
    plat::db::Connection connection;
};

// The definition beside the program, with the check box that shows the screenshot flag.
TEST_F(StringSetsReportTest, TheDefinitionIsReadFromBesideTheProgram)
{
    ASSERT_TRUE(QFile::exists(bundledDefinition()));
    TstStringSetsReport report(connection, bundledDefinition());
    EXPECT_EQ(report.Report().GetBandCount(), 3);
    auto *box = dynamic_cast<TmyDBCheckBox *>(report.Report().Owner()->FindComponent(QStringLiteral("myDBCheckBox1")));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetBand(), report.Report().GetBand(btDetail));
    EXPECT_EQ(box->GetUserName(), QStringLiteral("DBCheckBox1"));
    // These are the box's mm position and size, read while the screen is set to 96 pixels per
    // inch.
    EXPECT_EQ((std::array{box->GetmmLeft(), box->GetmmTop(), box->GetmmWidth(), box->GetmmHeight()}),
              (std::array{23548, 0, 5556, 4233}));
    EXPECT_EQ(box->GetStyle(), csCheckMark);
    EXPECT_EQ(box->GetBooleanTrue(), QStringLiteral("True"));
    EXPECT_EQ(box->GetBooleanFalse(), QStringLiteral("False"));
    EXPECT_TRUE(box->GetTransparent());
    EXPECT_EQ(box->GetDataField(), QStringLiteral("screenshot"));
    EXPECT_EQ(box->GetDataPipeline(), &report.Pipeline());
    // Drawn between the identifier and the string.
    const TppBand *detail = report.Report().GetBand(btDetail);
    // Children 1 and 3 are the two data texts, with the box as child 2 between them.
    EXPECT_EQ(detail->GetChildForIndex(1)->Name(), QStringLiteral("ppReport1DBText1"));
    EXPECT_EQ(detail->GetChildForIndex(2), box);
    EXPECT_EQ(detail->GetChildForIndex(3)->Name(), QStringLiteral("ppReport1DBText2"));

    TppDBPipeline &pipeline = report.Pipeline();
    EXPECT_EQ(pipeline.GetUserName(), QStringLiteral("BDEPipeline1"));
    ASSERT_EQ(pipeline.GetFieldCount(), 3);
    // Each field's expected name and alias, type, length, display width and alignment, in the
    // pipeline's field order.
    const struct {
        const char *name;
        TppDataType type;
        int32_t length, width;
        TppTextAlignment alignment;
    } fields[] = {{"string", dtString, 150, 150, taLeftJustified},
                  {"idno", dtInteger, 0, 10, taRightJustified},
                  {"screenshot", dtBoolean, 0, 5, taLeftJustified}};
    for (int i = 0; i < 3; ++i) {
        TppField *field = pipeline.GetFieldForIndex(i);
        EXPECT_EQ(field->GetFieldName(), QString::fromLatin1(fields[i].name));
        EXPECT_EQ(field->GetFieldAlias(), QString::fromLatin1(fields[i].name));
        EXPECT_EQ(field->GetDataType(), fields[i].type);
        EXPECT_EQ((std::array{field->GetFieldLength(), field->GetDisplayWidth()}), (std::array{fields[i].length, fields[i].width}));
        EXPECT_EQ(field->GetAlignment(), fields[i].alignment);
    }
}

// The set and order chosen rewrite the query and the captions: the custom language's rows of that
// set, by identifier or by string without regard to letter case, with their screenshot flags.
TEST_F(StringSetsReportTest, SetAndOrderChooseRowsAndCaptions)
{
    TstStringSetsReport report(connection, bundledDefinition());
    // Before any choice, the report shows fvPrint in string order, with lgCustom's single fvPrint
    // row.
    EXPECT_EQ(captions(report), QStringLiteral("fvPrint|fvPrint|Ordered by String|Ordered by String"));
    EXPECT_EQ(rows(report), QStringList{QStringLiteral("1 print set -")});

    report.SetStringSet(ssScript);
    report.SetOrder(soIDNo);
    // The language goes in as the query's only parameter, not into the SQL text.
    EXPECT_EQ(report.Query().sql(), (QStringList{QStringLiteral("select string, idno, screenshot"), QStringLiteral("from fvScript"),
                                                 QStringLiteral("where language = ?"), QStringLiteral("order by idno")}));
    EXPECT_EQ(report.Query().parameters(), QVariantList{QStringLiteral("lgCustom")});
    EXPECT_EQ(captions(report), QStringLiteral("fvScript|fvScript|Ordered by ID No.|Ordered by ID No."));
    // By identifier the rows run 10, 20, 30, and only row 30's flag is true.
    EXPECT_EQ(rows(report), (QStringList{QStringLiteral("10 Gamma -"), QStringLiteral("20 alpha -"), QStringLiteral("30 beta checked")}));

    report.SetOrder(soString);
    EXPECT_EQ(captions(report), QStringLiteral("fvScript|fvScript|Ordered by String|Ordered by String"));
    // By string without regard to case the order is alpha, beta, Gamma. A plain code-point order
    // would put Gamma first, since G comes before a.
    EXPECT_EQ(rows(report), (QStringList{QStringLiteral("20 alpha -"), QStringLiteral("30 beta checked"), QStringLiteral("10 Gamma -")}));

    report.SetLanguage(QStringLiteral("lgEnglish"));
    // Switching the language keeps the chosen set and order; now lgEnglish's row 5 is the only
    // row.
    EXPECT_EQ(rows(report), QStringList{QStringLiteral("5 other language checked")});
}

TEST_F(StringSetsReportTest, AMissingDefinitionIsAnError)
{
    // No definition was placed at this path in the fixture's program folder, so construction
    // throws.
    EXPECT_THROW(TstStringSetsReport(connection, db.programDir() + QStringLiteral("stReport.fvr")), EFolvaneError);
}

} // namespace
