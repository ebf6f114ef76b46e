// A group's breaks: the break value read from its field or component, a break found or forced,
// and what the group does at each moment its bands and the detail band pass through.
#include "report/model/ppGroup.h"

#include "report/base/ppUtils.h"
#include "report/data/ppDB.h"
#include "report/model/ppBands.h"
#include "report/model/ppCtrlsText.h"
#include "report/model/ppEngineHost.h"
#include "report/model/ppReportHost.h"
#include "report/publish/ppDrwCmdPage.h"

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
    // Seeding both values with the same reading means the first CheckForBreak reports a break only
    // if the value has moved since Init, or if the pipeline has no records.
    FBreakValue = FPriorValue = GetCurrentValue();
    FBreaking = false;
    FPage.reset();
    // The detail band's instances count the group's details.
    if (FReport)
        for (int i = 0; i < FReport->AsRelative()->GetChildCount(); ++i)
            if (auto *detail = dynamic_cast<TppDetailBand *>(FReport->AsRelative()->GetChildForIndex(i))) {
                // The group listens to every detail band among the report's children, so
                // EventNotify can count the details printed in each group.
                detail->AddEventNotify(this);
                AddEvent(ppev::BandAfterPrint);
            }
    SendEventNotify(this, ppev::GroupBreakForced);
}

// The stored value moves into FPriorValue before the new one is read, so after a break FPriorValue
// still holds the value of the group that just ended. A pipeline with no records counts as a break
// even when both values are equal, for example two empty strings.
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
    // Generation is switched on for both the header and the footer band, so both take part in the
    // break that is being forced.
    FBreaking = true;
    if (FHeaderBand)
        FHeaderBand->SetGeneration(true);
    if (FFooterBand)
        FFooterBand->SetGeneration(true);
    SendEventNotify(this, ppev::GroupBreakForced);
}

// Both values are set to the current reading, so the next CheckForBreak compares against the
// current record and reports no break unless the value changes.
void TppGroup::RefreshBreakValues()
{
    FBreakValue = FPriorValue = GetCurrentValue();
}

void TppGroup::Clear()
{
    // Only the page and column numbers and the two values are reset; FBreakNo and FDetailCount
    // keep their values.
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
    // The count is cleared only after the callback has run, so an AfterGroupBreak handler still
    // sees the number of details in the group that just ended.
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
    // The break number goes up last, so the after-break handlers still see the number of the group
    // that has just finished.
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
    // SavePage records the page so that DetailOutOfSpace can later restore it and move the whole
    // group on.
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
    // A detail instance that used no space is not counted. With orphan control, each detail that
    // is counted saves the page again, so a later restore goes back only to just after the last
    // detail printed.
    if (static_cast<TppDetailBand *>(sender)->GetSpaceUsed() <= 0)
        return;
    ++FDetailCount;
    if (FPreventOrphans && isOrphanControl())
        SavePage();
}

bool TppGroup::isOwnOrInnerBand(const TppBand *band) const
{
    const auto *groupBand = dynamic_cast<const TppGroupBand *>(band);
    // A band counts when it is a group band with a group and a group number at least this group's
    // own number.
    return groupBand && groupBand->GetGroup() && groupBand->GetGroupNo() >= GetGroupNo();
}

void TppGroup::DetailOutOfSpace(const TppBand *band)
{
    if (!FEngine || !band)
        return;
    const bool detail = dynamic_cast<const TppDetailBand *>(band) != nullptr;
    // FKeptTogether is set on the first restore, so a group that overflows again on its new page
    // is not moved a second time; without it, restoring would repeat endlessly.
    if (FKeepTogether && isKeepTogetherControl() && !FKeptTogether && (detail || isOwnOrInnerBand(band))) {
        RestorePage();
        FKeptTogether = true;
        return;
    }
    if (FPreventOrphans && isOrphanControl()) {
        // For example: the header has printed, then the first detail overflows with 0 space used
        // while FDetailCount is 0. The page is restored, so the header moves to the next page
        // together with its first detail.
        const bool applies = (detail && static_cast<const TppCustomBand *>(band)->GetSpaceUsed() == 0) || isOwnOrInnerBand(band);
        if (applies && (FDetailCount == 0 || band == FFooterBand))
            RestorePage();
    }
}
