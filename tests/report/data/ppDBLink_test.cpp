// Master-detail traversal over two real tables: strings (master) and their screenshots (detail),
// linked by field links over a sorted detail query, or by a table view's own master link; detail
// skipping; the rules for masters and links.
#include "PipelineFixture.h"
#include "platform/streaming/ObjectStream.h"
#include "support/fvdb_fixture.h"

#include <gtest/gtest.h>

using plat::db::Query;
using plat::db::TableView;

namespace {

using Blocks = std::vector<std::pair<int, QStringList>>;

// Walks the master; for each master record the detail goes to its first record and is walked.
Blocks walk(TppDataPipeline &master, TppDataPipeline &detail)
{
    Blocks blocks;
    master.First();
    while (!master.GetEOF() && blocks.size() < 10) {
        QStringList shots;
        detail.First();
        while (!detail.GetEOF() && shots.size() < 10) {
            shots << detail.GetFieldAsString(QStringLiteral("BitmapFileName"));
            detail.Next();
        }
        blocks.push_back({master.GetFieldValue(QStringLiteral("IDNo")).toInt(), shots});
        master.Next();
    }
    return blocks;
}

const Blocks everyString = {{1, {}},
                            {2, {QStringLiteral("b2a.bmp"), QStringLiteral("b2b.bmp")}},
                            {3, {}},
                            {4, {QStringLiteral("b4.bmp")}},
                            {5, {}}};
const Blocks stringsWithShots = {{2, {QStringLiteral("b2a.bmp"), QStringLiteral("b2b.bmp")}},
                                 {4, {QStringLiteral("b4.bmp")}}};

class StringsAndShots : public ::testing::Test {
protected:
    StringsAndShots()
    {
        db.addLanguage(QStringLiteral("lgEnglish"), QStringLiteral("eng"),
                       {{1, QStringLiteral("a")}, {2, QStringLiteral("b")}, {3, QStringLiteral("c")},
                        {4, QStringLiteral("d")}, {5, QStringLiteral("e")}},
                       {QStringLiteral("fvPrint")});
        // A screenshot of a string that does not exist (7) lies after every master record.
        db.addScreenShots({{QStringLiteral("b4.bmp"), 4, 0, 0, 1, 1},
                           {QStringLiteral("b2b.bmp"), 2, 0, 0, 1, 1},
                           {QStringLiteral("b7.bmp"), 7, 0, 0, 1, 1},
                           {QStringLiteral("b2a.bmp"), 2, 0, 0, 1, 1}});
        connection.open(db.databasePath());
    }

    FvDbFixture db;
    plat::db::Connection connection;
};

class LinkedPipelines : public StringsAndShots {
protected:
    LinkedPipelines() : master(connection), detail(connection)
    {
        master.dataset.setSql({QStringLiteral("select idno, string from fvPrint where language = 'lgEnglish' order by idno")});
        detail.dataset.setSql(
            {QStringLiteral("select stringidno, bitmapfilename from fvScreenShot order by stringidno, bitmapfilename")});
        detail.pipeline.SetMasterDataPipeline(&master.pipeline);
        detail.pipeline.AddLink(QStringLiteral("IDNo"), QStringLiteral("StringIDNo"));
        master.pipeline.Open();
        detail.pipeline.Open();
    }
    void startReport()
    {
        const std::vector<TppDataPipeline *> all = {&master.pipeline, &detail.pipeline};
        for (TppDataPipeline *p : all)
            p->StartOfMainReport(all);
    }

    PipeOn<Query> master;
    PipeOn<Query> detail;
};

} // namespace

TEST_F(LinkedPipelines, DetailWalksOnlyTheBlockOfTheMasterRecord)
{
    detail.pipeline.SetSkipWhenNoRecords(false);
    startReport();
    EXPECT_TRUE(detail.pipeline.IsLinked());
    EXPECT_FALSE(master.pipeline.GetDetailSkip());
    EXPECT_EQ(walk(master.pipeline, detail.pipeline), everyString);

    // The range index now knows every block; a second pass walks the same blocks through it.
    const TppLinkRangeIndex *index = detail.pipeline.GetLinkRangeIndex();
    ASSERT_NE(index, nullptr);
    ASSERT_NE(index->Find(1), nullptr); // master record number 1 is IDNo 2
    EXPECT_EQ(index->Find(1)->Begin, 0);
    EXPECT_EQ(index->Find(1)->End, 1);
    EXPECT_EQ(index->Find(0)->Begin, TppLinkRangeIndex::NoDetails);
    EXPECT_EQ(walk(master.pipeline, detail.pipeline), everyString);

    // A master record without details leaves the detail without records.
    master.pipeline.First();
    EXPECT_TRUE(detail.pipeline.GetState().Contains(ppdaNoRecords));
    EXPECT_FALSE(detail.pipeline.GetFieldValue(QStringLiteral("BitmapFileName")).isValid());

    // Looking past the end of a block leaves the detail on the block's last record, not on the
    // next master's first detail.
    master.pipeline.Next();
    detail.pipeline.Next();
    ASSERT_EQ(detail.pipeline.GetFieldAsString(QStringLiteral("BitmapFileName")), QStringLiteral("b2b.bmp"));
    EXPECT_TRUE(detail.pipeline.IsLastRecord());
    EXPECT_EQ(detail.pipeline.GetFieldAsString(QStringLiteral("BitmapFileName")), QStringLiteral("b2b.bmp"));
}

TEST_F(LinkedPipelines, MasterSkipsRecordsWithoutDetails)
{
    startReport();
    EXPECT_TRUE(master.pipeline.GetDetailSkip());
    ASSERT_EQ(master.pipeline.GetDetailPipelines().size(), 1u);
    EXPECT_EQ(walk(master.pipeline, detail.pipeline), stringsWithShots);
    EXPECT_EQ(walk(master.pipeline, detail.pipeline), stringsWithShots);
}

TEST_F(LinkedPipelines, DescendingDetailOrderAndLastOfBlock)
{
    detail.dataset.close();
    detail.dataset.setSql({QStringLiteral(
        "select stringidno, bitmapfilename from fvScreenShot order by stringidno desc, bitmapfilename")});
    detail.pipeline.GetLinkForIndex(0)->SetDetailSortOrder(soDescending);
    detail.pipeline.Open();
    startReport();
    EXPECT_EQ(walk(master.pipeline, detail.pipeline), stringsWithShots);

    // Last goes to the end of the block, not of the dataset. The master's move positions the
    // detail on its block (the first master record with details is IDNo 2).
    master.pipeline.First();
    EXPECT_EQ(master.pipeline.GetFieldValue(QStringLiteral("IDNo")).toInt(), 2);
    EXPECT_EQ(detail.pipeline.GetFieldAsString(QStringLiteral("BitmapFileName")), QStringLiteral("b2a.bmp"));
    EXPECT_FALSE(detail.pipeline.IsLastRecord());
    EXPECT_EQ(detail.pipeline.GetFieldAsString(QStringLiteral("BitmapFileName")), QStringLiteral("b2a.bmp"));
    detail.pipeline.Last();
    EXPECT_EQ(detail.pipeline.GetFieldAsString(QStringLiteral("BitmapFileName")), QStringLiteral("b2b.bmp"));
    EXPECT_TRUE(detail.pipeline.GetState().Contains(ppdaLastRecord));
}

TEST_F(StringsAndShots, TableViewMasterLinkMakesTheDetailPipeline)
{
    PipeOn<TableView> master(connection);
    master.dataset.setTableName(QStringLiteral("fvPrint"));
    master.dataset.setFilter(plat::db::Filter::equals(QStringLiteral("Language"), QStringLiteral("lgEnglish")));
    master.dataset.setIndexFieldNames(QStringLiteral("IDNo"));
    PipeOn<TableView> detail(connection);
    detail.dataset.setTableName(QStringLiteral("fvScreenShot"));
    detail.dataset.setIndexFieldNames(QStringLiteral("BitmapFileName"));
    detail.dataset.setMasterLink(&master.source, QStringLiteral("IDNo"), QStringLiteral("StringIDNo"));
    master.pipeline.Open();
    detail.pipeline.Open();

    // The detail is found by its dataset's master source; it has no field links.
    const std::vector<TppDataPipeline *> all = {&master.pipeline, &detail.pipeline};
    master.pipeline.StartOfMainReport(all);
    detail.pipeline.StartOfMainReport(all);
    EXPECT_EQ(detail.pipeline.GetMasterDataPipeline(), &master.pipeline);
    EXPECT_FALSE(detail.pipeline.IsLinked());
    EXPECT_EQ(walk(master.pipeline, detail.pipeline), stringsWithShots);

    detail.pipeline.SetSkipWhenNoRecords(false);
    master.pipeline.StartOfMainReport(all);
    EXPECT_EQ(walk(master.pipeline, detail.pipeline), everyString);
}

TEST_F(StringsAndShots, APipelineWithoutSourceMakesNoDetails)
{
    PipeOn<Query> other(connection);
    other.dataset.setSql({QStringLiteral("select idno from fvPrint")});
    TppDBPipeline unbound;
    const std::vector<TppDataPipeline *> all = {&unbound, &other.pipeline};
    unbound.StartOfMainReport(all);
    EXPECT_TRUE(unbound.GetDetailPipelines().empty());
    EXPECT_EQ(other.pipeline.GetMasterDataPipeline(), nullptr);
}

// A stored master that loops back, or a stored master name that names no pipeline, is an
// error of the reader naming the pipeline, the property and the value; none is dropped quietly.
TEST(ppMasterDataPipeline, StoredMastersThatLoopOrNameNothingAreErrors)
{
    ppRegisterDataClasses();
    plat::Component form;
    struct Case { const char *text; const char *message; } cases[] = {
        {"object ppSelf: TppDBPipeline\n  MasterDataPipeline = ppSelf\nend\n",
         "Line 2: property \"MasterDataPipeline\" cannot refer to ppSelf: ppSelf: MasterDataPipeline ppSelf would "
         "make the pipeline its own master"},
        {"object ppSelf: TppDBPipeline\n  MasterDataPipelineName = 'ppSelf'\nend\n",
         "Line 1: ppSelf: MasterDataPipeline ppSelf would make the pipeline its own master"},
        {"object ppLost: TppDBPipeline\n  MasterDataPipelineName = 'ppNowhere'\nend\n",
         "Line 1: ppLost: MasterDataPipelineName \"ppNowhere\" names no data pipeline"},
    };
    for (const Case &c : cases) {
        try {
            plat::ReadObjectText(QByteArray(c.text), &form);
            ADD_FAILURE() << c.text << ": read";
        } catch (const plat::StreamError &e) {
            EXPECT_EQ(e.Message().toStdString(), c.message);
        }
    }
}

// Pipelines stored with one user name are told apart as they are read: the first keeps it,
// the others take the first free number after it, in the order they are read, and a name held
// by a pipeline outside the definition is not handed out again.
TEST(ppDataPipeline, PipelinesReadWithOneUserNameAreNumbered)
{
    ppRegisterDataClasses();
    plat::Component form;
    TppDBPipeline outside(&form);
    outside.SetName(QStringLiteral("ppOutside"));
    outside.SetUserName(QStringLiteral("Orders2"));
    QByteArray text = "object ppRoot: TppDBPipeline\n";
    for (int i = 1; i <= 4; ++i)
        text += "  object ppOrders" + QByteArray::number(i) + ": TppDBPipeline\n    UserName = 'Orders'\n  end\n";
    text += "end\n";
    const std::unique_ptr<TppDBPipeline> root = plat::ReadObjectTextAs<TppDBPipeline>(text, &form);
    QStringList names;
    for (int i = 0; i < root->GetChildCount(); ++i)
        names << root->GetChildForIndex(i)->GetUserName();
    EXPECT_EQ(names, (QStringList{"Orders", "Orders1", "Orders3", "Orders4"}));
}

TEST(ppMasterDataPipeline, LinksNeedAMasterAndMastersCannotLoop)
{
    TppDBPipeline a;
    TppDBPipeline b;
    try {
        b.AddLink(QStringLiteral("IDNo"), QStringLiteral("StringIDNo"));
        FAIL() << "a link without master was made";
    } catch (const EDataError &e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("TppCustomDataPipeline.AddLink: Unable to create link, MasterDataPipeline is nil"));
    }

    a.SetMasterDataPipeline(&a);
    EXPECT_EQ(a.GetMasterDataPipeline(), nullptr);
    b.SetMasterDataPipeline(&a);
    a.SetMasterDataPipeline(&b); // b already has a in its master chain
    EXPECT_EQ(a.GetMasterDataPipeline(), nullptr);
    EXPECT_EQ(b.GetMasterDataPipeline(), &a);

    // A master that goes makes its detail drop the links.
    auto master = std::make_unique<TppDBPipeline>();
    TppDBPipeline detail;
    detail.SetMasterDataPipeline(master.get());
    detail.AddLink(QStringLiteral("IDNo"), QStringLiteral("StringIDNo"));
    EXPECT_TRUE(detail.IsLinked());
    master.reset();
    EXPECT_EQ(detail.GetMasterDataPipeline(), nullptr);
    EXPECT_EQ(detail.GetLinkCount(), 0);
}
