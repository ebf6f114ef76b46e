// A report on a Letter page (quarter-inch margins: page body from 6350 to 273051 microns) run by
// its engine, with every finished page it sends recorded (a copy of the drawn ones), and a data
// pipeline of numbered records ("n", 1 to count, and "g" that changes every 20 records) over a
// query on a temporary database. The
// report's own engine generates, as in a print run: pages leave through the report to its
// publisher and the page limit is applied when a page ends.
#pragma once

#include "report/data/PipelineFixture.h"
#include "support/fvdb_fixture.h"
#include "support/reportContainerFixture.h"

#include "report/engine/ppDetailBandEngine.h"
#include "report/engine/ppEnginePages.h"
#include "report/model/ppCtrlsText.h"
#include "report/model/ppVar.h"
#include "report/publish/ppDrwCmdGraphic.h"
#include "report/publish/ppDrwCmdPage.h"
#include "report/publish/ppDrwCmdText.h"

#include <memory>
#include <vector>

inline constexpr int32_t kBodyTop = 6350;
inline constexpr int32_t kPageBottom = 279401 - 6350;

struct SentPage {
    int32_t No = 0;
    int32_t Count = 0;
    bool Calculation = false;
    bool Final = false;
    bool Last = false;
    std::shared_ptr<TppPage> Copy; // drawn pages only
};

class EngineFixture : public ReportContainerFixture {
protected:
    void SetUp() override
    {
        ReportContainerFixture::SetUp();
        ppRegisterDrawCommandClasses();
    }
    void TearDown() override
    {
        engine = nullptr;
        report.reset();
        records.reset();
        ReportContainerFixture::TearDown();
    }

    // The report's pipeline walks `count` records numbered from 1 ("n"), in runs of 20 ("g").
    TppDBPipeline &useRecords(int count)
    {
        records = std::make_unique<QueryPipe>(
            db.databasePath(),
            QStringLiteral("with recursive r(n) as (select 1 union all select n + 1 from r where n < %1)\n"
                           "select n, (n - 1) / 20 as g from r where n <= %2")
                .arg(std::max(count, 1))
                .arg(count));
        report->SetDataPipeline(&records->pipeline());
        return records->pipeline();
    }

    // The report's own engine, recording every page it finishes; the report passes the pages
    // to its publisher and applies the page limit, as in a print run.
    TppEngine &run() { return recording(*report); }
    TppEngine &recording(TppCustomReport &r)
    {
        if (!engine) {
            engine = dynamic_cast<TppEngine *>(r.GetEngine());
            EXPECT_NE(engine, nullptr);
            engine->AfterSendPage = [this](TppCustomEngine *) {
                const TppPage &page = *engine->GetPage();
                SentPage sent{page.GetAbsolutePageNo(), page.GetAbsolutePageCount(), page.GetCalculation(),
                              page.GetFinal(), page.GetLastPage(), nullptr};
                if (!page.GetCalculation()) {
                    sent.Copy = std::make_shared<TppPage>();
                    sent.Copy->Assign(page);
                }
                pages.push_back(sent);
            };
        }
        return *engine;
    }

    void request(TppPageSettingType setting, int32_t page = 1, const QStringList &list = {}, int32_t pagesFrom = 0)
    {
        TppPageRequest request;
        request.SetPageSetting(setting);
        request.SetPageRequested(page);
        request.SetPageList(list);
        request.SetPagesFrom(pagesFrom);
        run().RequestPage(request);
    }

    // The drawn pages sent, in order.
    std::vector<const TppPage *> drawnPages() const
    {
        std::vector<const TppPage *> drawn;
        for (const SentPage &sent : pages)
            if (sent.Copy)
                drawn.push_back(sent.Copy.get());
        return drawn;
    }

    // The commands a band made on a page.
    static std::vector<const TppDrawCommand *> commandsOf(const TppPage &page, const TppBand *band)
    {
        std::vector<const TppDrawCommand *> found;
        for (int i = 0; i < page.GetDrawCommandCount(); ++i)
            if (page.GetDrawCommandForIndex(i)->GetBand() == band)
                found.push_back(page.GetDrawCommandForIndex(i));
        return found;
    }
    // The texts of the page's text commands, in drawing order.
    static QStringList textsOf(const TppPage &page, const TppBand *band = nullptr)
    {
        QStringList texts;
        for (int i = 0; i < page.GetDrawCommandCount(); ++i) {
            const auto *text = dynamic_cast<const TppDrawText *>(page.GetDrawCommandForIndex(i));
            if (text && (!band || text->GetBand() == band))
                texts << text->GetText();
        }
        return texts;
    }

    template <class C>
    C *addTo(TppBand *band, int32_t top, int32_t height, int32_t left = 0, int32_t width = 20000)
    {
        C *component = band->AddObject(std::make_unique<C>(&form));
        component->mmSetBounds(left, top, width, height);
        return component;
    }
    TppLabel *labelOn(TppBand *band, const QString &caption, int32_t top, int32_t height)
    {
        auto *label = band->AddObject(std::make_unique<TppLabel>(&form));
        label->SetAutoSize(false);
        label->SetCaption(caption);
        label->mmSetBounds(0, top, 20000, height);
        return label;
    }
    TppDBText *recordNumberOn(TppBand *band, int32_t top, int32_t height, const QString &field = QStringLiteral("n"))
    {
        auto *text = addTo<TppDBText>(band, top, height);
        text->SetDataPipeline(report->GetDataPipeline());
        text->SetDataField(field);
        return text;
    }
    // The usual detail band: 4.5 mm high, the record number across it.
    TppDetailBand *numberedDetail()
    {
        auto *detail = addBand<TppDetailBand>();
        detail->SetmmHeight(4500);
        recordNumberOn(detail, 0, 4500);
        return detail;
    }

    FvDbFixture db;
    std::unique_ptr<QueryPipe> records;
    TppEngine *engine = nullptr;
    std::vector<SentPage> pages;
};
