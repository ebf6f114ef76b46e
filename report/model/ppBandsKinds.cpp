// The band kinds of a report: the page bands and when they print on a page, title and summary,
// column header and footer, the detail band with its own pipeline and alternating backgrounds;
// and making a band of a kind.
#include "report/model/ppBands.h"

#include "report/data/ppDB.h"
#include "report/model/ppEngineHost.h"
#include "report/model/ppReportHost.h"
#include "report/base/ppLanguage.h"

#include <algorithm>

// Sets the defaults and behaviour of each band kind and builds a band from its kind. Page bands
// decide for each page whether they print, from the engine's page number, page count and pass. The
// detail band can hold a pipeline of its own and watches it for removal and data changes. It keeps
// its print height consistent with its column layout and alternates two backgrounds by instance on
// the page.
TppBasicBand::TppBasicBand(plat::Component *owner) : TppCustomBand(owner)
{
    WatchBackground(FBackground);
}

QString TppBasicBand::GetDescription() const
{
    return ppLoadStr(GetCaptionIndex());
}

TppPageBand::TppPageBand(plat::Component *owner) : TppBasicBand(owner) {}

void TppPageBand::SetPrintOnFirstPage(bool value)
{
    // Kept even before the band joins a report: loaders and code may set it first.
    if (value == FPrintOnFirstPage)
        return;
    FPrintOnFirstPage = value;
    Changed();
}

void TppPageBand::SetPrintOnLastPage(bool value)
{
    if (value == FPrintOnLastPage)
        return;
    FPrintOnLastPage = value;
    Changed();
}

// Copies the engine's state into a PageState so that PrintsOnPage decides from plain values.
bool TppPageBand::SkipsPage(const TppEngineHost &engine) const
{
    PageState state;
    state.PageNo = engine.GetAbsolutePageNo();
    state.PageCount = engine.GetAbsolutePageCount();
    state.SecondPass = engine.GetSecondPass();
    state.LastBandGenerated = engine.GetLastBandGenerated();
    state.SummaryPrinting = engine.GetSummaryPrinting();
    return !PrintsOnPage(state);
}

// Nothing prints without a report. With PrintOnFirstPage off, page 1 is skipped unless the last
// band has been generated. With PrintOnLastPage off, the first pass skips any page once the last
// band is generated or the summary is printing. The second pass skips only the page whose number
// equals the page count.
bool TppPageBand::PrintsOnPage(const PageState &state) const
{
    if (!GetReport())
        return false;
    if (!FPrintOnFirstPage && state.PageNo == 1 && !state.LastBandGenerated)
        return false;
    if (!FPrintOnLastPage) {
        if (!state.SecondPass && (state.LastBandGenerated || state.SummaryPrinting))
            return false;
        if (state.SecondPass && state.PageNo == state.PageCount)
            return false;
    }
    return true;
}

TppHeaderBand::TppHeaderBand(plat::Component *owner) : TppPageBand(owner)
{
    InitBand(193, 13229, ptOne);
}

TppFooterBand::TppFooterBand(plat::Component *owner) : TppPageBand(owner)
{
    InitBand(190, 13229, ptOne);
}

// Paper height less bottom margin, e.g. 279400 - 25400 = 254000. Without a report the engine's
// value is returned unchanged.
int32_t TppFooterBand::CalcPageBottom(int32_t enginePageBottom) const
{
    const TppReportHost *report = GetReport();
    return report ? report->GetmmPaperHeight() - report->GetmmMarginBottom() : enginePageBottom;
}

void TppReportBand::SetNewPage(bool value)
{
    if (value == FNewPage)
        return;
    FNewPage = value;
    Changed();
}

TppTitleBand::TppTitleBand(plat::Component *owner) : TppReportBand(owner)
{
    InitBand(195, 13229, ptOne);
}

TppSummaryBand::TppSummaryBand(plat::Component *owner) : TppReportBand(owner)
{
    InitBand(194, 13229, ptOne);
}

void TppSummaryBand::SetAlignToBottom(bool value)
{
    if (value == FAlignToBottom)
        return;
    FAlignToBottom = value;
    Changed();
}

TppColumnHeaderBand::TppColumnHeaderBand(plat::Component *owner) : TppBasicBand(owner)
{
    InitBand(188, 0, ptOne);
}

TppColumnFooterBand::TppColumnFooterBand(plat::Component *owner) : TppBasicBand(owner)
{
    InitBand(187, 0, ptOne);
}

void TppColumnFooterBand::SetAlignToBottom(bool value)
{
    if (value == FAlignToBottom)
        return;
    FAlignToBottom = value;
    Changed();
}

TppDetailBand::TppDetailBand(plat::Component *owner) : TppBasicBand(owner)
{
    InitBand(189, 13229, ptRepeat);
    WatchBackground(FBackground1);
    WatchBackground(FBackground2);
}

TppDetailBand::~TppDetailBand()
{
    BeforeDestruction();
}

// The report's own pipeline is refused, and the band keeps whatever pipeline it had. Notification
// moves from the old pipeline to the new one, and the stored name follows, empty for none.
void TppDetailBand::SetDataPipeline(TppDataPipeline *pipeline)
{
    if (pipeline == FDataPipeline)
        return;
    if (pipeline && GetReport() && pipeline == GetReport()->GetDataPipeline())
        return;
    if (FDataPipeline)
        RemoveNotify(FDataPipeline);
    FDataPipeline = pipeline;
    FDataPipelineName = pipeline ? pipeline->Name() : QString();
    if (pipeline)
        AddNotify(pipeline);
    Changed();
}

TppDataPipeline *TppDetailBand::GetADataPipeline() const
{
    return FDataPipeline ? FDataPipeline : TppBasicBand::GetADataPipeline();
}

// Only the band's own pipeline is handled here. Removal drops it and its name, and removal or a
// data change resets the report. Every notice is then passed to the base.
void TppDetailBand::Notify(TppCommunicator *sender, TppOperationType operation)
{
    if (FDataPipeline && sender == FDataPipeline) {
        if (operation == ppopRemove) {
            FDataPipeline = nullptr;
            FDataPipelineName.clear();
        }
        if (operation == ppopRemove || operation == ppopDataChange)
            ResetReport();
    }
    TppBasicBand::Notify(sender, operation);
}

// Dynamic height is refused while columns run left to right. The traversal and balancing setters
// call the base setter directly to force static.
void TppDetailBand::SetPrintHeight(TppPrintHeightType value)
{
    if (value == phDynamic && FColumnTraversal == ctLeftToRight)
        return;
    TppBasicBand::SetPrintHeight(value);
}

// Values below 1 become 1, e.g. 0 or -3 both give 1.
void TppDetailBand::SetBandsPerRecord(int32_t value)
{
    value = std::max(value, 1);
    if (value == FBandsPerRecord)
        return;
    FBandsPerRecord = value;
    Changed();
}

// Raises Changed even when the value is the same. With top-to-bottom traversal, a dynamic height
// becomes static.
void TppDetailBand::SetColumnBalancing(bool value)
{
    FColumnBalancing = value;
    if (FColumnTraversal == ctTopToBottom && GetPrintHeight() == phDynamic)
        TppBasicBand::SetPrintHeight(phStatic);
    Changed();
}

void TppDetailBand::SetColumnTraversal(TppColumnTraversalType value)
{
    FColumnTraversal = value;
    if (value == ctLeftToRight && GetPrintHeight() == phDynamic)
        TppBasicBand::SetPrintHeight(phStatic);
    Changed();
}

// Instances 1, 3 and 5 use Background1; instances 0, 2 and 4 use Background2.
const TppBandBackgroundSettings *TppDetailBand::BackgroundFor(int32_t instanceOnPage) const
{
    return instanceOnPage % 2 == 1 ? &FBackground1 : &FBackground2;
}

// Returns a new band of the kind, owned by the caller. btNotKnown, or any value not listed, gives
// null.
std::unique_ptr<TppBand> ppCreateBand(TppBandType type, plat::Component *owner)
{
    switch (type) {
    case btHeader: return std::make_unique<TppHeaderBand>(owner);
    case btTitle: return std::make_unique<TppTitleBand>(owner);
    case btColumnHeader: return std::make_unique<TppColumnHeaderBand>(owner);
    case btGroupHeader: return std::make_unique<TppGroupHeaderBand>(owner);
    case btDetail: return std::make_unique<TppDetailBand>(owner);
    case btGroupFooter: return std::make_unique<TppGroupFooterBand>(owner);
    case btColumnFooter: return std::make_unique<TppColumnFooterBand>(owner);
    case btSummary: return std::make_unique<TppSummaryBand>(owner);
    case btFooter: return std::make_unique<TppFooterBand>(owner);
    case btPageStyle: return std::make_unique<TppPageStyle>(owner);
    case btNotKnown: break;
    }
    return nullptr;
}
