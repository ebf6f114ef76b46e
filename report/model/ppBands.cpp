/*
 * Implements the band types. TppBand holds components as children, converts its
 * thousandths-of-a-millimetre measurements to the report's units, relays its lifecycle events to
 * handlers and listeners, and resets the report when a setting changes. TppCustomBand adds the
 * generation state. It hands generation to a TppBandEngine it always holds, and it saves and
 * restores that state per page in a fixed-size cache record. TppBandBackgroundSettings reports
 * brush and gradient changes through OnChange, which WatchBackground connects to the band's
 * Changed.
 */
#include "report/model/ppBands.h"

#include "report/model/ppReportHost.h"
#include "report/model/ppBandEngine.h"
#include "report/model/ppEngineHost.h"
#include "report/base/ppLanguage.h"

#include <algorithm>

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
    // A band type with a fixed user name takes it here through the base setter.
    if (!FixedUserName().isEmpty())
        TppCacheable::SetUserName(FixedUserName());
}

QString TppBand::RankField(int64_t value)
{
    // Example: 42 becomes six spaces followed by 42, so numbers of up to eight digits sort
    // correctly as text.
    return QString::number(value).rightJustified(8, u' ');
}

TppBandType TppBand::GetBandType() const
{
    // The match is on exact type, so a class derived from one of these bands yields btNotKnown.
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
    // Only a band that is already in a report can move; a band with no report throws unless report
    // is also null. Passing null to a band in a report detaches it.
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
    // InsertChild admits components only, so the cast holds.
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
    // After insertion the component records its band, takes the band's units and sends its events
    // to the band.
    component->FBand = this;
    component->SetUnits(FUnits);
    component->AddEventNotify(this);
    // While loading, the height mode, the name and the report are left as loaded; only additions
    // made outside loading adjust them. A stretchable component turns a static band dynamic.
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
    // No removal notice and no report reset while the band itself is being destroyed.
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
    // The caption defaults to the description only when it is empty, so a stored caption survives
    // re-attachment.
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
    // The band keeps its own name; other components get their name from the base class.
    if (component == this)
        return GetUserName();
    return TppCacheable::GetUniqueUserName(component);
}

int32_t TppBand::GetmmWidth() const
{
    if (!FReport)
        return 0;
    // Columnar bands in reports with two or more columns use the column width, other bands the
    // printable width, and a band without a report 0.
    if (FReport->GetColumns() >= 2 && IsColumnar())
        return FReport->GetmmColumnWidth();
    return FReport->GetmmPrintableWidth();
}

void TppBand::applyHeight(int32_t value)
{
    int32_t newHeight = value;
    bool valid = true;
    // Listeners of BandHeightChanging may change NewHeight or clear IsValid through these
    // pointers. A refused change still resizes, resets the report and signals a property change.
    TppParameterList changing;
    changing.Add(QStringLiteral("NewHeight"), &newHeight).Add(QStringLiteral("IsValid"), &valid);
    SendEventNotify(this, ppev::BandHeightChanging, &changing);
    if (valid) {
        int32_t oldHeight = FHeight;
        // Negative heights clamp to 0; for example, -500 gives 0.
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
    // While loading, the height is stored without notices, resizing or a report reset.
    if (IsLoading())
        FHeight = value;
    else
        applyHeight(value);
}

float TppBand::GetHeight() const
{
    // Measurements are kept in thousandths of a millimetre and converted on every get and set; the
    // report supplies a printer only when the band has one.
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
    // A nonzero count forces ptCount, and zero returns to the band's default. Unlike the other
    // setters, this one notifies even when nothing changed.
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
    // FPrevRect records the size just applied, after the components have reacted to the new
    // bounds.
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
    // A draw command passed in the parameters goes to DrawCommandCreated before the base handling.
    if (eventID == ppev::DrawCommandCreate && params)
        if (TppCommunicator *drawCommand = params->Object(QStringLiteral("DrawCommand")))
            DrawCommandCreated(drawCommand);
    TppCacheable::EventNotify(sender, eventID, params);
}

// --- backgrounds ---

TppBandBackgroundSettings::TppBandBackgroundSettings()
{
    // Gradient changes surface through the settings' own OnChange, so one handler sees both brush
    // and gradient changes.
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
// Fixed layout of the per-page resume state. Its size is the cache record size set in the
// constructor, so every field here is part of each cached page.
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
    // Holds the engine's own per-page count; the plain engine stores 0.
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
    // A record that still holds -1 after the read is treated as absent.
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
    // A null engine is replaced by a plain TppBandEngine, so FBandEngine is never null.
    FBandEngine = engine ? std::move(engine) : std::make_unique<TppBandEngine>(*this);
}

void TppCustomBand::Init()
{
    // The components initialise before the engine sorts them into its lists.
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
    // Background edits made during loading do not reset the report.
    background.OnChange = [this] {
        if (!IsLoading())
            Changed();
    };
}

void TppCustomBand::PageStart()
{
    // The commands listed belonged to the page that ended; the new page owns new ones.
    FDrawCommands.clear();
    // The space used by the band and by each component resets, so the new page measures from zero.
    FSpaceUsed = 0;
    for (int i = 0; i < GetObjectCount(); ++i)
        GetObject(i)->SetSpaceUsed(0);
    TppBand::PageStart();
}

void TppCustomBand::AdjustStartingPosition(bool pageStarted)
{
    const int32_t position = GetmmPrintPosition();
    // A print position of 0 means the band has no fixed position.
    if (position == 0)
        return;
    // A position at or below the page bottom can never be reached and stops printing with an
    // error.
    if (position >= GetPageBottom())
        throw EPrintError(ppLoadStr(415) + QLatin1Char('.'));
    if (GetPrintPositionBreak()) {
        SetPrintPositionBreak(false);
        return;
    }
    // The position is used when it is at or below the current start and, for a static band, the
    // whole height fits above the page bottom. Example: position 100000, start 60000, height
    // 20000, page bottom 250000 moves the start to 100000.
    if (position >= GetStartingPosition()
        && (GetPrintHeight() == phDynamic || int64_t(position) + GetmmHeight() <= GetPageBottom())) {
        SetStartingPosition(position);
        return;
    }
    // Only page-start bands above it: a new page would put them there again, so the position
    // is never reached; the band starts where it is.
    if (!pageStarted)
        return;
    // The band goes to the next page, and the break flag makes the next attempt keep its start
    // there once.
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
    // The base class paints no background; only subclasses that override this choose settings per
    // instance on the page.
    return nullptr;
}

int32_t TppCustomBand::BackgroundHeight() const
{
    // A dynamic instance's background follows its grown height.
    return GetPrintHeight() == phDynamic ? GetSpaceUsed() : GetmmHeight();
}

std::optional<TppBackgroundGeometry> TppCustomBand::BackgroundGeometry(int32_t instanceOnPage) const
{
    const TppBandBackgroundSettings *background = BackgroundFor(instanceOnPage);
    if (!background || !background->IsPainted())
        return std::nullopt;
    const TppRect &rect = GetPrintPosRect();
    TppBackgroundGeometry geometry;
    // The background spans the band's width measured from the print rect's left edge, not up to
    // the rect's right edge.
    geometry.Rect = TppRect{rect.Left, rect.Top, rect.Left + GetmmWidth(), rect.Top + BackgroundHeight()};
    geometry.Brush = background->GetBrush();
    geometry.Gradient.Assign(background->Gradient());
    return geometry;
}
