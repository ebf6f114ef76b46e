// What a whole run gives the user: texts on pipelines of their own, the last page of a report
// whose header stays off it, the name a clickable command carries, a cached one-pass report
// served again without generating, and the page-start moment as variables count it.
#include "EngineFixture.h"

#include "report/model/ppVarCalc.h"
#include "support/recordingDevice.h"

namespace {

// 150 records of 4.5 mm under a 10 mm header fill three pages.
constexpr int kThreePagesOfRecords = 150;
constexpr int32_t kHeaderHeight = 10000;

} // namespace

TEST_F(EngineFixture, AHeaderTextOnAPipelineOfItsOwnShowsItsValueOnEveryPage)
{
    useRecords(kThreePagesOfRecords);
    // Neither the report's nor the detail band's pipeline, and closed before the run.
    QueryPipe company(db.databasePath(), QStringLiteral("select 'Acme Translations' as name"));
    ASSERT_FALSE(company.pipeline().GetActive());
    auto *header = addBand<TppHeaderBand>();
    header->SetmmHeight(kHeaderHeight);
    auto *name = addTo<TppDBText>(header, 0, 4233);
    name->SetDataPipeline(&company.pipeline());
    name->SetDataField(QStringLiteral("name"));
    numberedDetail();

    request(psAll);

    const std::vector<const TppPage *> drawn = drawnPages();
    ASSERT_EQ(drawn.size(), 3u);
    for (const TppPage *page : drawn)
        EXPECT_EQ(textsOf(*page, header), QStringList{"Acme Translations"}) << "page " << page->GetAbsolutePageNo();
}

// A header that stays off the last page: whichever pass draws that page, nothing lands above the
// page body and the records keep their order down the page.
TEST_F(EngineFixture, TheLastPageWithoutItsHeaderStartsAtTheTopOfThePageBody)
{
    struct Case {
        const char *name;
        TppPageSettingType setting;
        int32_t page;
    } const cases[] = {
        {"all pages: the second pass leaves the header off", psAll, 1},
        {"the last page asked for: the first pass draws it with the header, then takes it away", psSinglePage, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        report = std::make_unique<TestReport>(&form);
        ppSetLetterPage(*report);
        engine = nullptr;
        pages.clear();
        useRecords(kThreePagesOfRecords);
        report->SetPassSetting(psTwoPass);
        auto *header = addBand<TppHeaderBand>();
        header->SetmmHeight(kHeaderHeight);
        header->SetPrintOnLastPage(false);
        labelOn(header, QStringLiteral("String Sets"), 0, 4233);
        TppDetailBand *detail = numberedDetail();

        request(c.setting, c.page);

        int lastPagesSeen = 0;
        for (const SentPage &sent : pages) {
            if (!sent.Copy)
                continue;
            const TppPage &page = *sent.Copy;
            const auto rows = commandsOf(page, detail);
            ASSERT_FALSE(rows.empty());
            if (sent.No == 3) {
                ++lastPagesSeen;
                EXPECT_TRUE(commandsOf(page, header).empty());
                EXPECT_EQ(rows.front()->GetTop(), kBodyTop);
            } else {
                EXPECT_EQ(textsOf(page, header), QStringList{"String Sets"}) << "page " << sent.No;
                EXPECT_EQ(rows.front()->GetTop(), kBodyTop + kHeaderHeight) << "page " << sent.No;
            }
            for (size_t i = 1; i < rows.size(); ++i)
                EXPECT_EQ(rows[i]->GetTop(), rows[i - 1]->GetTop() + 4500) << "page " << sent.No << " row " << i;
        }
        EXPECT_GE(lastPagesSeen, 1);
    }
}

TEST_F(EngineFixture, AClickableCommandNamesItsComponentNotItsUserName)
{
    useRecords(3);
    auto *header = addBand<TppHeaderBand>();
    header->SetmmHeight(kHeaderHeight);
    auto *more = labelOn(header, QStringLiteral("More"), 0, 4233);
    more->SetName(QStringLiteral("lbMore"));
    more->SetUserName(QStringLiteral("Label2"));
    auto *link = labelOn(header, QStringLiteral("https://example.org/strings"), 5000, 4233);
    link->SetName(QStringLiteral("lbLink"));
    link->SetUserName(QStringLiteral("Label3"));
    auto *plain = labelOn(header, QStringLiteral("Plain"), 0, 4233);
    plain->SetName(QStringLiteral("lbPlain"));
    more->OnDrawCommandClick = [](TppPrintable *, TppCommunicator *) {};
    numberedDetail();
    // The name is read off the page as it leaves the engine (a copy of a page leaves it out).
    QStringList names;
    run().BeforeSendPage = [&](TppCustomEngine *) {
        for (const TppDrawCommand *command : commandsOf(*engine->GetPage(), header))
            names << (command->GetClickable() ? command->GetComponentName() : QStringLiteral("-"));
    };

    request(psAll);

    // A click handler or a link makes the command clickable; a plain text stays unnamed.
    EXPECT_EQ(names, (QStringList{"lbMore", "lbLink", "-"}));
}

TEST_F(EngineFixture, AOnePassReportWithCachedPagesIsServedAgainWithoutGenerating)
{
    useRecords(kThreePagesOfRecords);
    numberedDetail();
    ASSERT_EQ(report->GetPassSetting(), psOnePass);
    report->Publisher().SetCachePages(true);
    run();
    RecordingDevice first;
    first.SetPublisher(&report->Publisher());
    first.MakePageRequest();
    first.SetPublisher(nullptr);
    ASSERT_EQ(first.requestedPages(), (QList<int32_t>{1, 2, 3}));
    ASSERT_TRUE(report->Publisher().GetReportCompleted());
    pages.clear();

    RecordingDevice again;
    again.SetPublisher(&report->Publisher());
    again.MakePageRequest();
    again.SetPublisher(nullptr);

    EXPECT_TRUE(pages.empty()) << "the engine generated " << pages.size() << " pages again";
    EXPECT_EQ(again.requestedPages(), (QList<int32_t>{1, 2, 3}));
}

// A variable that counts page starts, in the header: each page starts once, in either pass.
TEST_F(EngineFixture, AVariableCountingPageStartsCountsEachPageOnce)
{
    for (const TppPassSettingType passes : {psOnePass, psTwoPass}) {
        SCOPED_TRACE(passes == psOnePass ? "one pass" : "two passes");
        report = std::make_unique<TestReport>(&form);
        ppSetLetterPage(*report);
        engine = nullptr;
        pages.clear();
        useRecords(kThreePagesOfRecords);
        report->SetPassSetting(passes);
        auto *header = addBand<TppHeaderBand>();
        header->SetmmHeight(kHeaderHeight);
        auto *pageStarts = addTo<TppVariable>(header, 0, 4233);
        pageStarts->SetDataType(dtInteger);
        pageStarts->SetCalcType(vePageStart);
        pageStarts->OnCalc = [](TppVariable *, QVariant &value) { value = value.toInt() + 1; };
        numberedDetail();

        request(psAll);

        QStringList counted;
        for (const SentPage &sent : pages)
            if (sent.Copy && sent.Final)
                counted << textsOf(*sent.Copy, header);
        EXPECT_EQ(counted, (QStringList{"1", "2", "3"}));
    }
}

// Data that cannot be read stops the run with the database's reason, which names the missing
// table; the pipeline's component name is the report designer's word, not the user's.
TEST_F(EngineFixture, AMissingTableStopsTheRunNamingTheTableNotThePipeline)
{
    {
        plat::db::Connection connection;
        connection.open(db.databasePath());
        connection.exec(QStringLiteral("DROP TABLE fvIDE"));
    }
    QueryPipe strings(db.databasePath(), QStringLiteral("select IDNo from fvIDE"));
    strings.pipeline().SetUserName(QStringLiteral("BDEPipeline1"));
    report->SetDataPipeline(&strings.pipeline());
    numberedDetail();
    try {
        request(psAll);
        FAIL() << "the run went on";
    } catch (const std::exception &error) {
        const QString message = QString::fromUtf8(error.what());
        EXPECT_TRUE(message.contains(QStringLiteral("no such table: fvIDE"))) << message.toStdString();
        EXPECT_FALSE(message.contains(QStringLiteral("BDEPipeline1"))) << message.toStdString();
    }
}
