/*
 * Implements the stretchable base class: its distance setters, the shift-relative link, and
 * CalcPrintPosition. For one band instance, CalcPrintPosition chooses the top, limits the bottom,
 * asks LayoutContent for as much content as fits, and records the printed range and the resume
 * position. The resume position is kept in a cache record that extends the printable record.
 */
#include "report/model/ppStrtch.h"

#include "report/model/ppBands.h"

#include <algorithm>

namespace {
// Base comes first, so SaveBaseState and RestoreBaseState work on the leading part of this record.
struct StretchSaveRec {
    TppPrintableSaveRec Base;
    int32_t ContentPosition;
};
} // namespace

TppStretchable::TppStretchable(plat::Component *owner) : TppCustomComponent(owner)
{
    SetCacheRecordSize(int32_t(sizeof(StretchSaveRec)));
}

TppStretchable::~TppStretchable()
{
    BeforeDestruction();
}

void TppStretchable::SetStretch(bool value)
{
    if (FStretch == value)
        return;
    FStretch = value;
    Changed();
}

void TppStretchable::setDistance(int32_t &distance, int32_t value)
{
    // Distances below zero mean none.
    value = std::max(value, 0);
    if (distance == value)
        return;
    distance = value;
    Changed();
}

void TppStretchable::SetmmBottomOffset(int32_t value)
{
    setDistance(FmmBottomOffset, value);
}

void TppStretchable::SetmmOverFlowOffset(int32_t value)
{
    setDistance(FmmOverFlowOffset, value);
}

void TppStretchable::SetmmMinHeight(int32_t value)
{
    setDistance(FmmMinHeight, value);
}

void TppStretchable::SetmmStopPosition(int32_t value)
{
    setDistance(FmmStopPosition, value);
}

void TppStretchable::SetShiftRelativeTo(TppStretchable *value)
{
    // A component placed below itself would have no place at all.
    if (value == this || FShiftRelativeTo == value)
        return;
    if (FShiftRelativeTo)
        FShiftRelativeTo->RemoveNotify(this);
    FShiftRelativeTo = value;
    if (FShiftRelativeTo)
        FShiftRelativeTo->AddNotify(this);
    Changed();
}

void TppStretchable::Notify(TppCommunicator *sender, TppOperationType operation)
{
    if (operation == ppopRemove && sender == FShiftRelativeTo)
        FShiftRelativeTo = nullptr;
    TppCustomComponent::Notify(sender, operation);
}

void TppStretchable::Init()
{
    TppCustomComponent::Init();
    // Each run starts the content from its beginning.
    FContentPosition = 0;
    FPrintedFrom = FPrintedTo = 0;
}

void TppStretchable::CalcPrintPosition()
{
    const TppCustomBand *band = GetBand() ? GetBand()->AsCustomBand() : nullptr;
    if (!band)
        return;
    // Without Stretch, the base class places the component. The content is laid out from 0 within
    // the design height only to record where it is cut; the resume position and overflow stay
    // untouched.
    if (!FStretch) {
        // The content is cut to the design height.
        TppCustomComponent::CalcPrintPosition();
        if (GetOutOfSpace())
            return;
        int32_t height = 0;
        FPrintedFrom = 0;
        LayoutContent(0, GetmmHeight(), FPrintedTo, height);
        return;
    }

    const TppRect &bandRect = band->GetPrintPosRect();
    const int32_t left = bandRect.Left + GetmmLeft();
    auto below = [this](const TppComponent &above) {
        // Gives the reference's printed top, plus the space it used, plus the designed gap.
        // Example: the reference is designed at top 10000 with height 5000, and this component at
        // top 17000, so the gap is 2000. If the reference printed at 40000 using 12000, this
        // component goes to 54000.
        return above.GetPrintPosRect().Top + above.GetSpaceUsed() + (GetmmTop() - (above.GetmmTop() + above.GetmmHeight()));
    };
    const TppComponent *maxStretchable = band->GetMaxStretchable();
    int32_t top = 0;
    // Priority order: an overflow continuation first, then ShiftRelativeTo, then ShiftWithParent,
    // then the designed position. Each shift applies only once its reference used space or ran out
    // of space.
    if (GetOverFlow())
        top = band->GetCurrentPosition() + FmmOverFlowOffset;
    else if (FShiftRelativeTo && (FShiftRelativeTo->GetSpaceUsed() > 0 || FShiftRelativeTo->GetOutOfSpace()))
        top = below(*FShiftRelativeTo);
    else if (GetShiftWithParent() && maxStretchable && maxStretchable != this
             && (maxStretchable->GetSpaceUsed() > 0 || maxStretchable->GetOutOfSpace()))
        top = below(*maxStretchable);
    else {
        top = bandRect.Top + GetmmTop();
        if (band->GetPartialGeneration())
            top -= band->GetPartialAdjustment();
    }
    // The top is never placed above the band.
    top = std::max(top, bandRect.Top);

    // A dynamic band lets the content reach the page bottom; a static one keeps it in the band.
    int32_t bottom = band->GetPrintHeight() == phDynamic ? band->GetPageBottom() : bandRect.Bottom;
    // Example: band top 20000, stop position 30000, and a dynamic band with page bottom 270000
    // give a bottom of 50000. A bottom offset of 1000 then lowers it to 49000.
    if (FmmStopPosition > 0)
        bottom = std::min(bottom, bandRect.Top + FmmStopPosition);
    bottom -= FmmBottomOffset;
    FPageBottom = bottom;

    int32_t to = FContentPosition;
    int32_t height = 0;
    // A top below the bottom leaves 0 microns available rather than a negative amount.
    const bool ended = LayoutContent(FContentPosition, std::max(bottom - top, 0), to, height);
    // The content position is left unchanged, so the next page retries from the same point.
    if (!ended && to == FContentPosition) {
        // Not even the first part fits: the component moves to the next page whole.
        SetOutOfSpace(true);
        return;
    }
    FPrintedFrom = FContentPosition;
    FPrintedTo = to;
    // Ended content resets the resume position to 0; otherwise the next instance continues at `to`
    // as an overflow.
    FContentPosition = ended ? 0 : to;
    SetOverFlow(!ended);
    // Example: height 3000, minimum 5000 and offset 1000 use 6000. An empty part with no minimum
    // uses 0 and gets no offset.
    int32_t used = std::max(height, FmmMinHeight);
    if (used > 0)
        used += FmmBottomOffset;
    SetPrintPosRect(TppRect{left, top, left + GetmmWidth(), top + used});
    SetSpaceUsed(used);
}

void TppStretchable::SaveToCache(int32_t aPageNo)
{
    StretchSaveRec rec{};
    SaveBaseState(rec.Base);
    rec.ContentPosition = FContentPosition;
    WriteRecordToCache(aPageNo, &rec);
}

void TppStretchable::RestoreFromCache(int32_t aPageNo)
{
    StretchSaveRec rec{};
    ReadRecordFromCache(aPageNo, &rec);
    // The resume position is restored only from a record that was actually written.
    if (RestoreBaseState(rec.Base))
        FContentPosition = rec.ContentPosition;
}
