// Where a report's generation stands, as the calculated components read it while they compute and
// key their look-ahead totals: the engine generating the report, the page and the column (none
// and 0 outside a run).
#pragma once

#include "report/model/ppCtrlsTextRunInfo.h"
#include "report/model/ppEngineHost.h"

namespace ppcalc {

inline TppEngineHost *engineOf(const TppReportHost *report)
{
    const TppGenerationInfo *info = ppGenerationInfo(report);
    return info ? info->GetEngineHost() : nullptr;
}

inline int32_t absolutePage(const TppReportHost *report)
{
    const TppGenerationInfo *info = ppGenerationInfo(report);
    return info ? info->GetAbsolutePageNo() : 0;
}

inline int32_t currentColumn(const TppReportHost *report)
{
    const TppGenerationInfo *info = ppGenerationInfo(report);
    return info ? info->GetCurrentColumn() : 0;
}

} // namespace ppcalc
