// The report's list of groups: it owns them, keeps them numbered in order and removes a group's
// bands with it.
#include "report/model/ppGroup.h"

#include "report/model/ppBands.h"
#include "report/model/ppReportHost.h"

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
