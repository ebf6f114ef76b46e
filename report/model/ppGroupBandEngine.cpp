// The band engines of a group's header and footer: whether the band prints at this moment of
// generation, where keep-together and orphan control start a new page or column, and the group
// band that gets its engine when the group takes it.
#include "report/model/ppGroup.h"

#include "report/model/ppBandEngine.h"
#include "report/model/ppBands.h"
#include "report/model/ppCtrlsText.h"
#include "report/model/ppEngineHost.h"
#include "report/model/ppReportHost.h"

namespace {

// Column 1 when no generation information is available.
int32_t currentColumn(const TppReportHost *report)
{
    const TppGenerationInfo *info = ppGenerationInfo(report);
    return info ? info->GetCurrentColumn() : 1;
}

class TppGroupHeaderBandEngine : public TppBandEngine {
public:
    explicit TppGroupHeaderBandEngine(TppGroupHeaderBand &band) : TppBandEngine(band), FHeader(band) {}

protected:
    TppGroup &Group() const { return *FHeader.GetGroup(); }

    void BeforeGenerate() override
    {
        TppBandEngine::BeforeGenerate();
        TppGroup &group = Group();
        TppEngineHost &engine = Engine();
        // Generation is set when a new group begins; otherwise this header can only print again at
        // the top of a continued page or column, or as an overflow.
        const bool generation = FHeader.GetGeneration();
        if (generation)
            group.GroupHeaderBeforeGenerate();

        const TppPrintConditions condition = engine.GetPrintCondition();
        const int32_t page = engine.GetAbsolutePageNo();
        const int32_t column = currentColumn(FHeader.GetReport());
        const bool overflow = FHeader.GetOverFlow();
        bool generates = true;
        // Branches are tried in order, so a reprint at a page or column start wins even over title
        // or summary printing.
        if (!generation && (condition & pppcStartOfPage) && group.GetReprintOnSubsequentPage()
            && page >= group.GetFirstPageNo())
            generates = true; // repeated at the top of a page that continues the group
        else if (!generation && (condition & pppcStartOfColumn) && group.GetReprintOnSubsequentColumn()
                 && (group.GetFirstPageNo() < page || (group.GetFirstPageNo() == page && group.GetFirstColumn() < column)))
            generates = true;
        else if (engine.GetTitlePrinting() || engine.GetSummaryPrinting())
            generates = false;
        else if (!generation && !overflow)
            generates = false;
        if (!generates) {
            FHeader.SetGenerationComplete(true);
            return;
        }

        // Space left below the current print position, compared below with the thresholds in
        // microns.
        const int32_t left = FHeader.CalcPageBottom(engine.GetPageBottom()) - engine.GetPrintPosRect().Top;
        const TppReportHost *report = FHeader.GetReport();
        const bool columnar = report && report->GetColumns() >= 2;
        bool outOfSpace = false;
        // The break already happened on the earlier pass, so the header now sits on a fresh page
        // or column; a new group of a NewFile group marks that page for a new file.
        if (FHeader.GetAlreadyPageBreak() || (columnar && FHeader.GetAlreadyColumnBreak())) {
            if (generation && group.GroupFileSettings().NewFile)
                group.ProcessNewFile();
        } else if (columnar && generation && group.GetNewColumn()) {
            FHeader.SetAlreadyColumnBreak(true);
            outOfSpace = true;
        } else if (generation && group.GetNewPage()) {
            // StartOnOddPage on an odd page leaves the flag unset, so the next, even page breaks
            // again. Example: page 3 breaks to page 4, which breaks to page 5, where the flag is
            // set and the header prints.
            FHeader.SetAlreadyPageBreak(!(group.GetStartOnOddPage() && page % 2 == 1));
            outOfSpace = true;
        } else if (columnar && left < group.GetmmNewColumnThreshold()) {
            FHeader.SetAlreadyColumnBreak(true);
            outOfSpace = true;
        } else if (left < group.GetmmNewPageThreshold()) {
            FHeader.SetAlreadyPageBreak(true);
            outOfSpace = true;
        }
        if (outOfSpace) {
            FHeader.SetOutOfSpace(true);
            return;
        }
        // Overflows and reprints keep the group's first page; only a new group, or a reprint at
        // the report's start, records it.
        if (overflow || (!generation && !(condition & pppcStartOfReport)))
            return;
        group.SetFirstPageNo(page);
        group.SetFirstColumn(column);
        engine.SyncData();
    }

    void BeforeObjectGenerate() override
    {
        // Runs only when the header starts fresh, not when it continues an overflow or a partial
        // generation.
        if (!FHeader.GetOverFlow() && !FHeader.GetPartialGeneration())
            Group().BeforeHeader();
    }

    void BeforePrint() override
    {
        // The before-break hook runs once per new group, not for reprints or continuations.
        if (FHeader.GetGeneration() && !FHeader.GetOverFlow() && !FHeader.GetPartialGeneration())
            Group().DoBeforeGroupBreak();
        TppBandEngine::BeforePrint();
    }

    void AfterPrint() override
    {
        TppBandEngine::AfterPrint();
        // Only a header printed in full for a new group ends the break; an overflow or an
        // out-of-space attempt keeps the flags for the next pass.
        if (!FHeader.GetGeneration() || FHeader.GetOverFlow() || FHeader.GetOutOfSpace())
            return;
        FHeader.SetGeneration(false);
        Group().SetBreaking(false);
        FHeader.SetAlreadyPageBreak(false);
        FHeader.SetAlreadyColumnBreak(false);
    }

private:
    TppGroupHeaderBand &FHeader;
};

class TppGroupFooterBandEngine : public TppBandEngine {
public:
    explicit TppGroupFooterBandEngine(TppGroupFooterBand &band) : TppBandEngine(band), FFooter(band) {}

protected:
    TppGroup &Group() const { return *FFooter.GetGroup(); }

    void BeforeGenerate() override
    {
        TppBandEngine::BeforeGenerate();
        // Every footer closes its last group at the end of the report.
        if (FFooter.GetGeneration() || (Engine().GetPrintCondition() & pppcEndOfReport) || FFooter.GetOverFlow())
            return;
        // Outside a group end, the end of the report or an overflow, the footer is skipped.
        FFooter.SetGenerationComplete(true);
    }

    void BeforeObjectGenerate() override
    {
        if (!FFooter.GetOverFlow() && !FFooter.GetPartialGeneration())
            Group().BeforeFooter();
    }

    void BeforePrint() override
    {
        // Hidden when the group had at most one detail; DetailCount comes back from the cache, so
        // a regenerated page decides the same way.
        if (FFooter.GetHideWhenOneDetail())
            FFooter.SetVisible(Group().GetDetailCount() > 1);
        TppBandEngine::BeforePrint();
    }

    void AfterPrint() override
    {
        TppBandEngine::AfterPrint();
        // Like the header, only a footer printed in full for its group calls the group's
        // after-print hook.
        if (!FFooter.GetGeneration() || FFooter.GetOverFlow() || FFooter.GetOutOfSpace())
            return;
        FFooter.SetGeneration(false);
        Group().GroupFooterAfterPrint();
    }

    void AfterGenerate() override
    {
        TppBandEngine::AfterGenerate();
        // The footer showed the group's last record; the next band that shows data moves on.
        TppEngineHost &engine = Engine();
        // Only the outermost group advances the record, and only if its footer fitted, data
        // remains and a group just ended.
        if (Group().GetGroupNo() == 0 && !FFooter.GetOutOfSpace() && !engine.GetAllDataTraversed()
            && (engine.GetPrintCondition() & pppcEndOfGroup))
            engine.SetAdvanceRecord();
    }

private:
    TppGroupFooterBand &FFooter;
};

} // namespace

// The band gets this group's number, -1 while the group has no report.
void TppGroup::takeBand(TppGroupBand *band)
{
    band->SetGroup(this, GetGroupNo());
    // The engine type follows the band type; any band that is not a header is treated as a footer.
    if (auto *header = dynamic_cast<TppGroupHeaderBand *>(band))
        band->SetBandEngine(std::make_unique<TppGroupHeaderBandEngine>(*header));
    else
        band->SetBandEngine(std::make_unique<TppGroupFooterBandEngine>(*static_cast<TppGroupFooterBand *>(band)));
    AddNotify(band);
}
