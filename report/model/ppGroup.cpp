/*
 * Implements groups: the constructor makes the header and footer bands and passes them to
 * takeBand, joinReport and leaveReport move their ownership between the group and its report, and
 * Loaded turns stored names into the pipeline and break component once a report exists. Setters
 * keep the layout options exclusive and reset the report after each change. SavePage and
 * RestorePage copy record 0 of every cacheable of the engine through TppGroupSnapshot.
 * SaveToCache, RestoreFromCache and UpdatePageCount read and write one GroupRecord per page in the
 * group's state cache.
 */
#include "report/model/ppGroup.h"

#include "report/base/ppLanguage.h"
#include "report/base/ppUtils.h"
#include "report/data/ppDB.h"
#include "report/data/ppDBList.h"
#include "report/model/ppCtrlsText.h"
#include "report/model/ppEngineHost.h"
#include "report/model/ppReportHost.h"
#include "report/publish/ppDrwCmdPage.h"

#include <QBuffer>
#include <algorithm>

namespace {

// The group's record in the state cache. DetailCount is kept too: a page generated again must
// hide a footer of one detail exactly as the first time.
struct GroupRecord {
    int32_t FirstPageNo;
    int32_t LastPageNo;
    // Compared by UpdatePageCount to tell which cached pages belong to the group run now being
    // generated.
    int32_t BreakNo;
    int32_t FirstColumn;
    int32_t DetailCount;
    uint8_t Breaking;
    uint8_t KeptTogether;
    // Set to 1 by SaveToCache; RestoreFromCache ignores a record whose Valid is 0, and
    // UpdatePageCount stops at one.
    uint8_t Valid;
};

} // namespace

namespace {
// Where a cacheable's records live while the report's state cache owns it.
struct CachePlace {
    QIODevice *Stream;
    // Taken from the cacheable before fn runs and set back on it afterwards, one cacheable at a
    // time.
    int32_t Position, Count, PageCount;
};
} // namespace

// The snapshot is record 0 of each cacheable, kept in a buffer of its own; the cacheables' places
// in the report's state cache are put back afterwards, so the page records are never touched.
class TppGroupSnapshot {
public:
    template <class Fn>
    void Run(const std::vector<TppCacheable *> &cacheables, Fn fn)
    {
        // Buffers only grow and are matched to cacheables by index, so SavePage and RestorePage
        // depend on GetCacheables listing the cacheables in the same order each time.
        if (FBuffers.size() < cacheables.size())
            FBuffers.resize(cacheables.size());
        for (size_t i = 0; i < cacheables.size(); ++i) {
            TppCacheable *object = cacheables[i];
            // Each buffer is made and opened once, then reused by later runs, so a restore reads
            // what the last save wrote into that slot.
            if (!FBuffers[i]) {
                FBuffers[i] = std::make_unique<QBuffer>();
                FBuffers[i]->open(QIODevice::ReadWrite);
            }
            const CachePlace place{object->GetCacheStream(), object->GetCachePosition(), object->GetCacheCount(),
                                   object->GetCachePageCount()};
            object->SetCacheStream(FBuffers[i].get());
            // Position 0, one record and no pages make record 0 the start of the private buffer,
            // whatever the cacheable's place in the report's cache was.
            object->SetCachePosition(0);
            object->SetCacheCount(1);
            object->SetCachePageCount(0);
            fn(*object);
            // The report's cache place is put back so later page records go to the shared stream
            // again.
            object->SetCacheStream(place.Stream);
            object->SetCachePosition(place.Position);
            object->SetCacheCount(place.Count);
            object->SetCachePageCount(place.PageCount);
        }
    }

private:
    // One buffer per cacheable slot, owned by the snapshot and kept for the group's lifetime.
    std::vector<std::unique_ptr<QBuffer>> FBuffers;
};

// --- TppGroup ----------------------------------------------------------------------------------------

TppGroup::TppGroup(plat::Component *owner) : TppCacheable(owner)
{
    // Every per-page record of this group is one GroupRecord.
    SetCacheRecordSize(int32_t(sizeof(GroupRecord)));
    auto header = std::make_unique<TppGroupHeaderBand>(owner);
    auto footer = std::make_unique<TppGroupFooterBand>(owner);
    FHeaderBand = header.get();
    FFooterBand = footer.get();
    // takeBand gives each band its group number and its group band engine, and registers it for
    // notifications.
    takeBand(FHeaderBand);
    takeBand(FFooterBand);
    // With no report yet, the group owns both bands; joinReport later hands them to the report.
    FOwnedHeader = std::move(header);
    FOwnedFooter = std::move(footer);
}

// --- stored form -------------------------------------------------------------------------------------

int TppGroup::StreamChildCount() const
{
    // Counts only the bands present, so a band removed through Notify is neither streamed nor
    // counted.
    return (FHeaderBand ? 1 : 0) + (FFooterBand ? 1 : 0);
}

plat::Component *TppGroup::StreamChild(int index) const
{
    // Skips the missing header: with only a footer, the count is 1 and index 0 becomes 1, which
    // returns the footer.
    if (!FHeaderBand)
        ++index;
    return index == 0 ? static_cast<plat::Component *>(FHeaderBand) : static_cast<plat::Component *>(FFooterBand);
}

void TppGroup::AdoptStreamChild(std::unique_ptr<plat::Component> child)
{
    // Only a header or footer band is accepted; anything else goes to the base class.
    auto *band = dynamic_cast<TppGroupBand *>(child.get());
    auto *header = dynamic_cast<TppGroupHeaderBand *>(band);
    auto *footer = dynamic_cast<TppGroupFooterBand *>(band);
    if (!header && !footer) {
        TppCacheable::AdoptStreamChild(std::move(child)); // refuses it
        return;
    }
    // The band the group was created with gives way to the stored one.
    TppGroupBand *old = header ? static_cast<TppGroupBand *>(FHeaderBand) : static_cast<TppGroupBand *>(FFooterBand);
    // The slot that owns the band while the group is outside a report.
    std::unique_ptr<TppRelative> &owned = header ? FOwnedHeader : FOwnedFooter;
    // The old band stops notifying, loses its group and leaves the report if it is a child of it.
    if (old) {
        RemoveNotify(old);
        old->SetGroup(nullptr, -1);
        if (FReport && old->GetReport() == FReport)
            (void)FReport->AsRelative()->RemoveChild(old);
    }
    // Destroys the old band if the group still owned it; then ownership of the stored band moves
    // from child into the same slot.
    owned.reset();
    child.release();
    owned.reset(band);
    if (header)
        FHeaderBand = header;
    else
        FFooterBand = footer;
    // The stored band gets this group, its group number and a new band engine.
    takeBand(band);
    // Inside a report the band becomes a report child, as joinReport does, and captions follow the
    // new band.
    if (FReport) {
        FReport->AsRelative()->AddChild(std::move(owned));
        refreshBands();
    }
}

void TppGroup::Loaded()
{
    if (FReport) {
        // The pipeline is stored by component name and can only be found once the report's
        // pipelines exist.
        if (!FDataPipelineName.isEmpty()) {
            TppDataPipelineList pipelines(FReport->AsRelative());
            if (TppDataPipeline *pipeline = pipelines.GetPipelineForComponentName(FDataPipelineName))
                SetDataPipeline(pipeline);
        }
        // Runs before the break component lookup so a name kept in FieldName is already in
        // FBreakName.
        convertOldForm();
        // SetBreakName skips the lookup while loading, so it is done here.
        if (FBreakType == btCustomField && !FBreakComponent)
            lookupBreakComponent();
        refreshBands();
    }
    // The base class's Loaded runs even without a report, after the group's own fix-ups.
    TppCacheable::Loaded();
}

void TppGroup::convertOldForm()
{
    // The oldest definitions named the break field as FieldName.
    if (FBreakName.isEmpty() && !FFieldName.isEmpty())
        FBreakName = FFieldName;
    // Definitions written before the micron thresholds knew one reprint setting and one threshold
    // (in the report's units) for pages and columns alike.
    if (FCurrentForm)
        return;
    // The single old settings are copied to both page and column forms.
    FNewColumn = FNewPage;
    FReprintOnSubsequentPage = FReprintOnSubsequentColumn = FReprintOnSubsequent;
    const TppUnitType units = FReport->GetUnits();
    // The old threshold, in report units, becomes thousandths of a millimetre using the report's
    // printer for that unit.
    FNewPageThreshold = FNewColumnThreshold =
        ppToMMThousandths(FOldThreshold, units, pprtVertical, FReport->printerFor(units));
}

TppGroup::~TppGroup()
{
    BeforeDestruction();
}

void TppGroup::Destroying()
{
    if (FDataPipeline)
        RemoveNotify(FDataPipeline);
    if (FBreakComponent)
        RemoveNotify(FBreakComponent);
    // The bands go with the group, out of the report first.
    for (TppGroupBand *band : {static_cast<TppGroupBand *>(FHeaderBand), static_cast<TppGroupBand *>(FFooterBand)}) {
        if (!band)
            continue;
        RemoveNotify(band);
        band->SetGroup(nullptr, -1);
        if (FReport && band->GetReport() == FReport)
            (void)FReport->AsRelative()->RemoveChild(band);
    }
    // Cleared first so no later notification reaches a band being destroyed.
    FHeaderBand = nullptr;
    FFooterBand = nullptr;
    FOwnedHeader.reset();
    FOwnedFooter.reset();
    FPage.reset();
    TppCacheable::Destroying();
}

void TppGroup::Notify(TppCommunicator *sender, TppOperationType operation)
{
    TppCacheable::Notify(sender, operation);
    // Only removals matter: each pointer to a removed object is cleared so it is never used
    // afterwards.
    if (operation != ppopRemove)
        return;
    if (sender == FHeaderBand)
        FHeaderBand = nullptr;
    if (sender == FFooterBand)
        FFooterBand = nullptr;
    if (sender == FBreakComponent)
        FBreakComponent = nullptr;
    // Losing the pipeline changes the data the report was built from, so the report is reset.
    if (sender == FDataPipeline) {
        FDataPipeline = nullptr;
        resetReport();
    }
}

int32_t TppGroup::GetGroupNo() const
{
    // -1 when the group has no report or the report has no group list.
    return FReport && FReport->Groups() ? FReport->Groups()->IndexOf(this) : -1;
}

void TppGroup::joinReport(TppReportHost *report)
{
    FReport = report;
    // After the move both owned pointers are empty; from now on the report owns the bands.
    for (std::unique_ptr<TppRelative> *owned : {&FOwnedHeader, &FOwnedFooter})
        if (*owned)
            report->AsRelative()->AddChild(std::move(*owned));
    // A custom-field break needs the report's components, which are reachable only now.
    if (FBreakType == btCustomField)
        lookupBreakComponent();
}

void TppGroup::leaveReport()
{
    if (FReport) {
        // A band is taken back only while it is still a child of this report, so a band already
        // gone is left alone.
        if (FHeaderBand && FHeaderBand->GetReport() == FReport)
            FOwnedHeader = FReport->AsRelative()->RemoveChild(FHeaderBand);
        if (FFooterBand && FFooterBand->GetReport() == FReport)
            FOwnedFooter = FReport->AsRelative()->RemoveChild(FFooterBand);
    }
    FReport = nullptr;
    FEngine = nullptr;
    // Without a report the bands get group number -1 and a caption from the group-less
    // description.
    refreshBands();
}

void TppGroup::refreshBands()
{
    const int32_t groupNo = GetGroupNo();
    for (TppGroupBand *band : {static_cast<TppGroupBand *>(FHeaderBand), static_cast<TppGroupBand *>(FFooterBand)}) {
        if (!band)
            continue;
        band->SetGroup(this, groupNo);
        // Captions are refreshed together with the group number, since the description includes
        // it.
        band->SetCaption(band->GetDescription());
    }
}

void TppGroup::resetReport()
{
    // Nothing is reset while loading, when settings are still being read in.
    if (FReport && !IsLoading())
        FReport->Reset();
}

QString TppGroup::GetBreakAlias() const
{
    // The alias only exists for a data-field break with a pipeline; otherwise the stored name is
    // used unchanged.
    if (FBreakType == btDataField && FDataPipeline && !FBreakName.isEmpty())
        return FDataPipeline->FieldAliasForFieldName(FBreakName);
    return FBreakName;
}

QString TppGroup::GetDescription() const
{
    if (!FReport)
        return {};
    QString what;
    // A custom-field break shows the user name of its text component, empty when none is set.
    if (FBreakType == btCustomField) {
        if (auto *text = dynamic_cast<TppCustomText *>(FBreakComponent))
            what = text->GetUserName();
    } else {
        what = GetBreakAlias();
    }
    // Example: group 1 breaking on a field whose alias is Customer gives string 331 followed by "
    // [1]: Customer".
    return ppLoadStr(331) + QStringLiteral(" [%1]: ").arg(GetGroupNo()) + what;
}

// --- settings ----------------------------------------------------------------------------------------

void TppGroup::SetBreakType(TppBreakType value)
{
    // A group being read has no report yet.
    if (value == FBreakType || (!IsLoading() && (!FReport || FReport->GetPrinting())))
        return;
    FBreakType = value;
    // Only a custom-field break keeps a component; any other type drops it and its notification.
    if (FBreakComponent && value != btCustomField) {
        RemoveNotify(FBreakComponent);
        FBreakComponent = nullptr;
    }
    resetReport();
}

void TppGroup::SetBreakName(const QString &name)
{
    if (name == FBreakName)
        return;
    FBreakName = name;
    // While loading, Loaded does the lookup once the report exists.
    if (FBreakType == btCustomField && !IsLoading())
        lookupBreakComponent();
    resetReport();
    refreshBands();
}

void TppGroup::lookupBreakComponent()
{
    // The previous component stops notifying before a new one is looked for.
    if (FBreakComponent)
        RemoveNotify(FBreakComponent);
    FBreakComponent = nullptr;
    // Without a report or a name there is nothing to look up, and the break component stays empty.
    if (!FReport || FBreakName.isEmpty())
        return;
    TppRelative *report = FReport->AsRelative();
    // Bands in band order, then components in drawing order; the platform name counts exactly.
    for (int i = 0; i < report->GetChildCount() && !FBreakComponent; ++i) {
        auto *band = dynamic_cast<TppBand *>(report->GetChildForIndex(i));
        for (int j = 0; band && j < band->GetObjectCount(); ++j)
            if (band->GetObject(j)->Name() == FBreakName) {
                FBreakComponent = band->GetObject(j);
                break;
            }
    }
    // A match that is not a text component is dropped along with the name, as is no match at all.
    if (!dynamic_cast<TppCustomText *>(FBreakComponent)) {
        FBreakComponent = nullptr;
        FBreakName.clear();
        return;
    }
    AddNotify(FBreakComponent);
    // A renamed break component keeps its group.
    AddEvent(ppev::NameChange);
    // The group gets the component's name change events so it can follow a rename.
    FBreakComponent->AddEventNotify(this);
}

void TppGroup::SetDataPipeline(TppDataPipeline *pipeline)
{
    if (pipeline == FDataPipeline)
        return;
    if (FDataPipeline)
        RemoveNotify(FDataPipeline);
    FDataPipeline = pipeline;
    // Registered so Notify clears the pointer if the pipeline is removed.
    if (pipeline)
        AddNotify(pipeline);
    resetReport();
    refreshBands();
}

void TppGroup::SetKeepTogether(bool value)
{
    FKeepTogether = value;
    // Turning the option on switches the others off, except while loading, where stored values
    // stay as read; turning it off changes nothing else.
    if (value && !IsLoading())
        FNewPage = FNewColumn = FPreventOrphans = false;
    resetReport();
}

void TppGroup::SetNewPage(bool value)
{
    FNewPage = value;
    // NewPage and NewColumn may be on together; each turns off only KeepTogether and
    // PreventOrphans.
    if (value && !IsLoading())
        FKeepTogether = FPreventOrphans = false;
    resetReport();
}

void TppGroup::SetNewColumn(bool value)
{
    FNewColumn = value;
    if (value && !IsLoading())
        FKeepTogether = FPreventOrphans = false;
    resetReport();
}

void TppGroup::SetPreventOrphans(bool value)
{
    FPreventOrphans = value;
    if (value && !IsLoading())
        FNewPage = FNewColumn = FKeepTogether = false;
    resetReport();
}

void TppGroup::SetStartOnOddPage(bool value)
{
    FStartOnOddPage = value;
    // Through SetNewPage, switching this on also switches off KeepTogether and PreventOrphans;
    // switching it off leaves NewPage as it was.
    if (value)
        SetNewPage(true);
}

void TppGroup::SetmmNewPageThreshold(int32_t value)
{
    FNewPageThreshold = value;
    resetReport();
}

void TppGroup::SetmmNewColumnThreshold(int32_t value)
{
    FNewColumnThreshold = value;
    resetReport();
}

void TppGroup::SetReprintOnSubsequentPage(bool value)
{
    FReprintOnSubsequentPage = value;
    resetReport();
}

void TppGroup::SetReprintOnSubsequentColumn(bool value)
{
    FReprintOnSubsequentColumn = value;
    resetReport();
}

void TppGroup::SetResetPageNo(bool value)
{
    FResetPageNo = value;
    resetReport();
}

// --- snapshots --------------------------------------------------------------------------------------

void TppGroup::SavePage()
{
    // FResettingCache keeps a save started from a cacheable's own SaveToCache from starting
    // another.
    if (!FEngine || FResettingCache)
        return;
    FResettingCache = true;
    if (!FSnapshot)
        FSnapshot = std::make_unique<TppGroupSnapshot>();
    std::vector<TppCacheable *> cacheables;
    FEngine->GetCacheables(cacheables);
    // Cleared before saving so the group's record 0 in the snapshot holds KeptTogether as false.
    FKeptTogether = false;
    // Every cacheable writes its state as record 0 of its own snapshot buffer.
    FSnapshot->Run(cacheables, [](TppCacheable &object) { object.SaveToCache(0); });
    FResettingCache = false;
    // The page copy is made once and overwritten by each later save.
    if (!FPage)
        FPage = std::make_unique<TppPage>();
    if (TppPage *page = FEngine->GetPage())
        FPage->Assign(*page);
}

void TppGroup::RestorePage()
{
    // Nothing happens unless SavePage has made both the snapshot and the page copy.
    if (!FEngine || !FSnapshot || !FPage)
        return;
    std::vector<TppCacheable *> cacheables;
    FEngine->GetCacheables(cacheables);
    // Read back in the order SavePage wrote, then the pipelines are put back to match the restored
    // state.
    FSnapshot->Run(cacheables, [](TppCacheable &object) { object.RestoreFromCache(0); });
    FEngine->RestorePipelineState();
    if (TppPage *page = FEngine->GetPage())
        page->Assign(*FPage);
}

// --- page numbers and files ------------------------------------------------------------------------

void TppGroup::UpdatePageCount(int32_t absolutePageNo)
{
    FLastPageNo = absolutePageNo;
    // Pages of this group already cached learn the new last page, so generating them again
    // shows the final count.
    for (int32_t page = GetCachePageCount(); page >= 0 && GetCacheStream(); --page) {
        GroupRecord record{};
        ReadRecordFromCache(page, &record);
        // Example: if record 2 was written for break 1 while FBreakNo is 2, that page belongs to
        // the previous group and the walk ends there.
        if (!record.Valid || record.BreakNo != FBreakNo)
            break;
        record.FirstPageNo = FFirstPageNo;
        record.LastPageNo = FLastPageNo;
        WriteRecordToCache(page, &record);
    }
}

void TppGroup::ProcessNewFile()
{
    if (!FEngine || !FEngine->GetPage())
        return;
    TppPage &page = *FEngine->GetPage();
    // The suffix starts as the break value; the callback and then the header's event handlers may
    // change it.
    QString suffix = FBreakValue;
    if (OnGetFileSuffix)
        OnGetFileSuffix(FHeaderBand, suffix);
    TppParameterList params;
    // Handlers get a pointer to the suffix, so a change they make is the one stored on the page.
    params.Add(QStringLiteral("aSuffix"), &suffix);
    if (FHeaderBand)
        SendEventNotify(FHeaderBand, ppev::GroupFileSuffix, &params);
    if (FGroupFileSettings.EmailFile) {
        TppEmailSettings settings;
        TppDataPipeline *pipeline = FReport ? FReport->GetDataPipeline() : nullptr;
        // The e-mail field is given as an alias; it is mapped to the field name, or used as it
        // stands if no field has that alias.
        if (!FGroupFileSettings.EmailField.isEmpty() && pipeline) {
            const QString field = pipeline->FieldNameForFieldAlias(FGroupFileSettings.EmailField);
            settings.Recipients << pipeline->GetFieldAsString(field.isEmpty() ? FGroupFileSettings.EmailField : field);
        }
        // The suffix is appended to whatever subject the settings start with, after a space.
        settings.Subject += QStringLiteral(" ") + suffix;
        if (OnGetEmailSettings)
            OnGetEmailSettings(this, settings);
        if (FHeaderBand)
            SendEventNotify(FHeaderBand, ppev::GroupEmailSettings);
        page.SetEmailSettings(settings);
        page.SetEmailFile(true);
    }
    // Every call marks the page as starting a new job with the suffix, with or without e-mail.
    page.SetNewJob(true);
    page.SetFileSuffix(suffix);
}

// --- state cache ------------------------------------------------------------------------------------

void TppGroup::SaveToCache(int32_t aPageNo)
{
    GroupRecord record{};
    record.FirstPageNo = FFirstPageNo;
    record.LastPageNo = FLastPageNo;
    record.BreakNo = FBreakNo;
    record.FirstColumn = FFirstColumn;
    record.DetailCount = FDetailCount;
    record.Breaking = FBreaking;
    record.KeptTogether = FKeptTogether;
    // Marks the record as written so RestoreFromCache and UpdatePageCount can tell it from an
    // empty one.
    record.Valid = 1;
    WriteRecordToCache(aPageNo, &record);
}

void TppGroup::RestoreFromCache(int32_t aPageNo)
{
    GroupRecord record{};
    ReadRecordFromCache(aPageNo, &record);
    // A record never written leaves the group's run state as it is.
    if (!record.Valid)
        return;
    FFirstPageNo = record.FirstPageNo;
    FLastPageNo = record.LastPageNo;
    FBreakNo = record.BreakNo;
    FFirstColumn = record.FirstColumn;
    FDetailCount = record.DetailCount;
    FBreaking = record.Breaking;
    FKeptTogether = record.KeptTogether;
}

void TppGroup::FreeCache(int32_t aPageNo)
{
    (void)aPageNo;
    // Only the kept-together flag is reset; no cached record is freed.
    FKeptTogether = false;
}
