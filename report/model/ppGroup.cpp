#include "report/model/ppGroup.h"

#include "report/base/ppLanguage.h"
#include "report/data/ppDB.h"
#include "report/model/ppBandEngine.h"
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
    int32_t BreakNo;
    int32_t FirstColumn;
    int32_t DetailCount;
    uint8_t Breaking;
    uint8_t KeptTogether;
    uint8_t Valid;
};

int32_t currentColumn(const TppReportHost *report)
{
    const TppGenerationInfo *info = ppGenerationInfo(report);
    return info ? info->GetCurrentColumn() : 1;
}

} // namespace

namespace {
// Where a cacheable's records live while the report's state cache owns it.
struct CachePlace {
    QIODevice *Stream;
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
        if (FBuffers.size() < cacheables.size())
            FBuffers.resize(cacheables.size());
        for (size_t i = 0; i < cacheables.size(); ++i) {
            TppCacheable *object = cacheables[i];
            if (!FBuffers[i]) {
                FBuffers[i] = std::make_unique<QBuffer>();
                FBuffers[i]->open(QIODevice::ReadWrite);
            }
            const CachePlace place{object->GetCacheStream(), object->GetCachePosition(), object->GetCacheCount(),
                                   object->GetCachePageCount()};
            object->SetCacheStream(FBuffers[i].get());
            object->SetCachePosition(0);
            object->SetCacheCount(1);
            object->SetCachePageCount(0);
            fn(*object);
            object->SetCacheStream(place.Stream);
            object->SetCachePosition(place.Position);
            object->SetCacheCount(place.Count);
            object->SetCachePageCount(place.PageCount);
        }
    }

private:
    std::vector<std::unique_ptr<QBuffer>> FBuffers;
};

// --- group band engines ------------------------------------------------------------------------------

namespace {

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
        const bool generation = FHeader.GetGeneration();
        if (generation)
            group.GroupHeaderBeforeGenerate();

        const TppPrintConditions condition = engine.GetPrintCondition();
        const int32_t page = engine.GetAbsolutePageNo();
        const int32_t column = currentColumn(FHeader.GetReport());
        const bool overflow = FHeader.GetOverFlow();
        bool generates = true;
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

        const int32_t left = FHeader.CalcPageBottom(engine.GetPageBottom()) - engine.GetPrintPosRect().Top;
        const TppReportHost *report = FHeader.GetReport();
        const bool columnar = report && report->GetColumns() >= 2;
        bool outOfSpace = false;
        if (FHeader.GetAlreadyPageBreak() || (columnar && FHeader.GetAlreadyColumnBreak())) {
            if (generation && group.GroupFileSettings().NewFile)
                group.ProcessNewFile();
        } else if (columnar && generation && group.GetNewColumn()) {
            FHeader.SetAlreadyColumnBreak(true);
            outOfSpace = true;
        } else if (generation && group.GetNewPage()) {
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
        if (overflow || (!generation && !(condition & pppcStartOfReport)))
            return;
        group.SetFirstPageNo(page);
        group.SetFirstColumn(column);
        engine.SyncData();
    }

    void BeforeObjectGenerate() override
    {
        if (!FHeader.GetOverFlow() && !FHeader.GetPartialGeneration())
            Group().BeforeHeader();
    }

    void BeforePrint() override
    {
        if (FHeader.GetGeneration() && !FHeader.GetOverFlow() && !FHeader.GetPartialGeneration())
            Group().DoBeforeGroupBreak();
        TppBandEngine::BeforePrint();
    }

    void AfterPrint() override
    {
        TppBandEngine::AfterPrint();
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
        FFooter.SetGenerationComplete(true);
    }

    void BeforeObjectGenerate() override
    {
        if (!FFooter.GetOverFlow() && !FFooter.GetPartialGeneration())
            Group().BeforeFooter();
    }

    void BeforePrint() override
    {
        if (FFooter.GetHideWhenOneDetail())
            FFooter.SetVisible(Group().GetDetailCount() > 1);
        TppBandEngine::BeforePrint();
    }

    void AfterPrint() override
    {
        TppBandEngine::AfterPrint();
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
        if (Group().GetGroupNo() == 0 && !FFooter.GetOutOfSpace() && !engine.GetAllDataTraversed()
            && (engine.GetPrintCondition() & pppcEndOfGroup))
            engine.SetAdvanceRecord();
    }

private:
    TppGroupFooterBand &FFooter;
};

} // namespace

// --- TppGroup ----------------------------------------------------------------------------------------

TppGroup::TppGroup(plat::Component *owner) : TppCacheable(owner)
{
    SetCacheRecordSize(int32_t(sizeof(GroupRecord)));
    auto header = std::make_unique<TppGroupHeaderBand>(owner);
    auto footer = std::make_unique<TppGroupFooterBand>(owner);
    FHeaderBand = header.get();
    FFooterBand = footer.get();
    FHeaderBand->SetGroup(this, -1);
    FFooterBand->SetGroup(this, -1);
    FHeaderBand->SetBandEngine(std::make_unique<TppGroupHeaderBandEngine>(*FHeaderBand));
    FFooterBand->SetBandEngine(std::make_unique<TppGroupFooterBandEngine>(*FFooterBand));
    AddNotify(FHeaderBand);
    AddNotify(FFooterBand);
    FOwnedHeader = std::move(header);
    FOwnedFooter = std::move(footer);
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
    if (operation != ppopRemove)
        return;
    if (sender == FHeaderBand)
        FHeaderBand = nullptr;
    if (sender == FFooterBand)
        FFooterBand = nullptr;
    if (sender == FBreakComponent)
        FBreakComponent = nullptr;
    if (sender == FDataPipeline) {
        FDataPipeline = nullptr;
        resetReport();
    }
}

int32_t TppGroup::GetGroupNo() const
{
    return FReport && FReport->Groups() ? FReport->Groups()->IndexOf(this) : -1;
}

void TppGroup::joinReport(TppReportHost *report)
{
    FReport = report;
    for (std::unique_ptr<TppRelative> *owned : {&FOwnedHeader, &FOwnedFooter})
        if (*owned)
            report->AsRelative()->AddChild(std::move(*owned));
    if (FBreakType == btCustomField)
        lookupBreakComponent();
}

void TppGroup::leaveReport()
{
    if (FReport) {
        if (FHeaderBand && FHeaderBand->GetReport() == FReport)
            FOwnedHeader = FReport->AsRelative()->RemoveChild(FHeaderBand);
        if (FFooterBand && FFooterBand->GetReport() == FReport)
            FOwnedFooter = FReport->AsRelative()->RemoveChild(FFooterBand);
    }
    FReport = nullptr;
    FEngine = nullptr;
    refreshBands();
}

void TppGroup::refreshBands()
{
    const int32_t groupNo = GetGroupNo();
    for (TppGroupBand *band : {static_cast<TppGroupBand *>(FHeaderBand), static_cast<TppGroupBand *>(FFooterBand)}) {
        if (!band)
            continue;
        band->SetGroup(this, groupNo);
        band->SetCaption(band->GetDescription());
    }
}

void TppGroup::resetReport()
{
    if (FReport && !IsLoading())
        FReport->Reset();
}

QString TppGroup::GetBreakAlias() const
{
    if (FBreakType == btDataField && FDataPipeline && !FBreakName.isEmpty())
        return FDataPipeline->FieldAliasForFieldName(FBreakName);
    return FBreakName;
}

QString TppGroup::GetDescription() const
{
    if (!FReport)
        return {};
    QString what;
    if (FBreakType == btCustomField) {
        if (auto *text = dynamic_cast<TppCustomText *>(FBreakComponent))
            what = text->GetUserName();
    } else {
        what = GetBreakAlias();
    }
    return ppLoadStr(331) + QStringLiteral(" [%1]: ").arg(GetGroupNo()) + what;
}

// --- settings ----------------------------------------------------------------------------------------

void TppGroup::SetBreakType(TppBreakType value)
{
    if (value == FBreakType || !FReport || FReport->GetPrinting())
        return;
    FBreakType = value;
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
    if (FBreakType == btCustomField && !IsLoading())
        lookupBreakComponent();
    resetReport();
    refreshBands();
}

void TppGroup::lookupBreakComponent()
{
    if (FBreakComponent)
        RemoveNotify(FBreakComponent);
    FBreakComponent = nullptr;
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
    if (!dynamic_cast<TppCustomText *>(FBreakComponent)) {
        FBreakComponent = nullptr;
        FBreakName.clear();
        return;
    }
    AddNotify(FBreakComponent);
    // A renamed break component keeps its group.
    AddEvent(ppev::NameChange);
    FBreakComponent->AddEventNotify(this);
}

void TppGroup::SetDataPipeline(TppDataPipeline *pipeline)
{
    if (pipeline == FDataPipeline)
        return;
    if (FDataPipeline)
        RemoveNotify(FDataPipeline);
    FDataPipeline = pipeline;
    if (pipeline)
        AddNotify(pipeline);
    resetReport();
    refreshBands();
}

void TppGroup::SetKeepTogether(bool value)
{
    FKeepTogether = value;
    if (value && !IsLoading())
        FNewPage = FNewColumn = FPreventOrphans = false;
    resetReport();
}

void TppGroup::SetNewPage(bool value)
{
    FNewPage = value;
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

// --- breaks ------------------------------------------------------------------------------------------

QString TppGroup::GetCurrentValue()
{
    QString value = FBreakValue;
    if (FBreakType == btDataField && FDataPipeline)
        value = FDataPipeline->GetFieldAsString(FBreakName);
    else if (FBreakType == btCustomField)
        if (auto *text = dynamic_cast<TppCustomText *>(FBreakComponent))
            value = text->GetText();
    if (OnGetBreakValue)
        OnGetBreakValue(this, value);
    // Asked for every record: the parameters are built only when someone listens.
    if (IsActiveNotify(ppev::GroupGetBreakValue)) {
        TppParameterList params;
        params.Add(QStringLiteral("aBreakValue"), &value);
        SendEventNotify(this, ppev::GroupGetBreakValue, &params);
    }
    return value;
}

void TppGroup::Init(TppEngineHost &engine)
{
    FEngine = &engine;
    FBreakNo = 0;
    FDetailCount = 0;
    FFirstPageNo = FLastPageNo = FFirstColumn = 1;
    FKeptTogether = false;
    FBreakValue = FPriorValue = GetCurrentValue();
    FBreaking = false;
    FPage.reset();
    // The detail band's instances count the group's details.
    if (FReport)
        for (int i = 0; i < FReport->AsRelative()->GetChildCount(); ++i)
            if (auto *detail = dynamic_cast<TppDetailBand *>(FReport->AsRelative()->GetChildForIndex(i))) {
                detail->AddEventNotify(this);
                AddEvent(ppev::BandAfterPrint);
            }
    SendEventNotify(this, ppev::GroupBreakForced);
}

bool TppGroup::CheckForBreak()
{
    FPriorValue = FBreakValue;
    FBreakValue = GetCurrentValue();
    const bool noRecords = FDataPipeline && FDataPipeline->GetState().Contains(ppdaNoRecords);
    if (FBreakValue == FPriorValue && !noRecords)
        return false;
    ForceBreak();
    return true;
}

void TppGroup::ForceBreak()
{
    FBreaking = true;
    if (FHeaderBand)
        FHeaderBand->SetGeneration(true);
    if (FFooterBand)
        FFooterBand->SetGeneration(true);
    SendEventNotify(this, ppev::GroupBreakForced);
}

void TppGroup::RefreshBreakValues()
{
    FBreakValue = FPriorValue = GetCurrentValue();
}

void TppGroup::Clear()
{
    FFirstPageNo = FLastPageNo = FFirstColumn = 1;
    FBreakValue.clear();
    FPriorValue.clear();
}

// --- band hooks -------------------------------------------------------------------------------------

void TppGroup::DoBeforeGroupBreak()
{
    if (BeforeGroupBreak)
        BeforeGroupBreak(this);
    SendEventNotify(this, ppev::GroupBeforeBreak);
}

void TppGroup::DoAfterGroupBreak()
{
    if (AfterGroupBreak)
        AfterGroupBreak(this);
    FDetailCount = 0;
    SendEventNotify(this, ppev::GroupAfterBreak);
}

void TppGroup::BeforeHeader()
{
    SendEventNotify(this, ppev::GroupBeforeHeader);
}

void TppGroup::BeforeFooter()
{
    SendEventNotify(this, ppev::GroupBeforeFooter);
}

void TppGroup::GroupFooterAfterPrint()
{
    DoAfterGroupBreak();
    if (isKeepTogetherControl())
        FKeptTogether = false;
    ++FBreakNo;
}

bool TppGroup::isKeepTogetherControl() const
{
    return FEngine && FEngine->GetControlKeepTogether() == this;
}

bool TppGroup::isOrphanControl() const
{
    return FEngine && FEngine->GetControlGroupOrphans() == this;
}

void TppGroup::GroupHeaderBeforeGenerate()
{
    if (FKeepTogether && isKeepTogetherControl()) {
        // On a fresh page there is nothing to gain by moving the group.
        if (!FEngine->GetPageStarted())
            FKeptTogether = true;
        if (!FKeptTogether)
            SavePage();
    }
    if (FPreventOrphans && isOrphanControl())
        SavePage();
}

void TppGroup::EventNotify(TppCommunicator *sender, int eventID, TppParameterList *params)
{
    TppCacheable::EventNotify(sender, eventID, params);
    if (eventID == ppev::NameChange && sender == FBreakComponent && FBreakType == btCustomField) {
        FBreakName = FBreakComponent->Name();
        refreshBands();
        return;
    }
    if (eventID != ppev::BandAfterPrint || !dynamic_cast<TppDetailBand *>(sender))
        return;
    if (static_cast<TppDetailBand *>(sender)->GetSpaceUsed() <= 0)
        return;
    ++FDetailCount;
    if (FPreventOrphans && isOrphanControl())
        SavePage();
}

bool TppGroup::isOwnOrInnerBand(const TppBand *band) const
{
    const auto *groupBand = dynamic_cast<const TppGroupBand *>(band);
    return groupBand && groupBand->GetGroup() && groupBand->GetGroupNo() >= GetGroupNo();
}

void TppGroup::DetailOutOfSpace(const TppBand *band)
{
    if (!FEngine || !band)
        return;
    const bool detail = dynamic_cast<const TppDetailBand *>(band) != nullptr;
    if (FKeepTogether && isKeepTogetherControl() && !FKeptTogether && (detail || isOwnOrInnerBand(band))) {
        RestorePage();
        FKeptTogether = true;
        return;
    }
    if (FPreventOrphans && isOrphanControl()) {
        const bool applies = (detail && static_cast<const TppCustomBand *>(band)->GetSpaceUsed() == 0) || isOwnOrInnerBand(band);
        if (applies && (FDetailCount == 0 || band == FFooterBand))
            RestorePage();
    }
}

// --- snapshots --------------------------------------------------------------------------------------

void TppGroup::SavePage()
{
    if (!FEngine || FResettingCache)
        return;
    FResettingCache = true;
    if (!FSnapshot)
        FSnapshot = std::make_unique<TppGroupSnapshot>();
    std::vector<TppCacheable *> cacheables;
    FEngine->GetCacheables(cacheables);
    FKeptTogether = false;
    FSnapshot->Run(cacheables, [](TppCacheable &object) { object.SaveToCache(0); });
    FResettingCache = false;
    if (!FPage)
        FPage = std::make_unique<TppPage>();
    if (TppPage *page = FEngine->GetPage())
        FPage->Assign(*page);
}

void TppGroup::RestorePage()
{
    if (!FEngine || !FSnapshot || !FPage)
        return;
    std::vector<TppCacheable *> cacheables;
    FEngine->GetCacheables(cacheables);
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
    QString suffix = FBreakValue;
    if (OnGetFileSuffix)
        OnGetFileSuffix(FHeaderBand, suffix);
    TppParameterList params;
    params.Add(QStringLiteral("aSuffix"), &suffix);
    if (FHeaderBand)
        SendEventNotify(FHeaderBand, ppev::GroupFileSuffix, &params);
    if (FGroupFileSettings.EmailFile) {
        TppEmailSettings settings;
        TppDataPipeline *pipeline = FReport ? FReport->GetDataPipeline() : nullptr;
        if (!FGroupFileSettings.EmailField.isEmpty() && pipeline) {
            const QString field = pipeline->FieldNameForFieldAlias(FGroupFileSettings.EmailField);
            settings.Recipients << pipeline->GetFieldAsString(field.isEmpty() ? FGroupFileSettings.EmailField : field);
        }
        settings.Subject += QStringLiteral(" ") + suffix;
        if (OnGetEmailSettings)
            OnGetEmailSettings(this, settings);
        if (FHeaderBand)
            SendEventNotify(FHeaderBand, ppev::GroupEmailSettings);
        page.SetEmailSettings(settings);
        page.SetEmailFile(true);
    }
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
    record.Valid = 1;
    WriteRecordToCache(aPageNo, &record);
}

void TppGroup::RestoreFromCache(int32_t aPageNo)
{
    GroupRecord record{};
    ReadRecordFromCache(aPageNo, &record);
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
    FKeptTogether = false;
}

// --- the report's list --------------------------------------------------------------------------------

TppGroupList::~TppGroupList()
{
    Clear();
}

TppGroup *TppGroupList::GetGroup(int index) const
{
    return index >= 0 && index < GetGroupCount() ? FGroups[size_t(index)].get() : nullptr;
}

int TppGroupList::IndexOf(const TppGroup *group) const
{
    for (size_t i = 0; i < FGroups.size(); ++i)
        if (FGroups[i].get() == group)
            return int(i);
    return -1;
}

TppGroup *TppGroupList::Add(std::unique_ptr<TppGroup> group)
{
    TppGroup *raw = group.get();
    if (!raw || raw->GetReport())
        throw EFolvaneError(QStringLiteral("A group joins one report only"));
    FGroups.push_back(std::move(group));
    raw->joinReport(&FReport);
    renumber();
    FReport.Reset();
    return raw;
}

std::unique_ptr<TppGroup> TppGroupList::Remove(TppGroup *group)
{
    const int index = IndexOf(group);
    if (index < 0)
        return nullptr;
    std::unique_ptr<TppGroup> taken = std::move(FGroups[size_t(index)]);
    FGroups.erase(FGroups.begin() + index);
    taken->leaveReport();
    renumber();
    FReport.Reset();
    return taken;
}

void TppGroupList::Clear()
{
    // Innermost first: each group takes its bands out of the report as it goes.
    while (!FGroups.empty()) {
        std::unique_ptr<TppGroup> group = std::move(FGroups.back());
        FGroups.pop_back();
        group.reset();
    }
}

void TppGroupList::renumber()
{
    // A band's rank holds its group number: bands whose number changed are filed again.
    TppRelative *report = FReport.AsRelative();
    for (size_t i = 0; i < FGroups.size(); ++i) {
        TppGroup &group = *FGroups[i];
        for (TppGroupBand *band : {static_cast<TppGroupBand *>(group.GetHeaderBand()), static_cast<TppGroupBand *>(group.GetFooterBand())}) {
            if (!band || band->GetGroupNo() == int32_t(i))
                continue;
            band->SetGroup(&group, int32_t(i));
            if (band->GetReport() == &FReport)
                report->AddChild(report->RemoveChild(band));
        }
        group.refreshBands();
    }
}
