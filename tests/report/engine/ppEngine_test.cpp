#include "EngineFixture.h"

#include "components/myChkBox.h"
#include "platform/streaming/ObjectStream.h"
#include "report/publish/ppForms.h"
#include "support/recordingDevice.h"

#include <QFile>

namespace {

// A detail band of 4.5 mm fits 59 times into the page body.
constexpr int kRowsPerPage = 59;

// The finished pages a request sent, each as "number/count" and flags: d drawn or c calculation,
// f final, l last page.
QString describe(const std::vector<SentPage> &pages)
{
    QStringList parts;
    for (const SentPage &page : pages)
        parts << QStringLiteral("%1/%2%3%4%5")
                     .arg(page.No)
                     .arg(page.Count)
                     .arg(page.Calculation ? QStringLiteral("c") : QStringLiteral("d"))
                     .arg(page.Final ? QStringLiteral("f") : QString())
                     .arg(page.Last ? QStringLiteral("l") : QString());
    return parts.join(QLatin1Char(' '));
}

struct Request {
    TppPageSettingType setting = psAll;
    int32_t page = 1;
    QStringList list;
    int32_t pagesFrom = 0;
};

struct EngineCase {
    const char *name;
    TppPassSettingType passes;
    int records;
    int32_t pageLimit;
    std::vector<Request> before; // served first; their pages are not counted
    int32_t resetFrom;           // then: -1 nothing, 0 Reset, p ResetFromPageNo(p)
    Request request;
    const char *expected;
};

class EngineCases : public EngineFixture, public ::testing::WithParamInterface<EngineCase> {};

TEST_P(EngineCases, SendThePagesTheRequestNeeds)
{
    const EngineCase &c = GetParam();
    useRecords(c.records);
    report->SetPassSetting(c.passes);
    report->SetPageLimit(c.pageLimit);
    numberedDetail();

    for (const Request &r : c.before)
        request(r.setting, r.page, r.list);
    if (c.resetFrom == 0)
        run().Reset();
    else if (c.resetFrom > 0)
        run().ResetFromPageNo(c.resetFrom);
    pages.clear();
    request(c.request.setting, c.request.page, c.request.list, c.request.pagesFrom);

    EXPECT_EQ(describe(pages), QString::fromLatin1(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EngineCases,
    ::testing::Values(
        // The first pass counts (drawing the requested page), the second draws it final.
        EngineCase{"TwoPassPage1", psTwoPass, 2 * kRowsPerPage + 1, 0, {}, -1, {psSinglePage, 1},
                   "1/1d 2/2c 3/3cl 1/3df"},
        EngineCase{"OnePassPage3", psOnePass, 4 * kRowsPerPage + 1, 0, {}, -1, {psSinglePage, 3},
                   "1/1cf 2/2cf 3/3df"},
        EngineCase{"Page7Of5", psOnePass, 4 * kRowsPerPage + 1, 0, {{psAll}}, -1, {psSinglePage, 7}, "5/5dfl"},
        EngineCase{"PageListOn3Pages", psOnePass, 2 * kRowsPerPage + 1, 0, {{psAll}}, -1,
                   {psPageList, 1, {"2", "5"}}, "2/3df"},
        // A list that runs to the last page, which the engine does not know yet, or knows already.
        EngineCase{"OpenListOnePass", psOnePass, 4 * kRowsPerPage + 1, 0, {}, -1, {psPageList, 1, {"1"}, 3},
                   "1/1df 2/2cf 3/3df 4/4df 5/5dfl"},
        EngineCase{"OpenListTwoPass", psTwoPass, 2 * kRowsPerPage + 1, 0, {}, -1, {psPageList, 1, {}, 2},
                   "1/1d 2/2c 3/3cl 2/3df 3/3dfl"},
        EngineCase{"OpenListKnownEnd", psOnePass, 2 * kRowsPerPage + 1, 0, {{psAll}}, -1, {psPageList, 1, {"1"}, 2},
                   "1/3df 2/3df 3/3dfl"},
        EngineCase{"OpenListBeyondTheEnd", psOnePass, 2 * kRowsPerPage + 1, 0, {{psAll}}, -1, {psPageList, 1, {}, 4},
                   ""},
        EngineCase{"AfterReset", psOnePass, 4 * kRowsPerPage + 1, 0, {{psAll}}, 0, {psSinglePage, 4},
                   "1/1cf 2/2cf 3/3cf 4/4df"},
        // The pages before the reset page stay cached: generation resumes there.
        EngineCase{"AfterResetFromPage3", psOnePass, 4 * kRowsPerPage + 1, 0, {{psAll}}, 3, {psSinglePage, 4},
                   "3/3cf 4/4df"},
        EngineCase{"EmptyPipeline", psOnePass, 0, 0, {}, -1, {psAll}, ""},
        EngineCase{"PageLimit2", psOnePass, 4 * kRowsPerPage + 1, 2, {}, -1, {psAll}, "1/1df 2/2dfl"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(EngineFixture, LaterRequestsRegenerateOnlyWhatTheStateCacheCannotSupply)
{
    // 1,000 pages: one record fills the page body.
    useRecords(1000);
    auto *detail = addBand<TppDetailBand>();
    detail->SetmmHeight(kPageBottom - kBodyTop);
    recordNumberOn(detail, 0, 4500);

    request(psLastPage);
    // Every page once to find the last, then the last again, drawn.
    EXPECT_EQ(pages.size(), 1001u);
    ASSERT_EQ(drawnPages().size(), 1u);
    EXPECT_EQ(textsOf(*drawnPages()[0], detail), QStringList{"1000"});

    pages.clear();
    request(psSinglePage, 1);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].No, 1);
    EXPECT_EQ(textsOf(*pages[0].Copy, detail), QStringList{"1"});

    pages.clear();
    request(psSinglePage, 500);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(textsOf(*pages[0].Copy, detail), QStringList{"500"});
}

TEST_F(EngineFixture, ARunStartsOnceAndGivesTheCallerItsRecordBack)
{
    TppDBPipeline &pipeline = useRecords(150);
    auto *detail = numberedDetail();
    EventRecorder recorder{ppev::EngineMainReportStarting, ppev::EngineMainReportStarted};
    run().AddEventNotify(&recorder);
    pipeline.Open();
    pipeline.First();
    for (int i = 0; i < 6; ++i)
        pipeline.Next();

    request(psSinglePage, 3);
    request(psSinglePage, 1);

    // The caller still stands on record 7; the run started once for both requests.
    EXPECT_EQ(pipeline.GetFieldValue(QStringLiteral("n")).toInt(), 7);
    EXPECT_EQ(recorder.count(ppev::EngineMainReportStarting), 1);
    EXPECT_EQ(recorder.count(ppev::EngineMainReportStarted), 1);
    EXPECT_EQ(textsOf(*drawnPages().back(), detail).first(), QStringLiteral("1"));
}

TEST_F(EngineFixture, APrintRunGoesFromTheReportThroughItsEngineAndPublisherToTheDevice)
{
    // 150 records of 4.5 mm under a 10 mm header: three pages, the header saying which.
    useRecords(150);
    auto *header = addBand<TppHeaderBand>();
    header->SetmmHeight(10000);
    auto *pageSet = addTo<TppSystemVariable>(header, 0, 4233);
    pageSet->SetVarType(vtPageSetDesc);
    numberedDetail();
    RecordingDevice device;
    QStringList seen;
    // The device sees every page the engine sends; what it prints are the final, drawn ones.
    device.afterPage = [&](TppPage &page) {
        if (!device.GetIsMessagePage())
            seen << QStringLiteral("%1:%2").arg(page.GetAbsolutePageNo()).arg(textsOf(page, header).join(QLatin1Char('|')));
    };
    device.SetPublisher(&report->Publisher());

    report->PrintToDevices();

    EXPECT_EQ(report->GetPassSetting(), psTwoPass);
    EXPECT_EQ(seen, (QStringList{"1:Page 1 of 3", "2:Page 2 of 3", "3:Page 3 of 3"}));
    EXPECT_EQ(device.requestedPages(), (QList<int32_t>{1, 2, 3}));
    EXPECT_EQ(device.jobLog, (QStringList{"start", "end"}));
    device.SetPublisher(nullptr);
}

TEST_F(EngineFixture, APageMadeAgainSuppressesTheValuesItSuppressedTheFirstTime)
{
    // Page 2 begins with record 60, whose run of 20 began on page 1: its value is not repeated.
    useRecords(150);
    auto *detail = addBand<TppDetailBand>();
    detail->SetmmHeight(4500);
    recordNumberOn(detail, 0, 4500, QStringLiteral("g"))->SetSuppressRepeatedValues(true);

    request(psAll);
    ASSERT_EQ(drawnPages().size(), 3u);
    const QStringList second = textsOf(*drawnPages()[1], detail);
    EXPECT_EQ(second, (QStringList{"3", "4", "5"}));

    pages.clear();
    request(psSinglePage, 2);
    ASSERT_EQ(drawnPages().size(), 1u);
    EXPECT_EQ(textsOf(*drawnPages()[0], detail), second);
}

class BlankReport : public EngineFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(BlankReport, WithoutDataSaysSoInTheMiddleOfWhatPrinted)
{
    const bool withSummary = GetParam();
    useRecords(0);
    report->SetNoDataBehaviors(ppNoData(ndBlankReport) | ppNoData(ndMessageOnPage));
    auto *header = addBand<TppHeaderBand>();
    header->SetmmHeight(10000);
    labelOn(header, QStringLiteral("header"), 0, 5000);
    numberedDetail();
    if (withSummary) {
        auto *summary = addBand<TppSummaryBand>();
        summary->SetmmHeight(4000);
        labelOn(summary, QStringLiteral("summary"), 0, 4000);
    }

    request(psAll);

    // One page: the header (and summary), no detail, and the message.
    ASSERT_EQ(drawnPages().size(), 1u);
    const TppPage &page = *drawnPages()[0];
    EXPECT_EQ(textsOf(page), withSummary ? (QStringList{"header", "summary", "No Data Found"})
                                         : (QStringList{"header", "No Data Found"}));
    const auto *message = dynamic_cast<const TppDrawText *>(page.GetDrawCommandForIndex(page.GetDrawCommandCount() - 1));
    ASSERT_NE(message, nullptr);
    // Centred across the printable width and over the space the bands used, from the paper's corner.
    const int32_t width = ppToMMThousandths(110, utScreenPixels, pprtHorizontal, nullptr);
    const int32_t height = ppToMMThousandths(18, utScreenPixels, pprtVertical, nullptr);
    EXPECT_EQ(message->GetLeft(), (203200 - width) / 2);
    EXPECT_EQ(message->GetTop(), (kBodyTop + 10000 + (withSummary ? 4000 : 0) - height) / 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, BlankReport, ::testing::Values(true, false),
                         [](const auto &info) { return std::string(info.param ? "WithSummary" : "WithoutSummary"); });

// The no-data dialog as a window unit supplies it: it records the messages it showed.
class RecordingNoDataDialog : public TppCustomNoDataDialog {
public:
    explicit RecordingNoDataDialog(QStringList &shown) : FShown(shown) {}
    void Show() override { FShown << Message; }
    TppModalResult ShowModal() override
    {
        FShown << Message;
        return mrOK;
    }
    void Close() override {}
    void SetModalResult(TppModalResult) override {}

private:
    QStringList &FShown;
};

enum class NoDataHandler { None, Keep, SuppressDialog, SuppressText, ChangeBoth };

struct NoDataCase {
    const char *name;
    TppNoDataBehaviors behaviors;
    TppPassSettingType passes;
    NoDataHandler handler;
    int requests;         // psAll requests served one after another, as a preview moving back
    QStringList lastPage; // texts of the last drawn page; empty when no page was drawn
    QStringList dialogs;  // messages the dialog showed
    int handlerCalls;
};

class NoData : public EngineFixture, public ::testing::WithParamInterface<NoDataCase> {
protected:
    void TearDown() override
    {
        ppUnRegisterForm(QStringLiteral("TppCustomNoDataDialog"));
        EngineFixture::TearDown();
    }
};

TEST_P(NoData, TheBehavioursDecideWhatTheUserIsToldAndOnNoDataCanChangeIt)
{
    const NoDataCase &c = GetParam();
    QStringList shown;
    ppRegisterForm(QStringLiteral("TppCustomNoDataDialog"), [&shown] { return std::make_unique<RecordingNoDataDialog>(shown); });
    useRecords(0);
    report->SetPassSetting(c.passes);
    report->SetNoDataBehaviors(c.behaviors);
    auto *header = addBand<TppHeaderBand>();
    header->SetmmHeight(10000);
    labelOn(header, QStringLiteral("header"), 0, 5000);
    numberedDetail();
    int calls = 0;
    if (c.handler != NoDataHandler::None)
        report->OnNoData = [&](TppCustomReport *, TppCustomNoDataDialog *dialog, bool &showDialog, TppDrawText *text,
                               bool &addText) {
            ++calls;
            if (c.handler == NoDataHandler::SuppressDialog)
                showDialog = false;
            if (c.handler == NoDataHandler::SuppressText)
                addText = false;
            if (c.handler == NoDataHandler::ChangeBoth) {
                if (dialog)
                    dialog->Message = QStringLiteral("Nothing to print today.");
                if (text)
                    text->SetText(QStringLiteral("Nothing"));
            }
        };

    for (int i = 0; i < c.requests; ++i)
        request(psAll);

    const auto drawn = drawnPages();
    EXPECT_EQ(drawn.empty() ? QStringList{} : textsOf(*drawn.back()), c.lastPage);
    EXPECT_EQ(shown, c.dialogs);
    EXPECT_EQ(calls, c.handlerCalls);
}

const TppNoDataBehaviors kDialog = ppNoData(ndMessageDialog), kOnPage = ppNoData(ndMessageOnPage),
                         kBlankPage = ppNoData(ndBlankPage), kBlankReport = ppNoData(ndBlankReport);
const QString kDialogText = QStringLiteral("No data found for this report.");

INSTANTIATE_TEST_SUITE_P(
    Cases, NoData,
    ::testing::Values(
        // A blank page: the request is satisfied without a page; the dialog only when asked for.
        NoDataCase{"BlankPage", kBlankPage, psOnePass, NoDataHandler::Keep, 1, {}, {}, 1},
        NoDataCase{"BlankPageWithDialog", kBlankPage | kDialog, psOnePass, NoDataHandler::None, 1, {}, {kDialogText}, 0},
        // The second pass finds no data again but does not ask the user twice.
        NoDataCase{"BlankPageWithDialogTwoPass", kBlankPage | kDialog, psTwoPass, NoDataHandler::Keep, 1, {},
                   {kDialogText}, 2},
        NoDataCase{"BlankPageDialogSuppressed", kBlankPage | kDialog, psOnePass, NoDataHandler::SuppressDialog, 1, {}, {},
                   1},
        NoDataCase{"BlankPageDialogChanged", kBlankPage | kDialog, psOnePass, NoDataHandler::ChangeBoth, 1, {},
                   {QStringLiteral("Nothing to print today.")}, 1},
        // A blank report prints its bands; the message goes on the page and/or into the dialog.
        NoDataCase{"BlankReport", kBlankReport, psOnePass, NoDataHandler::Keep, 1, {"header"}, {}, 1},
        NoDataCase{"BlankReportOnPage", kBlankReport | kOnPage, psOnePass, NoDataHandler::None, 1,
                   {"header", "No Data Found"}, {}, 0},
        NoDataCase{"BlankReportOnPageAndDialogTwoPass", kBlankReport | kOnPage | kDialog, psTwoPass, NoDataHandler::Keep,
                   1, {"header", "No Data Found"}, {kDialogText}, 2},
        // The preview asking for the page again makes it again, without the dialog.
        NoDataCase{"BlankReportDialogOncePerRun", kBlankReport | kDialog, psOnePass, NoDataHandler::Keep, 2, {"header"},
                   {kDialogText}, 2},
        NoDataCase{"BlankReportTextSuppressed", kBlankReport | kOnPage, psOnePass, NoDataHandler::SuppressText, 1,
                   {"header"}, {}, 1},
        NoDataCase{"BlankReportDialogSuppressedTextKept", kBlankReport | kOnPage | kDialog, psOnePass,
                   NoDataHandler::SuppressDialog, 1, {"header", "No Data Found"}, {}, 1},
        NoDataCase{"BlankReportTextChanged", kBlankReport | kOnPage | kDialog, psOnePass, NoDataHandler::ChangeBoth, 1,
                   {"header", "Nothing"}, {QStringLiteral("Nothing to print today.")}, 1}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(EngineFixture, WithoutADialogWindowAnEmptyReportStillEndsItsRun)
{
    // No dialog is registered (a library without windows): the run neither blocks nor fails.
    useRecords(0);
    report->SetNoDataBehaviors(ppNoData(ndBlankPage) | ppNoData(ndMessageDialog));
    bool told = false;
    report->OnNoData = [&](TppCustomReport *, TppCustomNoDataDialog *dialog, bool &showDialog, TppDrawText *,
                           bool &) { told = dialog == nullptr && !showDialog; };
    request(psAll);
    EXPECT_TRUE(told);
    EXPECT_TRUE(run().GetGenerateCompleted());
    EXPECT_TRUE(pages.empty());
}

TEST_F(EngineFixture, ACancelDuringTheRunStopsTheEngineAtItsNextCheck)
{
    useRecords(10 * kRowsPerPage);
    numberedDetail();
    RecordingDevice device;
    device.afterPage = [&](TppPage &page) {
        if (!device.GetIsMessagePage() && page.GetAbsolutePageNo() == 2)
            report->Cancel();
    };
    device.SetPublisher(&report->Publisher());

    report->PrintToDevices();

    EXPECT_EQ(device.requestedPages(), (QList<int32_t>{1, 2}));
    EXPECT_EQ(device.jobLog, (QStringList{"start", "cancel"}));
    EXPECT_FALSE(run().GetPrinting());
    device.SetPublisher(nullptr);
}

// --- the String Sets report ---

const QString stringSetsSql = QStringLiteral(
    "select string, idno, screenshot\nfrom fvPrint\nwhere language = 'lgCustom'\norder by string");

class StringSetsReport : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        const QString source = qEnvironmentVariable("FV_PROGRAM_DIR", QStringLiteral(FV_BINARY_DIR "/bin"))
            + QStringLiteral("/Databases/fvLang.mdb");
        databasePath = folder.path() + QStringLiteral("/fvLang.mdb");
        ASSERT_TRUE(QFile::copy(source, databasePath)) << source.toStdString();
        connection.open(databasePath);
        pipe = std::make_unique<PipeOn<plat::db::Query>>(connection, &form);
        pipe->dataset.setSql(stringSetsSql.split(QLatin1Char('\n')));
        pipe->pipeline.SetName(QStringLiteral("ppBDEPipeline1"));

        myRegisterCheckBoxes(); // the definition holds the application's check box too
        QFile file(QStringLiteral(FV_SOURCE_DIR "/translator/stReport.fvr"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        stored = plat::ReadObjectTextAs<TppReport>(file.readAll(), &form);
        ASSERT_TRUE(stored);
        ASSERT_EQ(stored->GetDataPipeline(), &pipe->pipeline);
    }
    void TearDown() override
    {
        engine = nullptr;
        stored.reset();
        pipe.reset();
        EngineFixture::TearDown();
    }

    // A full two-pass run of the stored report: the final pages.
    std::vector<std::shared_ptr<TppPage>> generate(TppPageSettingType setting, int32_t page = 1)
    {
        TppEngine &e = recording(*stored);
        pages.clear();
        TppPageRequest request;
        request.SetPageSetting(setting);
        request.SetPageRequested(page);
        e.RequestPage(request);
        std::vector<std::shared_ptr<TppPage>> final;
        for (const SentPage &sent : pages)
            if (sent.Final && sent.Copy)
                final.push_back(sent.Copy);
        return final;
    }
    // The query's strings, in its order.
    QStringList queryStrings()
    {
        plat::db::Query query(&connection);
        query.setSql(stringSetsSql.split(QLatin1Char('\n')));
        query.open();
        QStringList strings;
        for (query.first(); !query.eof(); query.next())
            strings << query.fieldByName(QStringLiteral("string")).asString();
        return strings;
    }

    QTemporaryDir folder;
    QString databasePath;
    plat::db::Connection connection;
    std::unique_ptr<PipeOn<plat::db::Query>> pipe;
    std::unique_ptr<TppReport> stored;
};

TEST_F(StringSetsReport, PrintsEveryRecordOnceUnderHeaderAndFooterWithThePageSet)
{
    const auto final = generate(psAll);
    ASSERT_GE(final.size(), 2u);
    const int32_t count = int32_t(final.size());
    TppBand *header = stored->GetBand(btHeader);
    TppBand *detail = stored->GetBand(btDetail);
    TppBand *footer = stored->GetBand(btFooter);
    auto *stringText = dynamic_cast<TppDBText *>(stored->FindUserObject(QStringLiteral("DBText2")));
    ASSERT_NE(stringText, nullptr);

    QStringList printed;
    for (int32_t i = 0; i < count; ++i) {
        const TppPage &page = *final[size_t(i)];
        EXPECT_EQ(page.GetAbsolutePageNo(), i + 1);
        EXPECT_EQ(page.GetAbsolutePageCount(), count);
        EXPECT_FALSE(commandsOf(page, header).empty());
        EXPECT_FALSE(commandsOf(page, footer).empty());
        const QStringList headerTexts = textsOf(page, header);
        EXPECT_TRUE(headerTexts.contains(QStringLiteral("Page %1 of %2").arg(i + 1).arg(count)))
            << i + 1 << ": " << headerTexts.join(QLatin1Char('|')).toStdString();
        for (const TppDrawCommand *command : commandsOf(page, detail))
            if (const auto *text = dynamic_cast<const TppDrawText *>(command))
                if (text->GetLeft() == kBodyTop + stringText->GetmmLeft()) // left margin = top margin
                    printed << text->GetText();
    }
    EXPECT_EQ(printed, queryStrings());
}

TEST_F(StringSetsReport, APageRequestedAfterTheFirstPassEqualsThatPageOfAFullRun)
{
    const auto full = generate(psAll);
    ASSERT_GE(full.size(), 3u);
    // A page is its own document apart from the moment the run started.
    auto bytes = [](const TppPage &page) {
        TppPage copy;
        copy.Assign(page);
        copy.SetPrintDateTime(0);
        return copy.SaveToBinary();
    };
    const int32_t count = int32_t(full.size());
    for (const int32_t k : {count / 2 + 1, count, 2}) {
        stored->Reset();
        // A fresh run: the first pass counts, then page k alone is made from the state cache.
        const auto single = generate(psSinglePage, k);
        ASSERT_EQ(single.size(), 1u) << k;
        EXPECT_EQ(single[0]->GetAbsolutePageNo(), k);
        EXPECT_EQ(bytes(*single[0]), bytes(*full[size_t(k - 1)])) << "page " << k;
        // Once cached, going back to an earlier page generates only that page.
        const auto back = generate(psSinglePage, k - 1);
        ASSERT_EQ(pages.size(), 1u) << k;
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(bytes(*back[0]), bytes(*full[size_t(k - 2)])) << "page " << k - 1;
    }
}

} // namespace
