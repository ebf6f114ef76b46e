/*
 * Places report components on a band: the band they sit on, their pipeline, their order among
 * siblings, their bounds and anchors. For custom components it also works out where they print and
 * whether generating them is finished. A band change reaches a component through BandAttached and
 * ParentBoundsChange, which move or resize it by its anchors and by parent width or height. The
 * result is applied through applyBounds so the bound setters accept it. Generate calls
 * CalcPrintPosition, which lays the component out against the band's print rectangle and its
 * stretchable component.
 */
#include "report/model/ppClass.h"

#include "platform/streaming/ClassRegistry.h"
#include "report/model/ppReportHost.h"
#include "report/model/ppBands.h"
#include "report/model/ppClassStream.h"

#include <algorithm>
#include <mutex>

TppComponent::TppComponent(plat::Component *owner) : TppPrintable(owner) {}

TppComponent::~TppComponent()
{
    BeforeDestruction();
}

// Only moves a component that already has a parent; one with none must be added with AddObject, or
// this throws.
void TppComponent::SetBand(TppBand *band)
{
    if (band == GetBand())
        return;
    if (!GetParent())
        throw EFolvaneError(QStringLiteral("%1 is not on a band; add it with AddObject").arg(GetUserName()));
    SetParent(band);
}

TppReportHost *TppComponent::GetReport() const
{
    const TppBand *band = GetBand();
    return band ? band->GetReport() : nullptr;
}

bool TppComponent::Printing() const
{
    const TppReportHost *report = GetReport();
    return report && report->GetPrinting();
}

void TppComponent::SetAnchors(TppAnchors anchors)
{
    if (anchors == FAnchors)
        return;
    FAnchors = anchors;
    Changed();
}

// True only for bottom anchoring without top. SetShiftWithParent swaps those two and leaves left
// and right as they are.
bool TppComponent::GetShiftWithParent() const
{
    return (FAnchors & ppAnchor(atBottom)) && !(FAnchors & ppAnchor(atTop));
}

void TppComponent::SetShiftWithParent(bool value)
{
    if (value)
        SetAnchors((FAnchors & ~ppAnchor(atTop)) | ppAnchor(atBottom));
    else
        SetAnchors((FAnchors & ~ppAnchor(atBottom)) | ppAnchor(atTop));
}

void TppComponent::SetBandType(TppBandType type)
{
    // The band decides once the component sits on one.
    if (!GetBand())
        FBandType = type;
}

// As with SetBandType, this is ignored once on a band, where BandAttached sets the number.
void TppComponent::SetGroupNo(int32_t groupNo)
{
    if (!GetBand())
        FGroupNo = groupNo;
}

// Turning it on outside loading takes the report's pipeline through the base setter, so the
// override below cannot clear the flag again. Turning it off keeps the current pipeline.
void TppComponent::SetParentDataPipeline(bool value)
{
    if (value == FParentDataPipeline)
        return;
    FParentDataPipeline = value;
    if (value && !IsLoading())
        if (TppReportHost *report = GetReport())
            TppPrintable::SetDataPipeline(report->GetDataPipeline());
    Changed();
}

// Outside loading, any pipeline but the report's clears ParentDataPipeline; while loading, the
// stored flag stands.
void TppComponent::SetDataPipeline(TppDataPipeline *pipeline)
{
    const TppReportHost *report = GetReport();
    if (!IsLoading() && (!report || pipeline != report->GetDataPipeline()))
        FParentDataPipeline = false;
    TppPrintable::SetDataPipeline(pipeline);
}

// Out-of-range indexes are ignored, so BringForward on the top child or SendBackward on the bottom
// one does nothing.
void TppComponent::SetIndex(int index)
{
    TppRelative *parent = TppRelative::GetParent();
    if (!parent || index < 0 || index >= parent->GetChildCount())
        return;
    parent->MoveChild(GetIndex(), index);
    Changed();
}

void TppComponent::BringToFront()
{
    if (TppRelative *parent = TppRelative::GetParent())
        SetIndex(parent->GetChildCount() - 1);
}

void TppComponent::SendToBack()
{
    SetIndex(0);
}

void TppComponent::BringForward()
{
    SetIndex(GetIndex() + 1);
}

void TppComponent::SendBackward()
{
    SetIndex(GetIndex() - 1);
}

// Null for the last child, or when the next child is not a TppComponent.
TppComponent *TppComponent::GetNextSibling() const
{
    const TppRelative *parent = TppRelative::GetParent();
    const int next = GetIndex() + 1;
    if (!parent || next >= parent->GetChildCount())
        return nullptr;
    return dynamic_cast<TppComponent *>(parent->GetChildForIndex(next));
}

// While ParentWidth drives the bounds, direct sets are dropped unless applyBounds or loading is
// under way. Left is kept within 0 to the band width, e.g. 250000 on a 200000-wide band gives
// 200000.
void TppComponent::SetmmLeft(int32_t value)
{
    if (GetParentWidth() && !FApplyingParentBounds && !IsLoading())
        return;
    value = std::max(value, 0);
    if (const TppBand *band = GetBand(); band && band->GetReport())
        value = std::min(value, band->GetmmWidth());
    TppPrintable::SetmmLeft(value);
}

// Top, width and height are only held at 0 or more.
void TppComponent::SetmmTop(int32_t value)
{
    if (GetParentHeight() && !FApplyingParentBounds && !IsLoading())
        return;
    TppPrintable::SetmmTop(std::max(value, 0));
}

void TppComponent::SetmmWidth(int32_t value)
{
    if (GetParentWidth() && !FApplyingParentBounds && !IsLoading())
        return;
    TppPrintable::SetmmWidth(std::max(value, 0));
}

void TppComponent::SetmmHeight(int32_t value)
{
    if (GetParentHeight() && !FApplyingParentBounds && !IsLoading())
        return;
    TppPrintable::SetmmHeight(std::max(value, 0));
}

// Refits the bounds at once, then notifies listeners.
void TppComponent::SetParentWidth(bool value)
{
    TppPrintable::SetParentWidth(value);
    ParentBoundsChange();
    SendEventNotify(this, ppev::ParentWidthChange);
}

void TppComponent::SetParentHeight(bool value)
{
    TppPrintable::SetParentHeight(value);
    ParentBoundsChange();
    SendEventNotify(this, ppev::ParentHeightChange);
}

bool TppComponent::IsValidUserName(const QString &name)
{
    // A stored definition was unique when it was written; while it is read, the objects around
    // it are not in place yet to be compared with.
    if (IsLoading())
        return plat::IsValidIdent(name);
    return TppPrintable::IsValidUserName(name);
}

// The flag lets the bound setters through, and it is cleared before any exception is passed on.
void TppComponent::applyBounds(int32_t left, int32_t top, int32_t width, int32_t height)
{
    FApplyingParentBounds = true;
    try {
        mmSetBounds(left, top, width, height);
    } catch (...) {
        FApplyingParentBounds = false;
        throw;
    }
    FApplyingParentBounds = false;
}

// Does nothing while loading or when not on a band.
void TppComponent::ParentBoundsChange()
{
    const TppBand *band = GetBand();
    if (IsLoading() || !band)
        return;
    // A band's left and top edges never move; its right and bottom edges move with its width
    // and height.
    const TppSizeRect parent{0, 0, band->GetmmWidth(), band->GetmmHeight()};
    const TppSizeRect &prev = band->GetPrevRect();
    // Differences are taken in 64 bits so extreme sizes cannot overflow. Since the band's left and
    // top are 0, dL and dT only undo a stored offset.
    const int64_t dL = int64_t(parent.Left) - prev.Left;
    const int64_t dT = int64_t(parent.Top) - prev.Top;
    const int64_t dR = (int64_t(parent.Left) + parent.Width) - (int64_t(prev.Left) + prev.Width);
    const int64_t dB = (int64_t(parent.Top) + parent.Height) - (int64_t(prev.Top) + prev.Height);
    const int64_t dW = int64_t(parent.Width) - prev.Width;
    const int64_t dH = int64_t(parent.Height) - prev.Height;
    const bool resized = dW != 0 || dH != 0;

    int64_t left = GetmmLeft(), top = GetmmTop(), width = GetmmWidth(), height = GetmmHeight();
    const bool aLeft = FAnchors & ppAnchor(atLeft), aRight = FAnchors & ppAnchor(atRight);
    const bool aTop = FAnchors & ppAnchor(atTop), aBottom = FAnchors & ppAnchor(atBottom);
    // Example: previous width 100000, new width 120000 gives dW = dR = 20000 and dL = 0. Anchored
    // right only, left grows by 20000. Anchored left and right, left stays and width grows by
    // 20000. When the band is not resized, left and top follow dL and dT.
    if (aLeft) {
        if (!resized || (dW != 0 && dL != 0))
            left += dL;
    } else if (aRight) {
        if (!resized || (dW != 0 && dR != 0))
            left += dR;
    }
    if (aTop) {
        if (!resized || (dH != 0 && dT != 0))
            top += dT;
    } else if (aBottom) {
        if (!resized || (dH != 0 && dB != 0))
            top += dB;
    }
    if (aLeft && aRight)
        width += dW;
    if (aTop && aBottom)
        height += dH;
    // ParentWidth and ParentHeight override the anchors with the band's full extent.
    if (GetParentWidth()) {
        left = parent.Left;
        width = parent.Width;
    }
    if (GetParentHeight()) {
        top = parent.Top;
        height = parent.Height;
    }
    // With no anchors and no parent sizing, the computed bounds are not applied.
    if (FAnchors == 0 && !GetParentWidth() && !GetParentHeight())
        return;
    // The results are clamped to the 32-bit range before they are applied.
    auto clamp32 = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    applyBounds(clamp32(left), clamp32(top), clamp32(width), clamp32(height));
}

// Copies the band's kind and group number (-1 when it is not a group band), then fits the bounds
// to the band.
void TppComponent::BandAttached(TppBand *band)
{
    FBandType = band->GetBandType();
    const auto *groupBand = dynamic_cast<const TppGroupBand *>(band);
    FGroupNo = groupBand ? groupBand->GetGroupNo() : -1;
    ParentBoundsChange();
}

// Starts from the band's print rectangle plus the design offsets, moved up by the partial
// adjustment when the band is generated in parts.
void TppCustomComponent::CalcPrintPosition()
{
    const TppCustomBand *band = GetBand() ? GetBand()->AsCustomBand() : nullptr;
    if (!band)
        return;
    const TppRect &bandRect = band->GetPrintPosRect();
    const int32_t left = bandRect.Left + GetmmLeft();
    int32_t top = bandRect.Top + GetmmTop();
    int32_t height = GetmmHeight();
    if (band->GetPartialGeneration())
        top -= band->GetPartialAdjustment();

    // Shifting places the component below the printed extent of the band's stretchable component,
    // keeping the design gap. E.g. stretchable top 1000 and height 2000 with own top 3500 gives a
    // gap of 500. If it printed at 10000 using 6000, this component goes to 16500.
    if (GetShiftWithParent() && band->GetSpaceUsed() > 0) {
        if (const TppComponent *stretchable = band->GetMaxStretchable();
            stretchable && (stretchable->GetSpaceUsed() > 0 || stretchable->GetOutOfSpace())) {
            const int32_t gap = GetmmTop() - (stretchable->GetmmTop() + stretchable->GetmmHeight());
            top = stretchable->GetPrintPosRect().Top + stretchable->GetSpaceUsed() + gap;
        }
    }
    // Stretching reaches down to the band's current position and is cut at the page bottom.
    if (GetStretchWithParent()) {
        if (top < band->GetCurrentPosition())
            height = band->GetCurrentPosition() - top;
        if (top + height > band->GetPageBottom())
            height = band->GetPageBottom() - top;
    }
    // On a dynamic band, a bottom more than one unit past the page bottom marks the component out
    // of space and leaves its print rectangle untouched.
    if (band->GetPrintHeight() == phDynamic && int64_t(top) + height > int64_t(band->GetPageBottom()) + 1) {
        SetOutOfSpace(true);
        return;
    }
    SetPrintPosRect(TppRect{left, top, left + GetmmWidth(), top + height});
    SetSpaceUsed(height);
    // CalcSpaceUsed may change the space used, and the bottom then follows it.
    CalcSpaceUsed();
    TppRect rect = GetPrintPosRect();
    rect.Bottom = top + GetSpaceUsed();
    SetPrintPosRect(rect);
}

void TppCustomComponent::Generate()
{
    const TppCustomBand *band = GetBand() ? GetBand()->AsCustomBand() : nullptr;
    // Reprint on overflow forces drawing when the band has overflowed.
    if (GetReprintOnOverFlow() && band && band->GetOverFlow() && GetVisible())
        SetDrawComponent(true);
    // The draw flag is read before the print event runs, while visibility is checked after it.
    const bool toDraw = GetDrawComponent();
    DoOnPrint();
    if (toDraw && GetVisible()) {
        CalcPrintPosition();
        // A stretching component that overflowed continues its content on the next page.
        if (GetOutOfSpace() || GetOverFlow())
            return;
    }
    // Also reached when the component is not drawn or is hidden, which marks it complete.
    SetGenerationComplete(true);
}

namespace {
const QStringList &anchorNames()
{
    static const QStringList names{QStringLiteral("atLeft"), QStringLiteral("atTop"), QStringLiteral("atRight"),
                                   QStringLiteral("atBottom")};
    return names;
}
} // namespace

void ppRegisterComponentClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ppRegisterPrintableClass();
        auto shiftWithParent = [](TppComponent &c, const plat::StreamValue &v) {
            c.SetShiftWithParent(plat::detail::fromStreamBool(v));
        };
        // Anchors default to ppDefaultAnchors. The legacy ShiftWithParent, ShiftWithBand and
        // StretchWithBand names map onto the anchor and stretch setters. BandType and GroupNo have
        // no default, and GroupNo is written only when it is 0 or more.
        plat::ClassBuilder<TppComponent>(QStringLiteral("TppComponent"), QStringLiteral("TppPrintable"))
            .String(QStringLiteral("UserName"), &TppComponent::GetUserName, &TppComponent::SetUserName)
            .Set(QStringLiteral("Anchors"), anchorNames(), &TppComponent::GetAnchors, &TppComponent::SetAnchors,
                 ppDefaultAnchors)
            .Boolean(QStringLiteral("ParentDataPipeline"), &TppComponent::GetParentDataPipeline,
                     &TppComponent::SetParentDataPipeline, true)
            .Boolean(QStringLiteral("ParentHeight"), &TppComponent::GetParentHeight, &TppComponent::SetParentHeight)
            .Boolean(QStringLiteral("ParentWidth"), &TppComponent::GetParentWidth, &TppComponent::SetParentWidth)
            .Boolean(QStringLiteral("ReprintOnOverFlow"), &TppComponent::GetReprintOnOverFlow,
                     &TppComponent::SetReprintOnOverFlow)
            .Boolean(QStringLiteral("StretchWithParent"), &TppComponent::GetStretchWithParent,
                     &TppComponent::SetStretchWithParent)
            .Boolean(QStringLiteral("Visible"), &TppComponent::GetVisible, &TppComponent::SetVisible, true)
            .Integer(QStringLiteral("BandType"), [](const TppComponent &c) { return static_cast<int32_t>(c.GetBandType()); },
                     [](TppComponent &c, int32_t type) {
                         // A stored kind outside btHeader to btNotKnown throws while reading.
                         if (type < btHeader || type > btNotKnown)
                             throw plat::StreamValueError(QStringLiteral("%1 is not a band kind").arg(type));
                         c.SetBandType(static_cast<TppBandType>(type));
                     },
                     std::nullopt)
            .Integer(QStringLiteral("GroupNo"), &TppComponent::GetGroupNo, &TppComponent::SetGroupNo, std::nullopt)
            .StoredIf([](const TppComponent &c) { return c.GetGroupNo() >= 0; })
            .Legacy(QStringLiteral("ShiftWithParent"), shiftWithParent)
            .Legacy(QStringLiteral("ShiftWithBand"), shiftWithParent)
            .Legacy(QStringLiteral("StretchWithBand"), [](TppComponent &c, const plat::StreamValue &v) {
                c.SetStretchWithParent(plat::detail::fromStreamBool(v));
            })
            .Register();
        plat::ClassBuilder<TppCustomComponent>(QStringLiteral("TppCustomComponent"), QStringLiteral("TppComponent"))
            .Register();
    });
}
