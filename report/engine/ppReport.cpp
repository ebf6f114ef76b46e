/*
 * The banded report: it keeps its bands sorted by rank, its groups, a data pipeline, a printer
 * setup and an engine that generates the pages. The engine's page-sent callback hands each
 * finished page to the publisher, and RequestPage drives the engine when the publisher asks for
 * pages. Setters for layout, data and settings mark a property change and call Reset, which also
 * resets the engine unless the report is printing, loading or producing. Loaded resolves stored
 * pipeline names once reading ends, and user names are looked up across the report, its bands'
 * components and the owner's other components.
 */
#include "report/engine/ppReport.h"

#include "report/engine/ppEnginePages.h"
#include "report/publish/ppDrwCmdPage.h"
#include "report/base/ppLanguage.h"

#include "platform/streaming/ClassRegistry.h"
#include "report/data/ppDBList.h"
#include "report/model/ppBands.h"
#include "report/model/ppClass.h"
#include "report/model/ppClassStream.h"
#include "report/model/ppVar.h"
#include "report/model/ppVarCalc.h"
#include "report/base/ppPrintr.h"

#include <algorithm>
#include <mutex>

TppCustomReport::TppCustomReport(plat::Component *owner) : TppProducer(owner)
{
    // Fires on a change of the page definition: the bands are resized to the new page before the
    // reset, so the next run lays out on it.
    FPrinterSetup.OnPageDefChange = [this](TppPrinterSetup *) {
        PropertyChange();
        resizeBands();
        Reset();
    };
    // The engine is set through SetEngine, which hooks its page callbacks; the report relies on
    // those hooks for every page it sends.
    SetEngine(std::make_unique<TppEngine>(*this));
}

TppCustomReport::~TppCustomReport()
{
    BeforeDestruction();
}

// Teardown order matters: the engine, then the pipeline link, then the groups, then the bands, and
// the base class last.
void TppCustomReport::Destroying()
{
    // The engine refers to the bands; it goes first.
    FEngine.reset();
    // Detached so that the pipeline stops notifying a report that is going away.
    if (FDataPipeline)
        FDataPipeline->RemoveEventNotify(this);
    FDataPipeline = nullptr;
    // Groups take their own bands with them.
    FGroups.Clear();
    // Bands go last to first in band order; each frees its components.
    while (!FBands.empty())
        RemoveBand(FBands.back()).reset();
    TppProducer::Destroying();
}

// --- bands ---

TppRelative *TppCustomReport::InsertChild(int position, std::unique_ptr<TppRelative> child)
{
    // Only bands are accepted. On the throw, the child stays in its unique_ptr parameter and is
    // freed when the call unwinds.
    auto *band = dynamic_cast<TppBand *>(child.get());
    if (!band)
        throw EFolvaneError(QStringLiteral("A report holds bands only"));
    // Bands belong to the report's owner, whose form finds them by name.
    if (Owner())
        band->SetOwner(Owner());
    // The base takes ownership and FBands keeps a raw pointer. The band is sorted, attached and
    // announced, and only then is the report reset.
    TppProducer::InsertChild(position, std::move(child));
    FBands.push_back(band);
    // Appending before the stable sort puts a new band after any existing bands of the same rank.
    sortBands();
    band->ReportAttached(this);
    SendEventNotify(band, ppev::BandAdded);
    Reset();
    return band;
}

std::unique_ptr<TppRelative> TppCustomReport::RemoveChild(TppRelative *child)
{
    // The base returns null for a child it does not hold; nothing else changes then.
    std::unique_ptr<TppRelative> taken = TppProducer::RemoveChild(child);
    if (!taken)
        return taken;
    // The cast relies on InsertChild admitting only bands.
    auto *band = static_cast<TppBand *>(taken.get());
    FBands.erase(std::remove(FBands.begin(), FBands.end(), band), FBands.end());
    band->ReportAttached(nullptr);
    if (!IsDestroying()) {
        SendEventNotify(band, ppev::BandRemoved);
        Reset();
    }
    return taken;
}

// A typed form of RemoveChild. It returns null when the band is not a child of this report.
std::unique_ptr<TppBand> TppCustomReport::RemoveBand(TppBand *band)
{
    std::unique_ptr<TppRelative> taken = RemoveChild(band);
    return std::unique_ptr<TppBand>(static_cast<TppBand *>(taken.release()));
}

// Runs after each insertion and each change of Printing, so FBands is always in rank order.
void TppCustomReport::sortBands()
{
    // Ranks are compared as text, ordinally (never by locale); bands of equal rank keep the
    // order in which they were added.
    std::stable_sort(FBands.begin(), FBands.end(),
                     [](const TppBand *a, const TppBand *b) { return QString::compare(a->GetRank(), b->GetRank()) < 0; });
}

// Runs after a change of the page, the column count, the column width or the printer setup.
void TppCustomReport::resizeBands()
{
    for (TppBand *band : FBands)
        band->Resize();
}

namespace {

// A group's bands are written inside the group, not among the report's bands.
bool storedWithGroup(const TppBand *band)
{
    // Only a group band that has a group counts; a group band without one is stored among the
    // report's own bands.
    const auto *groupBand = dynamic_cast<const TppGroupBand *>(band);
    return groupBand && groupBand->GetGroup();
}

} // namespace

// Example: header, detail and footer bands plus one group whose header and footer belong to it
// gives 3 + 1 = 4 children.
int TppCustomReport::StreamChildCount() const
{
    const auto own = std::count_if(FBands.begin(), FBands.end(), [](const TppBand *b) { return !storedWithGroup(b); });
    return static_cast<int>(own) + GetGroupCount();
}

// Index counts down only on the report's own bands; what is left indexes the groups. With 3 own
// bands, index 3 falls through the loop as 0 and returns GetGroup(0).
plat::Component *TppCustomReport::StreamChild(int index) const
{
    // The bands in band order, then the groups, outermost first.
    for (TppBand *band : FBands)
        if (!storedWithGroup(band) && index-- == 0)
            return band;
    return GetGroup(index);
}

// A group read from a stored form goes to AddGroup, after ownership leaves the generic pointer.
// Anything else goes to the base.
void TppCustomReport::AdoptStreamChild(std::unique_ptr<plat::Component> child)
{
    if (auto *group = dynamic_cast<TppGroup *>(child.get())) {
        child.release();
        AddGroup(std::unique_ptr<TppGroup>(group));
        return;
    }
    TppProducer::AdoptStreamChild(std::move(child));
}

// The position is in band order, which is rank order; -1 means the band is not held.
int TppCustomReport::FindBand(const TppBand *band) const
{
    const auto found = std::find(FBands.begin(), FBands.end(), band);
    return found == FBands.end() ? -1 : static_cast<int>(found - FBands.begin());
}

namespace {

// dynamic_cast makes subclasses count as their kind. btNotKnown matches no band.
bool isOfKind(const TppBand &band, TppBandType type)
{
    switch (type) {
    case btHeader: return dynamic_cast<const TppHeaderBand *>(&band);
    case btTitle: return dynamic_cast<const TppTitleBand *>(&band);
    case btColumnHeader: return dynamic_cast<const TppColumnHeaderBand *>(&band);
    case btGroupHeader: return dynamic_cast<const TppGroupHeaderBand *>(&band);
    case btDetail: return dynamic_cast<const TppDetailBand *>(&band);
    case btGroupFooter: return dynamic_cast<const TppGroupFooterBand *>(&band);
    case btColumnFooter: return dynamic_cast<const TppColumnFooterBand *>(&band);
    case btSummary: return dynamic_cast<const TppSummaryBand *>(&band);
    case btFooter: return dynamic_cast<const TppFooterBand *>(&band);
    case btPageStyle: return dynamic_cast<const TppPageStyle *>(&band);
    case btNotKnown: break;
    }
    return false;
}

} // namespace

// Returns the first match in band order. groupIndex matters only for group headers and footers,
// where it must equal the band's GroupNo.
TppBand *TppCustomReport::GetBand(TppBandType type, int groupIndex) const
{
    const bool groupKind = type == btGroupHeader || type == btGroupFooter;
    for (TppBand *band : FBands) {
        if (!isOfKind(*band, type))
            continue;
        if (!groupKind || static_cast<const TppGroupBand *>(band)->GetGroupNo() == groupIndex)
            return band;
    }
    return nullptr;
}

// Edits FDefaultBands itself. The two drops keep repeated calls from adding the column bands
// twice, and the column bands are listed only when Columns is 2 or more. The loop then walks every
// band type and creates each listed type that has no band yet; a type ppCreateBand does not make
// is skipped.
void TppCustomReport::CreateDefaultBands()
{
    auto &defaults = FDefaultBands;
    auto drop = [&](TppBandType t) { defaults.erase(std::remove(defaults.begin(), defaults.end(), t), defaults.end()); };
    drop(btColumnHeader);
    drop(btColumnFooter);
    if (FColumns >= 2) {
        defaults.push_back(btColumnHeader);
        defaults.push_back(btColumnFooter);
    }
    for (int type = btHeader; type <= btNotKnown; ++type) {
        const auto kind = static_cast<TppBandType>(type);
        if (std::find(defaults.begin(), defaults.end(), kind) == defaults.end() || GetBand(kind))
            continue;
        if (std::unique_ptr<TppBand> band = ppCreateBand(kind, Owner()))
            AddBand(std::move(band));
    }
}

// A report with no bands gets the defaults. A detail band is added whenever none exists, even
// after the defaults are made.
void TppBandedReport::ValidateBands()
{
    if (GetBandCount() == 0)
        CreateDefaultBands();
    if (!GetBand(btDetail))
        AddBand(std::make_unique<TppDetailBand>(Owner()));
}

// --- generation ---

void TppCustomReport::Reset()
{
    // The base reset always runs so the publisher is prepared afresh. The engine keeps its state
    // while pages are generated, a definition is read or a run is in progress.
    TppProducer::Reset();
    if (GetPrinting() || IsLoading() || GetProducing() || !FEngine)
        return;
    FEngine->Reset();
}

// A null engine is allowed; every other method checks FEngine before use.
void TppCustomReport::SetEngine(std::unique_ptr<TppCustomEngine> engine)
{
    FEngine = std::move(engine);
    if (!FEngine)
        return;
    FEngine->OnPageSent = [this](TppCustomEngine *) { PageSent(); };
    FEngine->OnPageEnd = [this](TppCustomEngine *) { PageEnded(); };
}

// The publisher receives the engine's current page each time the engine sends one.
void TppCustomReport::PageSent()
{
    Publisher().ReceivePage(*FEngine->GetPage());
}

// Raises OnEndPage and then the EndPage event, and only then checks the limit.
void TppCustomReport::PageEnded()
{
    if (OnEndPage)
        OnEndPage(this);
    SendEventNotify(this, ppev::EndPage);
    // A PageLimit below 1 means no limit. Example: with PageLimit 5, the end of absolute page 5
    // calls PageLimitReached.
    if (FPageLimit >= 1 && FEngine->GetAbsolutePageNo() >= FPageLimit)
        FEngine->PageLimitReached();
}

// CachePages is handed to the publisher only at the start of a fresh generation, while the engine
// is neither initialized nor stopped.
void TppCustomReport::PrintToDevices()
{
    if (FEngine && !FEngine->IsInitialized() && !FEngine->GetStopPrinting())
        Publisher().SetCachePages(GetCachePages());
    TppProducer::PrintToDevices();
}

void TppCustomReport::RequestPage(TppPublisher *aSender, TppPageRequest &aPageRequest)
{
    // The base raises OnPageRequest and event 140 before any page is generated.
    TppProducer::RequestPage(aSender, aPageRequest);
    if (!FEngine)
        return;
    // The scope guard sets Printing back to false on every exit, including a rethrown error.
    SetPrinting(true);
    struct PrintingScope {
        TppCustomReport &report;
        ~PrintingScope() { report.SetPrinting(false); }
    } printing{*this};

    // The engine's page takes the report's printer setup and producer before it is compared or
    // generated.
    TppPage &page = *FEngine->GetPage();
    page.SetPrinterSetup(&FPrinterSetup);
    page.SetProducer(this);
    // A page laid out under another paper must not be served again.
    if (!(page.GetPageDef() == FPrinterSetup.GetPageDef())) {
        // Clearing the publisher and resetting the engine makes the request generate again under
        // the current paper.
        Publisher().Clear();
        FEngine->Reset();
    }
    try {
        // The engine routes its errors through RaiseException.
        FEngine->RequestPage(aPageRequest);
    } catch (...) {
        // Clearing the engine's printing flag and resetting it before the rethrow makes the next
        // request start over.
        FEngine->SetPrinting(false);
        FEngine->Reset();
        throw;
    }
    // After a stop, the engine is reset so that the next run generates from the beginning.
    if (FEngine->GetStopPrinting())
        FEngine->Reset();
    // With ndBlankPage set, a generation that completed with no pages cancels the run.
    if (FEngine->GetGenerateCompleted() && FEngine->GetAbsolutePageCount() == 0 && (FNoDataBehaviors & ppNoData(ndBlankPage)))
        Cancel();
}

// Only a TppEngine whose first pass has completed gives a count; any other engine gives 0.
int32_t TppCustomReport::GetKnownPageCount() const
{
    const auto *engine = dynamic_cast<const TppEngine *>(FEngine.get());
    return engine && engine->GetFirstPassCompleted() ? engine->GetAbsolutePageCount() : 0;
}

void TppCustomReport::StopGenerating()
{
    // The stop is signalled only while the engine is generating.
    if (FEngine && FEngine->GetPrinting())
        FEngine->SetStopPrinting(true);
}

void TppCustomReport::DeviceCreated(TppDevice &aDevice)
{
    // A file device gets the report's text file type and its OnSaveText handler.
    aDevice.SetTextExport(FTextFileType, OnSaveText);
}

void TppCustomReport::SetPrinting(bool printing)
{
    // Only a real change re-sorts the bands.
    if (printing == GetPrinting())
        return;
    TppProducer::SetPrinting(printing);
    // The page style band sorts first while the report prints.
    sortBands();
}

// --- pipeline ---

void TppCustomReport::SetDataPipeline(TppDataPipeline *pipeline)
{
    // Setting the same pipeline again does nothing, so it raises no Reset.
    if (pipeline == FDataPipeline)
        return;
    // The old pipeline is unhooked before the new one is taken, so only one pipeline notifies the
    // report.
    if (FDataPipeline)
        FDataPipeline->RemoveEventNotify(this);
    FDataPipeline = pipeline;
    // The name is kept so that it can be stored and resolved again later.
    FDataPipelineName = pipeline ? pipeline->Name() : QString();
    if (pipeline)
        pipeline->AddEventNotify(this);
    // Reaches Notify's own data-change branch, which resets the report.
    Notify(this, ppopDataChange);
    // While a definition is read, components keep their own pipelines, and AutoStop keeps its
    // stored value.
    if (IsLoading())
        return;
    // Only data-aware components that have a parent pipeline follow the report's pipeline.
    for (TppBand *band : FBands)
        for (int i = 0; i < band->GetObjectCount(); ++i)
            if (TppComponent *c = band->GetObject(i); c->IsDataAware() && c->GetParentDataPipeline())
                c->TppPrintable::SetDataPipeline(pipeline);
    // AutoStop is on exactly when there is no pipeline.
    SetAutoStop(pipeline == nullptr);
    Reset();
}

void TppCustomReport::Notify(TppCommunicator *sender, TppOperationType operation)
{
    // A removed pipeline is forgotten along with its name, and AutoStop turns on. A data change in
    // it resets the report.
    if (FDataPipeline && sender == FDataPipeline) {
        if (operation == ppopRemove) {
            FDataPipeline = nullptr;
            FDataPipelineName.clear();
            SetAutoStop(true);
            Reset();
        } else if (operation == ppopDataChange) {
            Reset();
        }
    } else if (sender == this && operation == ppopDataChange) {
        Reset();
    }
    // The base is told of every notification, after the report's own handling.
    TppProducer::Notify(sender, operation);
}

void TppCustomReport::Loaded()
{
    // Resolved while still loading, so AutoStop keeps its stored value.
    TppDataPipelineList pipelines(this);
    // A report pipeline name that resolves to nothing is left as it is, without an error.
    if (!FDataPipelineName.isEmpty())
        if (TppDataPipeline *p = pipelines.GetPipelineForComponentName(FDataPipelineName))
            SetDataPipeline(p);
    for (TppBand *band : FBands) {
        if (auto *detail = dynamic_cast<TppDetailBand *>(band); detail && !detail->GetDataPipelineName().isEmpty()) {
            TppDataPipeline *p = pipelines.GetPipelineForComponentName(detail->GetDataPipelineName());
            // A detail band whose stored pipeline name resolves to nothing stops the load. The
            // message names the band by Name, or by UserName when Name is empty.
            if (!p)
                throw EDataError(QStringLiteral("%1: DataPipeline \"%2\" names no data pipeline")
                                     .arg(detail->Name().isEmpty() ? detail->GetUserName() : detail->Name(),
                                          detail->GetDataPipelineName()));
            detail->SetDataPipeline(p);
        }
        // A component whose pipeline name resolves to nothing keeps its current pipeline.
        for (int i = 0; i < band->GetObjectCount(); ++i)
            if (TppComponent *c = band->GetObject(i); !c->GetDataPipelineName().isEmpty())
                if (TppDataPipeline *p = pipelines.GetPipelineForComponentName(c->GetDataPipelineName()))
                    c->TppPrintable::SetDataPipeline(p);
    }
    // The base's Loaded runs after all names are resolved.
    TppProducer::Loaded();
}

// --- settings ---

const TppPrinterMetrics *TppCustomReport::printerFor(TppUnitType units) const
{
    // Printer metrics are needed only to convert printer pixels; other units convert without them.
    return units == utPrinterPixels ? GetPrinter() : nullptr;
}

void TppCustomReport::SetAutoStop(bool value)
{
    // Each of these setters acts only on a change: it marks the property change and then resets.
    if (value == FAutoStop)
        return;
    FAutoStop = value;
    PropertyChange();
    Reset();
}

void TppCustomReport::SetPassSetting(TppPassSettingType value)
{
    if (value == FPassSetting)
        return;
    FPassSetting = value;
    PropertyChange();
    Reset();
}

void TppCustomReport::SetPageLimit(int32_t value)
{
    if (value == FPageLimit)
        return;
    FPageLimit = value;
    PropertyChange();
    Reset();
}

void TppCustomReport::SetColumns(int32_t value)
{
    // Values below 1 are raised to 1, so 0 or -3 both give one column.
    value = std::max(value, 1);
    if (value == FColumns)
        return;
    FColumns = value;
    PropertyChange();
    resizeBands();
    Reset();
}

int32_t TppCustomReport::GetmmColumnWidth() const
{
    const int32_t printable = GetmmPrintableWidth();
    // Example: a stored width of 250000 with a printable width of 190000 reads as 190000. A
    // printable width of 0 or less returns the stored width.
    return printable > 0 ? std::min(FColumnWidth, printable) : FColumnWidth;
}

void TppCustomReport::SetmmColumnWidth(int32_t value)
{
    if (value == FColumnWidth)
        return;
    FColumnWidth = value;
    PropertyChange();
    // During loading the bands are not resized; the reset still runs.
    if (!IsLoading())
        resizeBands();
    Reset();
}

float TppCustomReport::GetColumnWidth() const
{
    // Widths are stored in thousandths of a millimetre and shown in the report's Units.
    return ppFromMMThousandths(GetmmColumnWidth(), FUnits, pprtHorizontal, printerFor(FUnits));
}

void TppCustomReport::SetColumnWidth(float value)
{
    SetmmColumnWidth(ppToMMThousandths(value, FUnits, pprtHorizontal, printerFor(FUnits)));
}

// Positions are stored as thousandths of a millimetre; the caller gets a converted copy.
QStringList TppCustomReport::GetColumnPositions() const
{
    QStringList shown = FColumnPositions;
    ppStringsFromMMThousandths(shown, FUnits, pprtHorizontal, printerFor(FUnits));
    return shown;
}

void TppCustomReport::SetColumnPositions(const QStringList &positions)
{
    QStringList microns = positions;
    ppStringsToMMThousandths(microns, FUnits, pprtHorizontal, printerFor(FUnits));
    SetmmColumnPositions(microns);
}

void TppCustomReport::SetmmColumnPositions(const QStringList &positions)
{
    FColumnPositions = positions;
    PropertyChange();
    Reset();
}

void TppCustomReport::SetNoDataBehaviors(TppNoDataBehaviors value)
{
    const TppNoDataBehaviors page = ppNoData(ndBlankPage), report = ppNoData(ndBlankReport);
    // ndBlankPage and ndBlankReport exclude each other. Example: old set {ndBlankPage}, new value
    // {ndBlankPage, ndBlankReport}: ndBlankPage is dropped and ndBlankReport kept.
    if ((value & page) && (value & report)) {
        // The one the old set did not hold is the one just added.
        value &= (FNoDataBehaviors & page) ? ~page : ~report;
    }
    // When neither is set, ndBlankPage is added. Example: {ndMessageOnPage} becomes {ndBlankPage},
    // since ndBlankPage then removes ndMessageOnPage.
    if (!(value & (page | report)))
        value |= page;
    if (value & page)
        value &= ~ppNoData(ndMessageOnPage);
    FNoDataBehaviors = value;
    PropertyChange();
    Reset();
}

void TppCustomReport::SetUnits(TppUnitType units)
{
    // Only the unit of display changes, so there is no reset; the printer setup and the bands
    // follow.
    FUnits = units;
    FPrinterSetup.SetUnits(units);
    for (TppBand *band : FBands)
        band->SetUnits(units);
}

void TppCustomReport::SetPrinterSetup(const TppPrinterSetup &setup)
{
    // Assign raises no events; the bands follow the new page here.
    FPrinterSetup.Assign(setup);
    PropertyChange();
    resizeBands();
    Reset();
}

const TppPrinterMetrics *TppCustomReport::GetPrinter() const
{
    // The report's printer metrics come from the shared ppPrinter.
    return ppPrinter();
}

// --- names ---

TppCommunicator *TppCustomReport::FindUserObject(const QString &name)
{
    // Every comparison ignores case. The report comes first, then each band and its components in
    // band order, then the owner's other objects.
    if (GetUserName().compare(name, Qt::CaseInsensitive) == 0)
        return this;
    for (TppBand *band : FBands) {
        if (band->GetUserName().compare(name, Qt::CaseInsensitive) == 0)
            return band;
        for (int i = 0; i < band->GetObjectCount(); ++i)
            if (TppComponent *c = band->GetObject(i); c->GetUserName().compare(name, Qt::CaseInsensitive) == 0)
                return c;
    }
    // Another object of the owner, unless it is part of a report (two reports of one owner may
    // reuse component names).
    if (plat::Component *owner = Owner()) {
        for (int i = 0; i < owner->ComponentCount(); ++i) {
            auto *c = dynamic_cast<TppCommunicator *>(owner->Components(i));
            if (!c || c->GetUserName().compare(name, Qt::CaseInsensitive) != 0)
                continue;
            // The first owner component with the name decides. A band or report component there
            // answers none, since another report may hold it.
            if (dynamic_cast<TppBand *>(c) || dynamic_cast<TppComponent *>(c))
                return nullptr;
            return c;
        }
    }
    return nullptr;
}

// The report's own search decides, with no index: its components are few next to the
// objects of a form, and its rules for the owner's components are its own.
bool TppCustomReport::IsUserNameFreeFor(TppCommunicator *asker, const QString &name)
{
    // A name held by the asker itself counts as free, so keeping one's own name succeeds.
    TppCommunicator *holder = FindUserObject(name);
    return !holder || holder == asker;
}

int64_t TppCustomReport::FirstNumberToTry(const QString &)
{
    // Unique names are numbered from 1.
    return 1;
}

// The prefix is the class name without its first three characters; for example, "TppShape" gives
// "Shape".
QString TppCustomReport::GetUniqueUserName(TppCommunicator *component)
{
    const plat::ClassInfo *info = component->GetClassInfo();
    const QString prefix = component->ClassName().mid(3);
    std::vector<int64_t> used;
    for (TppBand *band : FBands)
        for (int i = 0; i < band->GetObjectCount(); ++i)
            if (TppComponent *c = band->GetObject(i); c != component && info && info->IsInstance(*c))
                if (const int64_t n = NumberAfterPrefix(c->GetUserName(), prefix))
                    used.push_back(n);
    // Starting from the number SmallestMissing picks, candidates are tried upward until the whole
    // report, bands and owner included, finds the name free.
    for (int64_t n = SmallestMissing(used);; ++n) {
        const QString candidate = prefix + QString::number(n);
        TppCommunicator *holder = FindUserObject(candidate);
        if (!holder || holder == component)
            return candidate;
    }
}

// --- stored form ---

namespace {
const QStringList &noDataNames()
{
    // The names under which the NoDataBehaviors set is stored.
    static const QStringList names{QStringLiteral("ndMessageDialog"), QStringLiteral("ndMessageOnPage"),
                                   QStringLiteral("ndBlankPage"), QStringLiteral("ndBlankReport")};
    return names;
}
const QStringList &unitNames()
{
    // The names under which Units is stored.
    static const QStringList names{QStringLiteral("utScreenPixels"), QStringLiteral("utInches"),
                                   QStringLiteral("utMillimeters"), QStringLiteral("utPrinterPixels"),
                                   QStringLiteral("utMMThousandths")};
    return names;
}
} // namespace

void TppCustomReport::SetLanguage(TppLanguageType language)
{
    // Refused while printing. Otherwise the language is applied by name, and SetLanguageID sets
    // FLanguage again from that name.
    if (GetPrinting())
        return;
    FLanguage = language;
    SetLanguageID(ppConvertLanguage(ppLanguageTypeName(language)));
}

void TppCustomReport::SetLanguageID(const QString &languageName)
{
    TppResourceManager *manager = ppResourceManager();
    // When the manager refuses the name, nothing changes outside loading. During loading the
    // manager falls back to "Default", yet the report still keeps the requested name.
    if (!manager->SetLanguage(languageName, ppGetLanguageExtForName(languageName))) {
        if (!IsLoading())
            return;
        manager->SetLanguage(QStringLiteral("Default"), QStringLiteral("dft"));
    }
    FLanguageID = languageName;
    FLanguage = ppRevertLanguage(languageName);
}

void ppRegisterReportClasses()
{
    // Registration runs once even when called again or from several threads.
    static std::once_flag once;
    std::call_once(once, [] {
        // The classes the report's stored form refers to are registered before the report itself.
        ppRegisterBandClasses();
        ppRegisterGroupClasses();
        ppRegisterVariableClasses();
        ppRegisterCalcClasses();
        ppRegisterProducerClass();
        ppRegisterPrinterSetupClass();
        ppRegisterPreviewFormSettingsClass();
        plat::ClassBuilder<TppOutlineSettings>(QStringLiteral("TppOutlineSettings"))
            .Boolean(QStringLiteral("CreateNode"), [](const TppOutlineSettings &s) { return s.CreateNode; },
                     [](TppOutlineSettings &s, bool v) { s.CreateNode = v; }, std::nullopt)
            .Boolean(QStringLiteral("CreatePageNodes"), [](const TppOutlineSettings &s) { return s.CreatePageNodes; },
                     [](TppOutlineSettings &s, bool v) { s.CreatePageNodes = v; }, std::nullopt)
            .Boolean(QStringLiteral("Enabled"), [](const TppOutlineSettings &s) { return s.Enabled; },
                     [](TppOutlineSettings &s, bool v) { s.Enabled = v; }, std::nullopt)
            .Boolean(QStringLiteral("Visible"), [](const TppOutlineSettings &s) { return s.Visible; },
                     [](TppOutlineSettings &s, bool v) { s.Visible = v; }, std::nullopt)
            .Register();
        plat::ClassBuilder<TppTextSearchSettings>(QStringLiteral("TppTextSearchSettings"))
            .String(QStringLiteral("DefaultString"), [](const TppTextSearchSettings &s) { return s.DefaultString; },
                    [](TppTextSearchSettings &s, const QString &v) { s.DefaultString = v; }, std::nullopt)
            .Boolean(QStringLiteral("Enabled"), [](const TppTextSearchSettings &s) { return s.Enabled; },
                     [](TppTextSearchSettings &s, bool v) { s.Enabled = v; }, std::nullopt)
            .Register();
        plat::ClassBuilder<TppCustomReport> report(QStringLiteral("TppCustomReport"), QStringLiteral("TppProducer"));
        // The pipeline is stored by name (as "DataPipeline" and as "DataPipelineName") and
        // resolved through the report's pipeline list once everything is read.
        auto pipelineName = [](TppCustomReport &r, const plat::StreamValue &v) { r.SetDataPipelineName(ppStreamName(v)); };
        report.Legacy(QStringLiteral("DataPipeline"), pipelineName)
            .Reference<TppDataPipeline>(QStringLiteral("DataPipeline"), &TppCustomReport::GetDataPipeline,
                                        &TppCustomReport::SetDataPipeline)
            .Boolean(QStringLiteral("AutoStop"), &TppCustomReport::GetAutoStop, &TppCustomReport::SetAutoStop, true)
            .Integer(QStringLiteral("Columns"), &TppCustomReport::GetColumns, &TppCustomReport::SetColumns, 1)
            .Strings(QStringLiteral("ColumnPositions"), &TppCustomReport::GetmmColumnPositions,
                     &TppCustomReport::SetmmColumnPositions)
            .Set(QStringLiteral("NoDataBehaviors"), noDataNames(), &TppCustomReport::GetNoDataBehaviors,
                 &TppCustomReport::SetNoDataBehaviors, ppNoData(ndBlankPage))
            .Nested<TppOutlineSettings>(QStringLiteral("OutlineSettings"), [](TppCustomReport &r) { return &r.OutlineSettings(); })
            .Nested<TppPrinterSetup>(QStringLiteral("PrinterSetup"), [](TppCustomReport &r) { return &r.PrinterSetup(); })
            .Integer(QStringLiteral("PageLimit"), &TppCustomReport::GetPageLimit, &TppCustomReport::SetPageLimit)
            .Nested<TppPreviewFormSettings>(QStringLiteral("PreviewFormSettings"),
                                            [](TppCustomReport &r) { return &r.PreviewFormSettings(); })
            .Enum(QStringLiteral("PassSetting"), {QStringLiteral("psOnePass"), QStringLiteral("psTwoPass")},
                  &TppCustomReport::GetPassSetting, &TppCustomReport::SetPassSetting, std::optional(psOnePass))
            .Enum(QStringLiteral("TextFileType"), ppFileTypeNames(), &TppCustomReport::GetTextFileType,
                  &TppCustomReport::SetTextFileType, std::optional(ftComma))
            .Nested<TppTextSearchSettings>(QStringLiteral("TextSearchSettings"),
                                           [](TppCustomReport &r) { return &r.TextSearchSettings(); })
            .Enum(QStringLiteral("Units"), unitNames(), &TppCustomReport::GetUnits, &TppCustomReport::SetUnits,
                  std::optional(utInches))
            .String(QStringLiteral("LanguageID"), &TppCustomReport::GetLanguageID, &TppCustomReport::SetLanguageID,
                    QStringLiteral("Default"))
            // Old definitions stored only the language's identifier ("lgGerman").
            .Legacy(QStringLiteral("Language"),
                    [](TppCustomReport &r, const plat::StreamValue &v) {
                        r.SetLanguageID(ppConvertLanguage(ppStreamName(v)));
                    })
            .String(QStringLiteral("Version"), &TppCustomReport::GetVersion, &TppCustomReport::SetVersion, std::nullopt)
            .Legacy(QStringLiteral("UserName"), [](TppCustomReport &, const plat::StreamValue &) {})
            .Legacy(QStringLiteral("RulerUnits"), [](TppCustomReport &r, const plat::StreamValue &v) {
                // The stored ruler unit becomes Units, with the current Units passed to the
                // conversion.
                r.SetUnits(ppUnitsFromRulerUnits(ppStreamName(v), r.GetUnits()));
            });
        ppMicrons(report, QStringLiteral("mmColumnWidth"), &TppCustomReport::GetmmColumnWidth,
                  &TppCustomReport::SetmmColumnWidth);
        report.Legacy(QStringLiteral("DataPipelineName"), pipelineName)
            .Reference<TppDataPipeline>(QStringLiteral("DataPipelineName"), &TppCustomReport::GetDataPipeline,
                                        &TppCustomReport::SetDataPipeline);
        report.Register();
        // TppBandedReport and TppReport add no stored properties of their own.
        plat::ClassBuilder<TppBandedReport>(QStringLiteral("TppBandedReport"), QStringLiteral("TppCustomReport")).Register();
        plat::ClassBuilder<TppReport>(QStringLiteral("TppReport"), QStringLiteral("TppBandedReport")).Register();
    });
}
