// What texts read about the run that prints them: the generation information the engine
// provides (page numbers, pass, column) and the clock their dates and times come from.
#include "report/model/ppCtrlsTextRunInfo.h"

#include "report/model/ppReportHost.h"

namespace {
TppGenerationInfoProvider &provider()
{
    static TppGenerationInfoProvider p;
    return p;
}
std::function<QDateTime()> &clockFunction()
{
    static std::function<QDateTime()> c;
    return c;
}
} // namespace

void ppSetGenerationInfoProvider(TppGenerationInfoProvider p)
{
    provider() = std::move(p);
}

const TppGenerationInfo *ppGenerationInfo(const TppReportHost *report)
{
    if (!report || !report->GetPrinting() || !provider())
        return nullptr;
    return provider()(report);
}

void ppSetClock(std::function<QDateTime()> c)
{
    clockFunction() = std::move(c);
}

QDateTime ppNow()
{
    return clockFunction() ? clockFunction()() : QDateTime::currentDateTime();
}
