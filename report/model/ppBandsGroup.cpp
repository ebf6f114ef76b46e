// The group header and footer bands: their group, description and print condition, and what a
// group starting on an odd page does to the page bands.
#include "report/model/ppBands.h"

#include "report/model/ppEngineHost.h"
#include "report/model/ppGroup.h"
#include "report/model/ppReportHost.h"
#include "report/publish/ppDrwCmdPage.h"
#include "report/base/ppLanguage.h"

// Gives group header and footer bands their group, a description and, for headers, when they
// print. SetGroup passes the group number to every object on the band. Init records whether a page
// had started and whether each page band was visible. PageStart then hides or restores those page
// bands on each new page. The cache flags save and restore what Init recorded.
TppGroupBand::TppGroupBand(plat::Component *owner) : TppCustomBand(owner)
{
    WatchBackground(FBackground);
}

// A null group gives group number -1 whatever groupNo says, and each object on the band is told
// the new number.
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

// Joins the caption, the group number in brackets and the break alias, e.g. group 2 with alias
// Customer gives "<caption>[2]: Customer". With no alias, or no group, one of two loaded strings
// is used instead, picked by whether the break is on a custom field.
QString TppGroupBand::GroupDescription() const
{
    QString what = FGroup ? FGroup->GetBreakAlias() : QString();
    if (what.isEmpty())
        what = ppLoadStr(FGroup && FGroup->GetBreakType() == btCustomField ? 300 : 301);
    return ppLoadStr(GetCaptionIndex()) + QStringLiteral("[%1]: ").arg(GetGroupNo()) + what;
}

// Always start of group. E.g. a group that reprints on each page and each column of a two-column
// report gives 64|4|16 = 84. The column bit needs more than one column.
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

// The first child of the report that is a band of this kind, or null when there is no report or no
// such band.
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
    // A page band that does not exist counts as visible, so PageStart still has a value to
    // restore.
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
    // Only a header that is generating, of a group that breaks to a new page and must start on an
    // odd page, changes the page bands.
    if (!GetGeneration() || !group->GetNewPage() || !group->GetStartOnOddPage())
        return;
    // On an odd absolute page the visibility recorded by Init comes back. On an even one, e.g.
    // page 4, all three page bands are hidden.
    const bool odd = engine->GetAbsolutePageNo() % 2 == 1;
    const std::pair<TppBandType, bool> bands[] = {
        {btHeader, FPageHeaderVisible}, {btFooter, FPageFooterVisible}, {btPageStyle, FPageStyleVisible}};
    for (const auto &[type, visible] : bands)
        if (TppBand *band = pageBand(type))
            band->SetVisible(odd ? visible : false);
}

// Bits 2, 4, 8, 16 and 32 carry this band's five flags, OR-ed with the base's flags, and
// SetCacheFlags reads the same bits back.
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
