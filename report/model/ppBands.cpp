#include "report/model/ppBands.h"

#include "platform/streaming/ClassRegistry.h"
#include "report/data/ppDB.h"
#include "report/model/ppReportHost.h"
#include "report/model/ppBandEngine.h"
#include "report/model/ppEngineHost.h"
#include "report/model/ppGroup.h"
#include "report/publish/ppDrwCmdPage.h"
#include "report/model/ppClass.h"
#include "report/model/ppClassStream.h"
#include "report/base/ppLanguage.h"

#include <QRegularExpression>
#include <algorithm>
#include <mutex>
#include <set>

// --- TppBand ---

TppBand::TppBand(plat::Component *owner) : TppCacheable(owner)
{
    AddEvent(ppev::DrawCommandCreate);
}

TppBand::~TppBand()
{
    BeforeDestruction();
}

void TppBand::Destroying()
{
    // Components go first (last to first); a report that still holds the band drops it itself.
    FreeChildren();
    TppCacheable::Destroying();
}

void TppBand::InitBand(int32_t captionIndex, int32_t height, TppPrintTimesType printTimes)
{
    FCaptionIndex = captionIndex;
    FHeight = height;
    FPrintTimes = printTimes;
    if (!FixedUserName().isEmpty())
        TppCacheable::SetUserName(FixedUserName());
}

QString TppBand::RankField(int64_t value)
{
    return QString::number(value).rightJustified(8, u' ');
}

TppBandType TppBand::GetBandType() const
{
    const std::type_info &type = typeid(*this);
    if (type == typeid(TppHeaderBand))
        return btHeader;
    if (type == typeid(TppTitleBand))
        return btTitle;
    if (type == typeid(TppColumnHeaderBand))
        return btColumnHeader;
    if (type == typeid(TppGroupHeaderBand))
        return btGroupHeader;
    if (type == typeid(TppDetailBand))
        return btDetail;
    if (type == typeid(TppGroupFooterBand))
        return btGroupFooter;
    if (type == typeid(TppColumnFooterBand))
        return btColumnFooter;
    if (type == typeid(TppSummaryBand))
        return btSummary;
    if (type == typeid(TppFooterBand))
        return btFooter;
    if (type == typeid(TppPageStyle))
        return btPageStyle;
    return btNotKnown;
}

void TppBand::SetReport(TppReportHost *report)
{
    if (report == FReport)
        return;
    if (!FReport)
        throw EFolvaneError(QStringLiteral("%1 belongs to no report; add it with AddBand").arg(GetUserName()));
    SetParent(report ? report->AsRelative() : nullptr);
}

TppDataPipeline *TppBand::GetADataPipeline() const
{
    return FReport ? FReport->GetDataPipeline() : nullptr;
}

TppComponent *TppBand::GetObject(int index) const
{
    return static_cast<TppComponent *>(GetChildForIndex(index));
}

int TppBand::FindObject(const TppComponent *component) const
{
    return IndexOfChild(component);
}

std::unique_ptr<TppComponent> TppBand::RemoveObject(TppComponent *component)
{
    std::unique_ptr<TppRelative> taken = RemoveChild(component);
    return std::unique_ptr<TppComponent>(static_cast<TppComponent *>(taken.release()));
}

TppRelative *TppBand::InsertChild(int position, std::unique_ptr<TppRelative> child)
{
    auto *component = dynamic_cast<TppComponent *>(child.get());
    if (!component)
        throw EFolvaneError(QStringLiteral("A band holds components only"));
    // The band's owner (the report's form) finds its components by name; a clash of names
    // there refuses the component before anything changed.
    if (Owner())
        component->SetOwner(Owner());
    TppCacheable::InsertChild(position, std::move(child));
    component->FBand = this;
    component->SetUnits(FUnits);
    component->AddEventNotify(this);
    if (!component->IsLoading()) {
        if (component->IsStretchable() && FPrintHeight == phStatic)
            SetPrintHeight(phDynamic);
        if (component->GetUserName().isEmpty())
            component->SetUserName(GetUniqueUserName(component));
        ResetReport();
        SendEventNotify(component, ppev::ObjectAdded);
    }
    component->BandAttached(this);
    return component;
}

std::unique_ptr<TppRelative> TppBand::RemoveChild(TppRelative *child)
{
    std::unique_ptr<TppRelative> taken = TppCacheable::RemoveChild(child);
    if (!taken)
        return taken;
    static_cast<TppComponent *>(taken.get())->FBand = nullptr; // a band holds components only
    taken->RemoveEventNotify(this);
    if (!IsDestroying()) {
        SendEventNotify(taken.get(), ppev::ObjectRemoved);
        ResetReport();
    }
    return taken;
}

void TppBand::ReportAttached(TppReportHost *report)
{
    FReport = report;
    if (!report)
        return;
    SetUnits(report->GetUnits());
    if (FCaption.isEmpty())
        FCaption = GetDescription();
    Resize();
}

void TppBand::ResetReport()
{
    if (FReport)
        FReport->Reset();
}

void TppBand::Changed()
{
    PropertyChange();
    ResetReport();
}

void TppBand::SetUserName(const QString &name)
{
    const QString fixed = FixedUserName();
    TppCacheable::SetUserName(fixed.isEmpty() ? name : fixed);
}

bool TppBand::IsValidUserName(const QString &name)
{
    return plat::IsValidIdent(name);
}

QString TppBand::GetUniqueUserName(TppCommunicator *component)
{
    if (component == this)
        return GetUserName();
    return TppCacheable::GetUniqueUserName(component);
}

int32_t TppBand::GetmmWidth() const
{
    if (!FReport)
        return 0;
    if (FReport->GetColumns() >= 2 && IsColumnar())
        return FReport->GetmmColumnWidth();
    return FReport->GetmmPrintableWidth();
}

void TppBand::applyHeight(int32_t value)
{
    int32_t newHeight = value;
    bool valid = true;
    TppParameterList changing;
    changing.Add(QStringLiteral("NewHeight"), &newHeight).Add(QStringLiteral("IsValid"), &valid);
    SendEventNotify(this, ppev::BandHeightChanging, &changing);
    if (valid) {
        int32_t oldHeight = FHeight;
        FHeight = std::max(newHeight, 0);
        TppParameterList changed;
        changed.Add(QStringLiteral("OldHeight"), &oldHeight);
        SendEventNotify(this, ppev::BandHeightChanged, &changed);
    }
    Resize();
    ResetReport();
    PropertyChange();
}

void TppBand::SetmmHeight(int32_t value)
{
    if (IsLoading())
        FHeight = value;
    else
        applyHeight(value);
}

float TppBand::GetHeight() const
{
    return ppFromMMThousandths(FHeight, FUnits, pprtVertical, FReport ? FReport->printerFor(FUnits) : nullptr);
}

void TppBand::SetHeight(float value)
{
    SetmmHeight(ppToMMThousandths(value, FUnits, pprtVertical, FReport ? FReport->printerFor(FUnits) : nullptr));
}

void TppBand::SetmmBottomOffset(int32_t value)
{
    if (value == FBottomOffset)
        return;
    FBottomOffset = value;
    Changed();
}

float TppBand::GetBottomOffset() const
{
    return ppFromMMThousandths(FBottomOffset, FUnits, pprtVertical, FReport ? FReport->printerFor(FUnits) : nullptr);
}

void TppBand::SetBottomOffset(float value)
{
    SetmmBottomOffset(ppToMMThousandths(value, FUnits, pprtVertical, FReport ? FReport->printerFor(FUnits) : nullptr));
}

void TppBand::SetmmPrintPosition(int32_t value)
{
    if (value == FPrintPosition)
        return;
    FPrintPosition = value;
    Changed();
}

float TppBand::GetPrintPosition() const
{
    return ppFromMMThousandths(FPrintPosition, FUnits, pprtVertical, FReport ? FReport->printerFor(FUnits) : nullptr);
}

void TppBand::SetPrintPosition(float value)
{
    SetmmPrintPosition(ppToMMThousandths(value, FUnits, pprtVertical, FReport ? FReport->printerFor(FUnits) : nullptr));
}

void TppBand::SetPrintHeight(TppPrintHeightType value)
{
    if (value == FPrintHeight)
        return;
    FPrintHeight = value;
    Changed();
}

void TppBand::SetPrintTimes(TppPrintTimesType value)
{
    if (value == FPrintTimes)
        return;
    FPrintTimes = value;
    Changed();
}

void TppBand::SetPrintCount(int32_t value)
{
    FPrintCount = value;
    FPrintTimes = value != 0 ? ptCount : GetDefaultPrintTimes();
    Changed();
}

void TppBand::SetVisible(bool value)
{
    if (value == FVisible)
        return;
    FVisible = value;
    Changed();
}

void TppBand::SetUnits(TppUnitType units)
{
    FUnits = units;
    for (int i = 0; i < GetObjectCount(); ++i)
        GetObject(i)->SetUnits(units);
}

void TppBand::SetCaption(const QString &caption)
{
    FCaption = caption;
    SendEventNotify(this, ppev::BandCaptionSet);
}

void TppBand::Resize()
{
    SendEventNotify(this, ppev::BandResized);
    for (int i = 0; i < GetObjectCount(); ++i)
        GetObject(i)->ParentBoundsChange();
    FPrevRect = TppSizeRect{0, 0, GetmmWidth(), FHeight};
}

void TppBand::Init()
{
    for (int i = 0; i < GetObjectCount(); ++i)
        GetObject(i)->Init();
}

void TppBand::PageStart()
{
    for (int i = 0; i < GetObjectCount(); ++i)
        GetObject(i)->PageStart();
}

void TppBand::DoBeforePrint()
{
    if (BeforePrint)
        BeforePrint(this);
    SendEventNotify(this, ppev::BandBeforePrint);
}

void TppBand::DoAfterPrint()
{
    if (AfterPrint)
        AfterPrint(this);
    SendEventNotify(this, ppev::BandAfterPrint);
}

void TppBand::DoBeforeGenerate()
{
    if (BeforeGenerate)
        BeforeGenerate(this);
    SendEventNotify(this, ppev::BandBeforeGenerate);
}

void TppBand::DoAfterGenerate()
{
    if (AfterGenerate)
        AfterGenerate(this);
    SendEventNotify(this, ppev::BandAfterGenerate);
}

void TppBand::EventNotify(TppCommunicator *sender, int eventID, TppParameterList *params)
{
    if (eventID == ppev::DrawCommandCreate && params)
        if (TppCommunicator *drawCommand = params->Object(QStringLiteral("DrawCommand")))
            DrawCommandCreated(drawCommand);
    TppCacheable::EventNotify(sender, eventID, params);
}

// --- backgrounds ---

TppBandBackgroundSettings::TppBandBackgroundSettings()
{
    FGradient.OnChange = [this] {
        if (OnChange)
            OnChange();
    };
}

void TppBandBackgroundSettings::SetBrush(const plat::Brush &brush)
{
    FBrush = brush;
    if (OnChange)
        OnChange();
}

void TppBandBackgroundSettings::Assign(const TppBandBackgroundSettings &source)
{
    FBrush = source.FBrush;
    FGradient.Assign(source.FGradient);
    if (OnChange)
        OnChange();
}

// --- TppCustomBand ---

namespace {
struct BandRecord {
    int32_t ObjectIndex;
    int32_t ObjectListIndex;
    int32_t PartialAdjustment;
    int32_t EngineCount;
    uint8_t OverFlow;
    uint8_t PartialGeneration;
    uint8_t PrintPositionBreak;
    uint8_t PrintingSection;
    uint8_t KindFlags;
};
} // namespace

TppCustomBand::TppCustomBand(plat::Component *owner)
    : TppBand(owner), FBandEngine(std::make_unique<TppBandEngine>(*this))
{
    SetCacheRecordSize(int32_t(sizeof(BandRecord)));
}

void TppCustomBand::SaveToCache(int32_t aPageNo)
{
    BandRecord record{};
    record.ObjectIndex = FObjectIndex;
    record.ObjectListIndex = FObjectListIndex;
    record.PartialAdjustment = FPartialAdjustment;
    record.EngineCount = FBandEngine->GetCachedCount();
    record.OverFlow = FOverFlow;
    record.PartialGeneration = FPartialGeneration;
    record.PrintPositionBreak = FPrintPositionBreak;
    record.PrintingSection = FPrintingSection;
    record.KindFlags = GetCacheFlags();
    WriteRecordToCache(aPageNo, &record);
}

void TppCustomBand::RestoreFromCache(int32_t aPageNo)
{
    BandRecord record{};
    record.ObjectIndex = -1;
    ReadRecordFromCache(aPageNo, &record);
    if (record.ObjectIndex < 0)
        return; // the page was never cached
    FObjectIndex = record.ObjectIndex;
    FObjectListIndex = record.ObjectListIndex;
    FPartialAdjustment = record.PartialAdjustment;
    FBandEngine->SetCachedCount(record.EngineCount);
    FOverFlow = record.OverFlow;
    FPartialGeneration = record.PartialGeneration;
    FPrintPositionBreak = record.PrintPositionBreak;
    FPrintingSection = record.PrintingSection;
    SetCacheFlags(record.KindFlags);
}

void TppCustomBand::SetBandEngine(std::unique_ptr<TppBandEngine> engine)
{
    FBandEngine = engine ? std::move(engine) : std::make_unique<TppBandEngine>(*this);
}

void TppCustomBand::Init()
{
    TppBand::Init();
    FBandEngine->Init();
}

void TppCustomBand::Generate(TppEngineHost &engine)
{
    FBandEngine->Generate(engine);
}

TppCustomBand::~TppCustomBand()
{
    BeforeDestruction();
}

void TppCustomBand::WatchBackground(TppBandBackgroundSettings &background)
{
    background.OnChange = [this] {
        if (!IsLoading())
            Changed();
    };
}

void TppCustomBand::PageStart()
{
    // The commands listed belonged to the page that ended; the new page owns new ones.
    FDrawCommands.clear();
    FSpaceUsed = 0;
    for (int i = 0; i < GetObjectCount(); ++i)
        GetObject(i)->SetSpaceUsed(0);
    TppBand::PageStart();
}

void TppCustomBand::AdjustStartingPosition(bool pageStarted)
{
    const int32_t position = GetmmPrintPosition();
    if (position == 0)
        return;
    if (position >= GetPageBottom())
        throw EPrintError(ppLoadStr(415) + QLatin1Char('.'));
    if (GetPrintPositionBreak()) {
        SetPrintPositionBreak(false);
        return;
    }
    if (position >= GetStartingPosition()
        && (GetPrintHeight() == phDynamic || int64_t(position) + GetmmHeight() <= GetPageBottom())) {
        SetStartingPosition(position);
        return;
    }
    // Only page-start bands above it: a new page would put them there again, so the position
    // is never reached; the band starts where it is.
    if (!pageStarted)
        return;
    SetOutOfSpace(true);
    SetPrintPositionBreak(true);
}

void TppCustomBand::DoCreateDrawCommand(TppCommunicator *page)
{
    if (OnCreateDrawCommand)
        OnCreateDrawCommand(this, page);
    TppParameterList params;
    params.Add(QStringLiteral("Page"), page);
    SendEventNotify(this, ppev::BandGetDrawCommands, &params);
}

const TppBandBackgroundSettings *TppCustomBand::BackgroundFor(int32_t) const
{
    return nullptr;
}

int32_t TppCustomBand::BackgroundHeight() const
{
    return GetPrintHeight() == phDynamic ? GetSpaceUsed() : GetmmHeight();
}

std::optional<TppBackgroundGeometry> TppCustomBand::BackgroundGeometry(int32_t instanceOnPage) const
{
    const TppBandBackgroundSettings *background = BackgroundFor(instanceOnPage);
    if (!background || !background->IsPainted())
        return std::nullopt;
    const TppRect &rect = GetPrintPosRect();
    TppBackgroundGeometry geometry;
    geometry.Rect = TppRect{rect.Left, rect.Top, rect.Left + GetmmWidth(), rect.Top + BackgroundHeight()};
    geometry.Brush = background->GetBrush();
    geometry.Gradient.Assign(background->Gradient());
    return geometry;
}

// --- the band classes ---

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

void TppDetailBand::SetPrintHeight(TppPrintHeightType value)
{
    if (value == phDynamic && FColumnTraversal == ctLeftToRight)
        return;
    TppBasicBand::SetPrintHeight(value);
}

void TppDetailBand::SetBandsPerRecord(int32_t value)
{
    value = std::max(value, 1);
    if (value == FBandsPerRecord)
        return;
    FBandsPerRecord = value;
    Changed();
}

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

const TppBandBackgroundSettings *TppDetailBand::BackgroundFor(int32_t instanceOnPage) const
{
    return instanceOnPage % 2 == 1 ? &FBackground1 : &FBackground2;
}

// --- page style ---

TppPageStyle::TppPageStyle(plat::Component *owner) : TppBasicBand(owner)
{
    InitBand(691, 13229, ptOne);
}

QString TppPageStyle::GetRank() const
{
    const TppReportHost *report = GetReport();
    return RankField(report && report->GetPrinting() ? 0 : 10);
}

bool TppPageStyle::changeAllowed() const
{
    const TppReportHost *report = GetReport();
    return !report || !report->GetPrinting();
}

void TppPageStyle::SetPageSetting(TppPageSettingType value)
{
    if (!changeAllowed())
        return;
    FPageSetting = value;
    Changed();
}

void TppPageStyle::SetPageList(const QStringList &value)
{
    if (!changeAllowed())
        return;
    FPageList = value;
    Changed();
}

void TppPageStyle::SetSinglePage(int32_t value)
{
    if (!changeAllowed())
        return;
    FSinglePage = value;
    Changed();
}

void TppPageStyle::SetStartPage(int32_t value)
{
    if (!changeAllowed())
        return;
    FStartPage = value;
    Changed();
}

void TppPageStyle::SetEndPage(int32_t value)
{
    if (!changeAllowed())
        return;
    FEndPage = value;
    Changed();
}

void TppPageStyle::SetValidPages(const QString &value)
{
    if (!changeAllowed())
        return;
    // Numbers separated by anything but digits; "a-b" adds a..b (a descending pair only its ends).
    // The ranges are merged and counted before any page is listed, so a text naming more pages
    // than a page list may hold is refused at the cost of its length, not of its pages.
    std::vector<std::pair<int64_t, int64_t>> ranges;
    static const QRegularExpression token(QStringLiteral("(\\d+)(?:\\s*-\\s*(\\d+))?"));
    for (auto it = token.globalMatch(value); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        bool ok = false;
        const int64_t first = m.captured(1).toLongLong(&ok);
        if (!ok)
            continue;
        if (!m.hasCaptured(2)) {
            ranges.emplace_back(first, first);
            continue;
        }
        const int64_t last = m.captured(2).toLongLong(&ok);
        if (!ok)
            continue;
        if (last < first) {
            ranges.emplace_back(first, first);
            ranges.emplace_back(last, last);
        } else {
            ranges.emplace_back(first, last);
        }
    }
    std::sort(ranges.begin(), ranges.end());
    std::vector<std::pair<int64_t, int64_t>> merged;
    int64_t count = 0;
    for (const auto &range : ranges) {
        if (!merged.empty() && range.first <= merged.back().second + 1) {
            const int64_t end = std::max(merged.back().second, range.second);
            count += end - merged.back().second;
            merged.back().second = end;
        } else {
            merged.push_back(range);
            count += range.second - range.first + 1;
        }
        if (count > kMaxValidPages)
            throw EFolvaneError(QStringLiteral("The pages \"%1\" are more than the %2 a page style can list")
                                    .arg(value)
                                    .arg(kMaxValidPages));
    }
    FValidPages = value;
    FPageList.clear();
    for (const auto &[first, last] : merged)
        for (int64_t p = first; p <= last; ++p)
            FPageList.append(QString::number(p));
    FPageSetting = psPageList;
    Changed();
}

bool TppPageStyle::PrintsOnPage(int32_t pageNo, bool firstPassComplete, int32_t pageCount) const
{
    switch (FPageSetting) {
    case psAll: return GetVisible();
    case psPageList: return FPageList.contains(QString::number(pageNo));
    case psSinglePage: return pageNo == FSinglePage;
    case psFirstPage: return pageNo == 1;
    case psLastPage: return firstPassComplete && pageNo == pageCount;
    case psPageRange: return FStartPage <= pageNo && pageNo <= FEndPage;
    default: return false;
    }
}

// --- group bands ---

TppGroupBand::TppGroupBand(plat::Component *owner) : TppCustomBand(owner)
{
    WatchBackground(FBackground);
}

void TppGroupBand::SetGroup(TppGroup *group, int32_t groupNo)
{
    FGroup = group;
    FGroupNo = group ? groupNo : -1;
    for (int i = 0; i < GetObjectCount(); ++i)
        GetObject(i)->BandGroupNoChanged(FGroupNo);
}

TppGroupHeaderBand::TppGroupHeaderBand(plat::Component *owner) : TppGroupBand(owner)
{
    InitBand(192, 0, ptOne);
}

QString TppGroupBand::GroupDescription() const
{
    QString what = FGroup ? FGroup->GetBreakAlias() : QString();
    if (what.isEmpty())
        what = ppLoadStr(FGroup && FGroup->GetBreakType() == btCustomField ? 300 : 301);
    return ppLoadStr(GetCaptionIndex()) + QStringLiteral("[%1]: ").arg(GetGroupNo()) + what;
}

TppPrintConditions TppGroupHeaderBand::GetPrintCondition() const
{
    TppPrintConditions condition = pppcStartOfGroup;
    const TppGroup *group = GetGroup();
    if (group && group->GetReprintOnSubsequentPage())
        condition |= pppcStartOfPage;
    if (group && group->GetReprintOnSubsequentColumn() && GetReport() && GetReport()->GetColumns() > 1)
        condition |= pppcStartOfColumn;
    return condition;
}

TppBand *TppGroupHeaderBand::pageBand(TppBandType type) const
{
    TppRelative *report = GetReport() ? GetReport()->AsRelative() : nullptr;
    for (int i = 0; report && i < report->GetChildCount(); ++i)
        if (auto *band = dynamic_cast<TppBand *>(report->GetChildForIndex(i)); band && band->GetBandType() == type)
            return band;
    return nullptr;
}

void TppGroupHeaderBand::Init()
{
    TppGroupBand::Init();
    const TppGroup *group = GetGroup();
    const TppEngineHost *engine = group ? group->GetEngine() : nullptr;
    FAlreadyPageBreak = !(engine && engine->GetPageStarted());
    FAlreadyColumnBreak = true;
    SetGeneration(true);
    SetSaveGeneration(true);
    const TppBand *header = pageBand(btHeader), *footer = pageBand(btFooter), *style = pageBand(btPageStyle);
    FPageHeaderVisible = !header || header->GetVisible();
    FPageFooterVisible = !footer || footer->GetVisible();
    FPageStyleVisible = !style || style->GetVisible();
}

void TppGroupHeaderBand::PageStart()
{
    TppGroupBand::PageStart();
    const TppGroup *group = GetGroup();
    TppEngineHost *engine = group ? group->GetEngine() : nullptr;
    if (!engine)
        return;
    if (TppPage *page = engine->GetPage())
        page->SetNewJob(false);
    if (!GetGeneration() || !group->GetNewPage() || !group->GetStartOnOddPage())
        return;
    const bool odd = engine->GetAbsolutePageNo() % 2 == 1;
    const std::pair<TppBandType, bool> bands[] = {
        {btHeader, FPageHeaderVisible}, {btFooter, FPageFooterVisible}, {btPageStyle, FPageStyleVisible}};
    for (const auto &[type, visible] : bands)
        if (TppBand *band = pageBand(type))
            band->SetVisible(odd ? visible : false);
}

uint8_t TppGroupHeaderBand::GetCacheFlags() const
{
    return uint8_t(TppGroupBand::GetCacheFlags() | (FAlreadyColumnBreak ? 2 : 0) | (FAlreadyPageBreak ? 4 : 0)
                   | (FPageFooterVisible ? 8 : 0) | (FPageHeaderVisible ? 16 : 0) | (FPageStyleVisible ? 32 : 0));
}

void TppGroupHeaderBand::SetCacheFlags(uint8_t flags)
{
    TppGroupBand::SetCacheFlags(flags);
    FAlreadyColumnBreak = flags & 2;
    FAlreadyPageBreak = flags & 4;
    FPageFooterVisible = flags & 8;
    FPageHeaderVisible = flags & 16;
    FPageStyleVisible = flags & 32;
}

void TppGroupFooterBand::SetHideWhenOneDetail(bool value)
{
    if (value == FHideWhenOneDetail)
        return;
    FHideWhenOneDetail = value;
    Changed();
}

QString TppGroupHeaderBand::GetDescription() const
{
    return GroupDescription();
}

TppGroupFooterBand::TppGroupFooterBand(plat::Component *owner) : TppGroupBand(owner)
{
    InitBand(191, 0, ptOne);
}

QString TppGroupFooterBand::GetDescription() const
{
    return GroupDescription();
}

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

// --- stored form ---

void ppRegisterBandClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ppRegisterGraphicClasses();
        plat::ClassBuilder<TppBandBrush>(QStringLiteral("TppBandBrush"))
            .Integer(QStringLiteral("Color"), [](const TppBandBrush &b) { return b.color; },
                     [](TppBandBrush &b, plat::Color c) { b.color = c; }, plat::clWhite)
            .Enum(QStringLiteral("Style"), {QStringLiteral("bsSolid"), QStringLiteral("bsClear")},
                  [](const TppBandBrush &b) { return b.style; }, [](TppBandBrush &b, plat::Brush::BrushStyle s) { b.style = s; },
                  std::optional(plat::Brush::bsClear))
            .Register();
        plat::ClassBuilder<TppBandBackgroundSettings>(QStringLiteral("TppBandBackgroundSettings"))
            .Nested<TppBandBrush>(QStringLiteral("Brush"), [](TppBandBackgroundSettings &s) { return &s.StoredBrush(); })
            .Nested<TppGradient>(QStringLiteral("Gradient"), [](TppBandBackgroundSettings &s) { return &s.Gradient(); })
            .Register();

        plat::ClassBuilder<TppBand> band(QStringLiteral("TppBand"), QStringLiteral("TppCacheable"));
        band.Integer(QStringLiteral("Tag"), &TppBand::Tag, &TppBand::SetTag)
            .Enum(QStringLiteral("PrintHeight"), ppPrintHeightNames(), &TppBand::GetPrintHeight, &TppBand::SetPrintHeight,
                  std::optional(phStatic))
            .Boolean(QStringLiteral("Save"), &TppBand::GetSave, &TppBand::SetSave)
            .Boolean(QStringLiteral("Visible"), &TppBand::GetVisible, &TppBand::SetVisible, true);
        ppMicrons(band, QStringLiteral("mmBottomOffset"), &TppBand::GetmmBottomOffset, &TppBand::SetmmBottomOffset);
        ppMicrons(band, QStringLiteral("mmHeight"), &TppBand::GetmmHeight, &TppBand::SetmmHeight);
        ppMicrons(band, QStringLiteral("mmPrintPosition"), &TppBand::GetmmPrintPosition, &TppBand::SetmmPrintPosition);
        band.Register();
        plat::ClassBuilder<TppCustomBand>(QStringLiteral("TppCustomBand"), QStringLiteral("TppBand")).Register();
        plat::ClassBuilder<TppBasicBand>(QStringLiteral("TppBasicBand"), QStringLiteral("TppCustomBand"))
            .Nested<TppBandBackgroundSettings>(QStringLiteral("Background"), [](TppBasicBand &b) { return &b.Background(); })
            .Register();
        plat::ClassBuilder<TppPageBand>(QStringLiteral("TppPageBand"), QStringLiteral("TppBasicBand"))
            .Boolean(QStringLiteral("PrintOnFirstPage"), &TppPageBand::GetPrintOnFirstPage, &TppPageBand::SetPrintOnFirstPage,
                     true)
            .Boolean(QStringLiteral("PrintOnLastPage"), &TppPageBand::GetPrintOnLastPage, &TppPageBand::SetPrintOnLastPage,
                     true)
            .Register();
        plat::ClassBuilder<TppHeaderBand>(QStringLiteral("TppHeaderBand"), QStringLiteral("TppPageBand")).Register();
        plat::ClassBuilder<TppFooterBand>(QStringLiteral("TppFooterBand"), QStringLiteral("TppPageBand")).Register();
        plat::ClassBuilder<TppReportBand>(QStringLiteral("TppReportBand"), QStringLiteral("TppBasicBand"))
            .Boolean(QStringLiteral("NewPage"), &TppReportBand::GetNewPage, &TppReportBand::SetNewPage)
            .Register();
        plat::ClassBuilder<TppTitleBand>(QStringLiteral("TppTitleBand"), QStringLiteral("TppReportBand")).Register();
        plat::ClassBuilder<TppSummaryBand>(QStringLiteral("TppSummaryBand"), QStringLiteral("TppReportBand"))
            .Boolean(QStringLiteral("AlignToBottom"), &TppSummaryBand::GetAlignToBottom, &TppSummaryBand::SetAlignToBottom)
            .Register();
        plat::ClassBuilder<TppColumnHeaderBand>(QStringLiteral("TppColumnHeaderBand"), QStringLiteral("TppBasicBand"))
            .Register();
        plat::ClassBuilder<TppColumnFooterBand>(QStringLiteral("TppColumnFooterBand"), QStringLiteral("TppBasicBand"))
            .Boolean(QStringLiteral("AlignToBottom"), &TppColumnFooterBand::GetAlignToBottom,
                     &TppColumnFooterBand::SetAlignToBottom)
            .Register();
        auto ignore = [](TppDetailBand &, const plat::StreamValue &) {};
        plat::ClassBuilder<TppDetailBand>(QStringLiteral("TppDetailBand"), QStringLiteral("TppBasicBand"))
            .Nested<TppBandBackgroundSettings>(QStringLiteral("Background1"), [](TppDetailBand &b) { return &b.Background1(); })
            .Nested<TppBandBackgroundSettings>(QStringLiteral("Background2"), [](TppDetailBand &b) { return &b.Background2(); })
            .Integer(QStringLiteral("BandsPerRecord"), &TppDetailBand::GetBandsPerRecord, &TppDetailBand::SetBandsPerRecord, 1)
            .Boolean(QStringLiteral("ColumnBalancing"), &TppDetailBand::GetColumnBalancing, &TppDetailBand::SetColumnBalancing)
            .Enum(QStringLiteral("ColumnTraversal"), {QStringLiteral("ctTopToBottom"), QStringLiteral("ctLeftToRight")},
                  &TppDetailBand::GetColumnTraversal, &TppDetailBand::SetColumnTraversal, std::optional(ctTopToBottom))
            .Integer(QStringLiteral("PrintCount"), &TppDetailBand::GetPrintCount, &TppDetailBand::SetPrintCount)
            // Its own pipeline, by name, resolved by the report once everything is read.
            .Legacy(QStringLiteral("DataPipeline"),
                    [](TppDetailBand &b, const plat::StreamValue &v) { b.SetDataPipelineName(ppStreamName(v)); })
            .Reference<TppDataPipeline>(QStringLiteral("DataPipeline"), &TppDetailBand::GetDataPipeline,
                                        &TppDetailBand::SetDataPipeline)
            .Legacy(QStringLiteral("DataSource"), ignore)
            .Legacy(QStringLiteral("NoRecordsAction"), ignore)
            .Legacy(QStringLiteral("SkipWhenNoRecords"), ignore)
            .Register();
        plat::ClassBuilder<TppPageStyle>(QStringLiteral("TppPageStyle"), QStringLiteral("TppBasicBand"))
            .Integer(QStringLiteral("EndPage"), &TppPageStyle::GetEndPage, &TppPageStyle::SetEndPage)
            .Strings(QStringLiteral("PageList"), &TppPageStyle::GetPageList, &TppPageStyle::SetPageList)
            .Enum(QStringLiteral("PageSetting"), ppPageSettingNames(), &TppPageStyle::GetPageSetting,
                  &TppPageStyle::SetPageSetting, std::optional(psAll))
            .Integer(QStringLiteral("SinglePage"), &TppPageStyle::GetSinglePage, &TppPageStyle::SetSinglePage)
            .Integer(QStringLiteral("StartPage"), &TppPageStyle::GetStartPage, &TppPageStyle::SetStartPage)
            .String(QStringLiteral("ValidPages"), &TppPageStyle::GetValidPages, &TppPageStyle::SetValidPages)
            .Register();
        plat::ClassBuilder<TppGroupBand>(QStringLiteral("TppGroupBand"), QStringLiteral("TppCustomBand"))
            .String(QStringLiteral("UserName"), &TppGroupBand::GetUserName, &TppGroupBand::SetUserName)
            .Nested<TppBandBackgroundSettings>(QStringLiteral("Background"), [](TppGroupBand &b) { return &b.Background(); })
            .Register();
        plat::ClassBuilder<TppGroupHeaderBand>(QStringLiteral("TppGroupHeaderBand"), QStringLiteral("TppGroupBand")).Register();
        plat::ClassBuilder<TppGroupFooterBand>(QStringLiteral("TppGroupFooterBand"), QStringLiteral("TppGroupBand")).Register();
    });
}
