/*
 * Generates one band's instances on the engine's current page. Init sorts the band's components
 * into four lists. Generate then loops until GenerationDone. Each pass runs before-print, places
 * the instance, generates the components list by list, advances the engine's print position,
 * prints the queued components and runs after-print. The resume state (list and object index,
 * overflow, partial generation, partial adjustment) is stored on the band, so the next Generate
 * call on a new page continues where this one stopped. FEngine is only set by Generate, so
 * Engine() must not be called before the first Generate.
 */
#include "report/model/ppBandEngine.h"

#include "report/model/ppBands.h"
#include "report/model/ppEngineHost.h"
#include "report/model/ppReportHost.h"
#include "report/base/ppPrintrSetup.h"

#include <algorithm>

TppBandEngine::TppBandEngine(TppCustomBand &band) : FBand(band) {}

TppBandEngine::~TppBandEngine() = default;

void TppBandEngine::Init()
{
    // Resets the resume point and carry-over flags so the run starts at the first static
    // component; partial adjustment starts at the full band height, the same value generateObjects
    // sets whenever an instance completes.
    FBand.SetObjectListIndex(0);
    FBand.SetObjectIndex(0);
    FBand.SetOverFlow(false);
    FBand.SetPartialGeneration(false);
    FBand.SetPartialAdjustment(FBand.GetmmHeight());
    FBand.SetPrintPositionBreak(false);
    categorizeObjects();
}

// Each component goes into exactly one list, tested in this order: stretchable, stretch with
// parent, shift with parent, else static. A stretchable component that also stretches with its
// parent therefore lands in stretchables. Children that are not components are skipped.
void TppBandEngine::categorizeObjects()
{
    for (auto &list : FObjectLists)
        list.clear();
    for (int i = 0; i < FBand.GetObjectCount(); ++i) {
        auto *component = dynamic_cast<TppCustomComponent *>(FBand.GetObject(i));
        if (!component)
            continue;
        if (component->IsStretchable())
            FObjectLists[ListStretchables].push_back(component);
        else if (component->GetStretchWithParent())
            FObjectLists[ListStretchers].push_back(component);
        else if (component->GetShiftWithParent())
            FObjectLists[ListShifters].push_back(component);
        else
            FObjectLists[ListStatics].push_back(component);
    }
}

void TppBandEngine::Generate(TppEngineHost &engine)
{
    // Engine() dereferences this pointer, so it is set before any hook below can call it.
    FEngine = &engine;
    FBand.SetGenerating(true);
    FBand.SetGenerationComplete(false);
    FBand.SetOutOfSpace(false);
    FBand.SetCount(0);
    // BeforeGenerate may mark generation complete (a band that skips this page), in which case the
    // loop runs no instance but the generate handlers still fire.
    BeforeGenerate();
    FBand.SetSpaceUsed(0);

    while (!GenerationDone()) {
        // Per-instance reset: AllObjectsPrinted starts true and only saveOverFlowObject clears it.
        FBand.SetAllObjectsPrinted(true);
        FBand.SetMaxStretchable(nullptr);
        FObjectSaved = false;
        FObjectOverFlow = false;
        FPrintQueue.clear();
        FBand.SetSpaceUsed(0);

        // A fresh instance turns drawing back on for every component; a continuation leaves the
        // draw flags as they were.
        if (!InstanceIsContinuation())
            for (int i = 0; i < FBand.GetObjectCount(); ++i)
                FBand.GetObject(i)->SetDrawComponent(true);

        BeforePrint();
        CalcPrintPosition();
        // Components are generated only when the instance fits; an instance that is out of space
        // still runs AfterPrint, and the loop then ends on OutOfSpace.
        if (FBand.GetVisible() && !FBand.GetOutOfSpace()) {
            Engine().BandInstanceGenerated(CountsForReport());
            FBand.SetCount(FBand.GetCount() + 1);
            BeforeObjectGenerate();
            generateObjects();
            AfterObjectGenerate();
            UpdatePrintPosition();
        }
        if (FBand.GetVisible())
            printInstance();
        // An invisible band prints nothing and ends after one pass; because its instance is never
        // generated, Count stays 0.
        if (!FBand.GetVisible())
            FBand.SetGenerationComplete(true);
        AfterPrint();
        // Runs between instances, so a stop the engine records here is seen by GenerationDone on
        // the next test.
        Engine().ProcessMessages();
    }
    AfterGenerate();
    FBand.SetGenerating(false);
}

bool TppBandEngine::InstanceIsContinuation() const
{
    return FBand.GetOverFlow() || FBand.GetPartialGeneration();
}

bool TppBandEngine::GenerationDone() const
{
    if (FBand.GetGenerationComplete() || Engine().GetStopPrinting() || FBand.GetOutOfSpace())
        return true;
    // Example: with ptCount and PrintCount 3 the loop stops once Count reaches 3, with ptOne after
    // 1. Otherwise it continues only while the band's print condition bits share a bit with the
    // engine's.
    const int32_t count = FBand.GetCount();
    if (FBand.GetPrintTimes() == ptOne && count >= 1)
        return true;
    if (FBand.GetPrintTimes() == ptCount && count >= FBand.GetPrintCount())
        return true;
    return (FBand.GetPrintCondition() & Engine().GetPrintCondition()) == 0;
}

void TppBandEngine::BeforeGenerate()
{
    if (FBand.SkipsPage(Engine()))
        FBand.SetGenerationComplete(true);
    FBand.DoBeforeGenerate();
}

void TppBandEngine::AfterGenerate()
{
    FBand.DoAfterGenerate();
}

void TppBandEngine::BeforePrint()
{
    // Data synchronisation comes first, so the components' and the band's before-print handlers
    // run after it.
    if (FBand.SynchronizesData())
        Engine().SyncData();
    for (int i = 0; i < FBand.GetObjectCount(); ++i)
        FBand.GetObject(i)->BeforePrint();
    FBand.DoBeforePrint();
}

void TppBandEngine::AdjustStartingPosition()
{
    FBand.AdjustStartingPosition(Engine().GetPageStarted());
}

void TppBandEngine::CalcPrintPosition()
{
    const TppRect &enginePos = Engine().GetPrintPosRect();
    const bool dynamic = FBand.GetPrintHeight() == phDynamic;
    // The page bottom is recomputed for every instance from the engine's page bottom.
    FBand.SetPageBottom(FBand.CalcPageBottom(Engine().GetPageBottom()));

    if (FBand.PlacedAtPageBottom()) {
        // Footers sit at the paper's printable bottom; the engine kept their room free.
        const int32_t start = FBand.GetPageBottom() - FBand.GetmmHeight();
        FBand.SetStartingPosition(start);
        const TppReportHost *report = FBand.GetReport();
        // In that case the function returns before PrintPosRect is set, and OutOfSpace ends the
        // loop.
        if (FBand.GetVisible() && report && start < report->PrinterSetup().GetPageDef().mmMarginTop) {
            // Taller than the page: it can never print.
            FBand.SetOutOfSpace(true);
            return;
        }
        FBand.SetPrintPosRect(TppRect{enginePos.Left, start, enginePos.Right, start + FBand.GetmmHeight()});
        FBand.SetCurrentPosition(start);
        FMaxStretchablePosition = 0;
        FCurrentPartialAdjustment = FBand.GetPartialAdjustment();
        return;
    }

    // Other bands start at the engine's current position. AdjustStartingPosition may move that
    // start down to the band's print position, or it may mark the band out of space.
    FBand.SetStartingPosition(enginePos.Top);
    AdjustStartingPosition();
    if (FBand.GetOutOfSpace())
        return;
    const int32_t start = FBand.GetStartingPosition();
    // A dynamic band needs only its start to fit, a static band its full height. Example: page
    // bottom 250000, start 240000, height 12000 gives 252000, which is past the bottom, so the
    // band is out of space. The sum is taken in 64 bits.
    const int32_t height = dynamic ? 0 : FBand.GetmmHeight();
    if (FBand.GetVisible() && int64_t(FBand.GetPageBottom()) < int64_t(start) + height) {
        FBand.SetOutOfSpace(true);
        return;
    }
    // A dynamic band's rect reaches the page bottom, which is the room it may stretch into.
    FBand.SetPrintPosRect(
        TppRect{enginePos.Left, start, enginePos.Right, dynamic ? FBand.GetPageBottom() : start + FBand.GetmmHeight()});
    FBand.SetCurrentPosition(start);
    FMaxStretchablePosition = 0;
    FCurrentPartialAdjustment = FBand.GetPartialAdjustment();
}

bool TppBandEngine::CountsForReport() const
{
    return !FBand.GetOverFlow() && !FBand.GetPartialGeneration();
}

void TppBandEngine::generateObjects()
{
    // Resumes from the list and index saved by the previous page's instance.
    const int startList = FBand.GetObjectListIndex();
    const int startIndex = FBand.GetObjectIndex();
    // Static components reappear beside a stretching component that continues.
    if (FBand.GetOverFlow() && !FBand.GetPartialGeneration() && startList > ListStatics)
        processQueue(ListStatics, 0);

    bool listSaved = false;
    for (int list = startList; list < ListCount; ++list) {
        const int32_t before = FBand.GetCurrentPosition();
        const size_t queuedBefore = FPrintQueue.size();
        processQueue(list, list == startList ? startIndex : 0);
        // The first list that leaves a component unfinished becomes the resume list; later lists
        // are still generated.
        if (!FBand.GetAllObjectsPrinted() && !listSaved) {
            FBand.SetObjectListIndex(list);
            listSaved = true;
        }
        // If stretchables exist but none of them advanced the position or queued anything, the
        // stretchers and shifters are skipped for this instance.
        if (list == ListStretchables && !FObjectLists[size_t(list)].empty() && FBand.GetCurrentPosition() == before
            && FPrintQueue.size() == queuedBefore)
            break;
    }

    // Overflow means a stretchable component was the first left unfinished and something printed.
    // Any other unfinished case counts as partial generation.
    const bool printed = !FPrintQueue.empty();
    const bool overFlow = FObjectOverFlow && printed;
    FBand.SetOverFlow(overFlow);
    const bool partial = !FBand.GetAllObjectsPrinted() && !overFlow;
    FBand.SetPartialGeneration(partial);
    // Partial adjustment is the smallest top among the carried components. It is 0 when a partial
    // instance printed nothing, and the full band height once the instance is not partial.
    // Example: carried tops 8000 and 12000 give 8000.
    int32_t adjustment = FCurrentPartialAdjustment;
    if (partial && !printed)
        adjustment = 0;
    if (!partial)
        adjustment = FBand.GetmmHeight();
    FBand.SetPartialAdjustment(adjustment);

    // Once everything has printed, the resume point returns to the first component of the first
    // list.
    if (FBand.GetAllObjectsPrinted()) {
        FBand.SetObjectListIndex(0);
        FBand.SetObjectIndex(0);
    }
    // Any carry-over ends this page's loop through OutOfSpace.
    if (partial || overFlow)
        FBand.SetOutOfSpace(true);
}

void TppBandEngine::processQueue(int listIndex, int position)
{
    // CumulativeCurrentPosition collects the lowest component bottom reached in this list,
    // starting from the current position.
    FBand.SetCumulativeCurrentPosition(FBand.GetCurrentPosition());
    const bool completeAtStart = FBand.GetAllObjectsPrinted();
    const auto &list = FObjectLists[size_t(listIndex)];
    for (size_t i = size_t(std::max(position, 0)); i < list.size(); ++i) {
        TppCustomComponent *component = list[i];
        component->Generate();
        // Only components that used space are queued for printing.
        if (component->GetSpaceUsed() > 0)
            FPrintQueue.push_back(component);
        // Every unfinished component lowers the carry-over adjustment; only the first one fixes
        // the resume index.
        if (!component->GetGenerationComplete())
            saveOverFlowObject(component, int(i));
        incrementCurrentPosition(component);
    }
    // The position and the band's space used change only if this list pushed the bottom down;
    // space used is measured from the instance's top.
    if (FBand.GetCumulativeCurrentPosition() != FBand.GetCurrentPosition()) {
        FBand.SetCurrentPosition(FBand.GetCumulativeCurrentPosition());
        FBand.SetSpaceUsed(FBand.GetCurrentPosition() - FBand.GetPrintPosRect().Top);
    }
    // On a partial continuation, the list in which the first unfinished component appears sets the
    // adjustment to that component's top. The bounds check guards the saved index.
    if (FBand.GetPartialGeneration() && completeAtStart && !FBand.GetAllObjectsPrinted()) {
        const size_t resume = size_t(FBand.GetObjectIndex());
        if (resume < list.size())
            FCurrentPartialAdjustment = list[resume]->GetmmTop();
    }
}

void TppBandEngine::saveOverFlowObject(TppCustomComponent *component, int index)
{
    // Only the first unfinished component sets the resume index and decides the kind of
    // carry-over: overflow if it is stretchable, partial generation otherwise.
    if (!FObjectSaved) {
        FBand.SetObjectIndex(index);
        FObjectSaved = true;
        if (component->IsStretchable())
            FObjectOverFlow = true;
        FBand.SetAllObjectsPrinted(false);
    }
    // On the next page the carried components move up so the highest lands at the band's top.
    if (FCurrentPartialAdjustment == 0)
        FCurrentPartialAdjustment = FBand.GetmmHeight();
    // Example: band height 20000 and unfinished tops of 6000 and then 3000 leave 3000.
    FCurrentPartialAdjustment = std::min(FCurrentPartialAdjustment, component->GetmmTop());
}

void TppBandEngine::incrementCurrentPosition(TppCustomComponent *component)
{
    // Only dynamic bands that are not printing a section track the bottom; static bands keep their
    // fixed height.
    if (FBand.GetPrintHeight() != phDynamic || FBand.GetPrintingSection())
        return;
    const bool stretchable = component->IsStretchable();
    // The first stretchable component is recorded even if it used no space. Later ones replace it
    // when their bottom reaches the maximum so far, so on equal bottoms the later component wins.
    if (stretchable && !FBand.GetMaxStretchable())
        FBand.SetMaxStretchable(component);
    if (component->GetSpaceUsed() <= 0)
        return;
    const int32_t bottom = component->GetPrintPosRect().Top + component->GetSpaceUsed();
    FBand.SetCumulativeCurrentPosition(std::max(FBand.GetCumulativeCurrentPosition(), bottom));
    if (stretchable && bottom >= FMaxStretchablePosition) {
        FMaxStretchablePosition = bottom;
        FBand.SetMaxStretchable(component);
    }
}

void TppBandEngine::UpdatePrintPosition()
{
    // Example: start 50000, dynamic space used 12000 and bottom offset 2000 move the engine's
    // position to 64000 and add 14000 to its space used.
    const int32_t used
        = (FBand.GetPrintHeight() == phDynamic ? FBand.GetSpaceUsed() : FBand.GetmmHeight()) + FBand.GetmmBottomOffset();
    FBand.SetSpaceUsed(used);
    const TppRect &enginePos = Engine().GetPrintPosRect();
    const int32_t top = FBand.GetStartingPosition() + used;
    Engine().SetPrintPosition(enginePos.Left, top, enginePos.Right, top);
    Engine().SetSpaceUsed(Engine().GetSpaceUsed() + used);
}

void TppBandEngine::printInstance()
{
    // Nothing draws when the engine is not drawing this page or nothing was queued.
    if (!Engine().GetDrawPage() || FPrintQueue.empty())
        return;
    TppPage *page = Engine().GetPage();
    FBand.PrintBackground(page, FBand.GetCount());
    // The queue follows list order; sorting by the band's child index restores the band's child
    // order, and stable_sort keeps equal indexes in queue order.
    std::stable_sort(FPrintQueue.begin(), FPrintQueue.end(),
                     [this](const TppCustomComponent *a, const TppCustomComponent *b) {
                         return FBand.FindObject(a) < FBand.FindObject(b);
                     });
    for (TppCustomComponent *component : FPrintQueue) {
        component->Print(page);
    }
}

void TppBandEngine::AfterPrint()
{
    for (int i = 0; i < FBand.GetObjectCount(); ++i)
        FBand.GetObject(i)->AfterPrint();
    // A dynamic band that ran out of space without using any is announced to the engine.
    if (FBand.GetPrintHeight() == phDynamic && FBand.GetOutOfSpace() && FBand.GetSpaceUsed() == 0)
        Engine().AnnounceEvent(ppev::EngineOutOfSpace);
    // The band's after-print handlers run unless the instance ended out of space without overflow.
    if (!FBand.GetOutOfSpace() || FBand.GetOverFlow())
        FBand.DoAfterPrint();
}
