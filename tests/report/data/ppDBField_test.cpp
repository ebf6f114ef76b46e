// Field descriptions and the pipeline list: lookups without letter case, renaming, keeping stored
// descriptions until the data yields names, the creation flag on errors, what the list offers
// and resolves, and the stored form of pipelines and fields.
#include "PipelineFixture.h"
#include "report/data/ppDBList.h"
#include "support/fvdb_fixture.h"

#include "platform/streaming/ClassRegistry.h"
#include "platform/streaming/ObjectStream.h"

#include <gtest/gtest.h>

using plat::db::Query;

namespace {

// A pipeline that cannot hold Boolean fields.
class TppNoBooleanPipeline : public TppDBPipeline {
public:
    using TppDBPipeline::TppDBPipeline;
    // Calls BeforeDestruction while this override of IsValidDataType is still in effect; from the
    // base destructor, virtual calls would reach only the base versions.
    ~TppNoBooleanPipeline() override { BeforeDestruction(); }
    // Every type but dtBoolean is accepted, so a Boolean column makes field creation fail with
    // EDataError.
    bool IsValidDataType(TppDataType type) const override { return type != dtBoolean; }
};

// Fixture: a test database with one English fvPrint row (idno 1, string "a") and a connection
// opened on it.
class StringRows : public ::testing::Test {
protected:
    StringRows()
    {
        // Makes the data classes known to the class registry, which the tests below that read
        // stored pipelines back rely on.
        ppRegisterDataClasses();
        db.addLanguage(QStringLiteral("lgEnglish"), QStringLiteral("eng"), {{1, QStringLiteral("a")}},
                       {QStringLiteral("fvPrint")});
        // Opened after the rows are added, on the fixture's database file.
        connection.open(db.databasePath());
    }
    FvDbFixture db;
    plat::db::Connection connection;
};

} // namespace

TEST(ppField, ManySpellingsAskedInTurnEachFindTheirField)
{
    // More names than the lookup keeps at hand, asked round after round in two spellings each, then
    // once more after the fields changed: every answer is the field of that name.
    TppDBPipeline p;
    std::vector<TppField *> fields;
    // Twelve fields; each is found under its own spelling and in upper case, round after round.
    for (int i = 0; i < 12; ++i)
        fields.push_back(p.DefineField(QStringLiteral("field%1").arg(i), dtString, 10));
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 12; ++i) {
            EXPECT_EQ(p.GetFieldForName(QStringLiteral("field%1").arg(i)), fields[size_t(i)]) << i;
            EXPECT_EQ(p.GetFieldForName(QStringLiteral("FIELD%1").arg(i)), fields[size_t(i)]) << i;
        }
    const QString old = QStringLiteral("field3");
    EXPECT_EQ(p.GetFieldForName(old), fields[3]);
    fields[3]->SetFieldName(QStringLiteral("renamed"));
    // After the rename, the old name finds nothing, so no lookup may still answer with the renamed
    // field under its former name.
    EXPECT_EQ(p.GetFieldForName(old), nullptr);
    EXPECT_EQ(p.GetFieldForName(QStringLiteral("Renamed")), fields[3]);
    EXPECT_EQ(p.GetFieldForName(QStringLiteral("field4")), fields[4]);
}

TEST(ppField, LookupsIgnoreLetterCaseAndFollowRenames)
{
    TppDBPipeline p;
    // Component names are numbered in order of definition (ppField1, ppField2), the display width
    // is the size passed in, and an integer field is right-justified.
    TppField *text = p.DefineField(QStringLiteral("string"), dtString, 150);
    TppField *id = p.DefineField(QStringLiteral("idno"), dtInteger, 0);
    EXPECT_EQ(text->Name(), QStringLiteral("ppField1"));
    EXPECT_EQ(id->Name(), QStringLiteral("ppField2"));
    EXPECT_EQ(id->GetAlignment(), taRightJustified);
    EXPECT_EQ(text->GetDisplayWidth(), 150);

    EXPECT_EQ(p.GetFieldForName(QStringLiteral("STRING")), text);
    EXPECT_EQ(p.GetFieldForAlias(QStringLiteral("IdNo")), id);
    // The index is zero-based: idno was defined second, so it is 1.
    EXPECT_EQ(p.IndexOfFieldName(QStringLiteral("IDNO")), 1);

    // The alias equal to the old name follows the rename; the old name is gone.
    text->SetFieldName(QStringLiteral("Text"));
    EXPECT_EQ(text->GetFieldAlias(), QStringLiteral("Text"));
    EXPECT_EQ(p.GetFieldForName(QStringLiteral("text")), text);
    EXPECT_EQ(p.GetFieldForName(QStringLiteral("string")), nullptr);
    EXPECT_EQ(p.GetFieldForAlias(QStringLiteral("TEXT")), text);

    // An alias of its own stays when the name changes again.
    text->SetFieldAlias(QStringLiteral("Caption"));
    text->SetFieldName(QStringLiteral("Body"));
    EXPECT_EQ(text->GetFieldAlias(), QStringLiteral("Caption"));
    EXPECT_EQ(p.FieldNameForFieldAlias(QStringLiteral("caption")), QStringLiteral("Body"));
    // An alias that matches no field gives an empty QString rather than an error.
    EXPECT_EQ(p.FieldNameForFieldAlias(QStringLiteral("nothing")), QString());
    // Found through the field name even though the alias is now Caption.
    EXPECT_EQ(p.GetFieldObjectForAlias(QStringLiteral("body")), text);
    // Inactive with default fields on, the alias of a name is the name itself.
    EXPECT_EQ(p.FieldAliasForFieldName(QStringLiteral("Body")), QStringLiteral("Body"));
    // With default fields off, the stored alias (Caption) is returned instead of the name.
    p.SetAutoCreateFields(false);
    EXPECT_EQ(p.FieldAliasForFieldName(QStringLiteral("Body")), QStringLiteral("Caption"));

    TppFieldList visible;
    // A hidden field is left out of the visible aliases, so only text remains; each entry pairs
    // the alias (Name) with its field.
    id->SetVisible(false);
    EXPECT_TRUE(p.GetVisibleFieldAliases(visible));
    ASSERT_EQ(visible.size(), 1u);
    EXPECT_EQ(visible[0].Name, QStringLiteral("Caption"));
    EXPECT_EQ(visible[0].Field, text);

    // The caller takes ownership of the removed field; it is detached from the pipeline and the
    // count drops from 2 to 1.
    std::unique_ptr<TppField> removed = p.RemoveField(id);
    EXPECT_EQ(p.GetFieldCount(), 1);
    EXPECT_EQ(p.GetFieldForName(QStringLiteral("idno")), nullptr);
    EXPECT_EQ(removed->GetDataPipeline(), nullptr);
}

TEST(ppField, AChildPipelineOwnsTheFieldsItCreates)
{
    plat::Component form;
    TppDBPipeline plain(&form);
    TppChildDBPipeline child(&form);
    // A plain pipeline gives its fields to its own owner, while a child pipeline owns them itself.
    EXPECT_EQ(plain.DefineField(QStringLiteral("a"), dtString, 5)->Owner(), &form);
    EXPECT_EQ(child.DefineField(QStringLiteral("a"), dtString, 5)->Owner(), &child);
}

TEST(ppField, WithoutPipelineGivesEmptyValuesAndFlagsExcludeEachOther)
{
    // A field in no pipeline yields empty, zero or null for every accessor.
    TppField field;
    field.SetFieldName(QStringLiteral("string"));
    EXPECT_EQ(field.AsString(), QString());
    EXPECT_EQ(field.AsDouble(), 0.0);
    EXPECT_TRUE(field.AsGuid().isNull());
    EXPECT_EQ(field.AsPicture(), nullptr);
    EXPECT_TRUE(field.IsNull());
    EXPECT_FALSE(field.Value().isValid());

    // Mandatory and ShowAllValues exclude each other: setting one clears the other, in either
    // direction.
    field.SetMandatory(true);
    field.SetShowAllValues(true);
    EXPECT_FALSE(field.GetMandatory());
    field.SetMandatory(true);
    EXPECT_FALSE(field.GetShowAllValues());
}

TEST_F(StringRows, StoredFieldsStayUntilTheDataYieldsNames)
{
    PipeOn<Query> q(connection);
    q.dataset.setSql({QStringLiteral("select idno, string, screenshot from fvPrint")});
    q.pipeline.DefineField(QStringLiteral("idno"), dtInteger, 0);
    q.pipeline.DefineField(QStringLiteral("string"), dtString, 150);
    // Marks the stored descriptions to be replaced once the data yields field names.
    q.pipeline.SetFieldsOutOfSync(true);

    // The query never ran, so it has no field names: the stored descriptions are kept.
    EXPECT_EQ(q.pipeline.GetFieldCount(), 2);
    EXPECT_TRUE(q.pipeline.GetFieldsOutOfSync());
    EXPECT_EQ(q.pipeline.GetFieldDataType(QStringLiteral("IDNO")), dtInteger);

    // Opening runs the query: its three columns replace the two stored fields, clear the flag, and
    // the screenshot column becomes dtBoolean.
    q.pipeline.Open();
    EXPECT_EQ(q.pipeline.GetFieldCount(), 3);
    EXPECT_FALSE(q.pipeline.GetFieldsOutOfSync());
    EXPECT_EQ(q.pipeline.GetFieldDataType(QStringLiteral("screenshot")), dtBoolean);
}

TEST_F(StringRows, ARejectedTypeEndsFieldCreation)
{
    // Registered under its own class name with TppDBPipeline as parent; the expected message below
    // carries that name.
    plat::ClassBuilder<TppNoBooleanPipeline>(QStringLiteral("TppNoBooleanPipeline"), QStringLiteral("TppDBPipeline"))
        .Register();
    PipeOn<Query> q(connection);
    q.dataset.setSql({QStringLiteral("select idno, screenshot from fvPrint")});
    TppNoBooleanPipeline p;
    p.SetDataSource(&q.source);
    // With default fields off, Open makes no fields. Turning them on afterwards makes the first
    // field query create them and meet the Boolean column.
    p.SetAutoCreateFields(false);
    p.Open();
    p.SetAutoCreateFields(true);
    // Two attempts show that the failure repeats on every query and is not remembered as done.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            p.GetFieldCount();
            FAIL() << "a Boolean field was accepted";
        } catch (const EDataError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("DataType not supported by TppNoBooleanPipeline"));
        }
        // Creation is not left running: the next query tries again and fails the same way.
        EXPECT_FALSE(p.GetCreatingDefaultFields());
    }
    // DefineField applies the same type check when a field is defined directly.
    EXPECT_THROW(p.DefineField(QStringLiteral("flag"), dtBoolean, 0), EDataError);
}

TEST(ppDataPipelineList, OffersVisiblePipelinesAndResolvesEveryOne)
{
    // The form owns shown and hidden; report, a child of the form, owns detail and the list.
    plat::Component form;
    plat::Component report(&form);
    TppDBPipeline shown(&form);
    shown.SetName(QStringLiteral("ppShown"));
    shown.SetUserName(QStringLiteral("Shown"));
    auto hidden = std::make_unique<TppDBPipeline>(&form);
    hidden->SetName(QStringLiteral("ppHidden"));
    hidden->SetUserName(QStringLiteral("Hidden"));
    hidden->SetVisible(false);
    TppDBPipeline detail(&report);
    detail.SetName(QStringLiteral("ppDetail"));
    detail.SetVisible(false);
    // The master is named by its component name in a different letter case; resolution ignores
    // case.
    detail.SetMasterDataPipelineName(QStringLiteral("PPHIDDEN"));

    TppDataPipelineList list(&report);
    // Only visible pipelines are offered: hidden and detail are not visible, so the count is 1.
    // Lookup by user name ignores letter case.
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetPipeline(0), &shown);
    EXPECT_EQ(list.GetPipelineForName(QStringLiteral("shown")), &shown);
    EXPECT_EQ(list.GetPipelineForName(QStringLiteral("Hidden")), nullptr);
    // Stored names resolve against every pipeline, visible or not.
    EXPECT_EQ(list.GetPipelineForComponentName(QStringLiteral("pphidden")), hidden.get());
    // Turns each stored master name into the pipeline it names.
    list.ResolveMasterDataPipelineNames();
    EXPECT_EQ(detail.GetMasterDataPipeline(), hidden.get());

    // Destroying hidden removes it from the list's lookups and clears it as detail's master.
    hidden.reset();
    EXPECT_EQ(list.GetPipelineForComponentName(QStringLiteral("ppHidden")), nullptr);
    EXPECT_EQ(detail.GetMasterDataPipeline(), nullptr);
}

TEST_F(StringRows, PipelinesAndFieldsAreStoredAndReadBack)
{
    plat::Component form;
    auto master = std::make_unique<TppDBPipeline>(&form);
    master->SetName(QStringLiteral("ppMaster"));
    TppDBPipeline p(&form);
    p.SetName(QStringLiteral("ppBDEPipeline1"));
    p.SetUserName(QStringLiteral("BDEPipeline1"));
    p.SetRangeEnd(reCount);
    p.SetRangeEndCount(3);
    p.SetSkipWhenNoRecords(false);
    p.SetOpenDataSource(false);
    p.SetMasterDataPipeline(master.get());
    TppField *idno = p.DefineField(QStringLiteral("idno"), dtInteger, 0);
    idno->SetPosition(1);
    idno->SetFieldAlias(QStringLiteral("ID"));

    // Only values that differ from their defaults are written; MoveBy stays at 1 and reads back as
    // 1.
    const QByteArray text = plat::WriteObjectText(p);
    for (const char *stored : {"RangeEnd = reCount", "RangeEndCount = 3", "SkipWhenNoRecords = False",
                               "OpenDataSource = False", "MasterDataPipeline = ppMaster", "UserName = 'BDEPipeline1'",
                               "DataType = dtInteger", "Alignment = taRightJustified", "FieldAlias = 'ID'"})
        EXPECT_TRUE(text.contains(stored)) << stored << '\n' << text.toStdString();
    EXPECT_FALSE(text.contains("MoveBy")) << "a default is not stored";

    // Read under another owner that has its own ppMaster, so the stored master reference resolves
    // to otherMaster. The copy gets a different component name (ppCopy).
    plat::Component other;
    TppDBPipeline otherMaster(&other);
    otherMaster.SetName(QStringLiteral("ppMaster"));
    QByteArray renamed = text;
    renamed.replace("ppBDEPipeline1", "ppCopy");
    std::unique_ptr<TppDBPipeline> read = plat::ReadObjectTextAs<TppDBPipeline>(renamed, &other);
    EXPECT_EQ(read->GetRangeEnd(), reCount);
    EXPECT_EQ(read->GetRangeEndCount(), 3);
    EXPECT_EQ(read->GetMoveBy(), 1);
    EXPECT_FALSE(read->GetSkipWhenNoRecords());
    EXPECT_FALSE(read->GetOpenDataSource());
    EXPECT_EQ(read->GetUserName(), QStringLiteral("BDEPipeline1"));
    EXPECT_EQ(read->GetMasterDataPipeline(), &otherMaster);
    // Alias lookup ignores case; the read field points back to the pipeline it was read into.
    TppField *field = read->GetFieldForAlias(QStringLiteral("id"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetFieldName(), QStringLiteral("idno"));
    EXPECT_EQ(field->GetDataType(), dtInteger);
    EXPECT_EQ(field->GetPosition(), 1);
    EXPECT_EQ(field->GetDataPipeline(), read.get());

    // Older definitions name the master by its component name.
    std::unique_ptr<TppDBPipeline> old = plat::ReadObjectTextAs<TppDBPipeline>(
        "object ppOld: TppDBPipeline\n  MasterDataPipelineName = 'ppMaster'\nend\n", &other);
    EXPECT_EQ(old->GetMasterDataPipeline(), &otherMaster);
}
