// What texts read of the run that prints their report: the generation information the engine
// provides while it generates pages (page and column, page number and count, the run's date) and
// the clock that system variables read. Apart from the text components so that the engine and
// calculations can name the run's information without the texts.
#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>

class TppEngineHost;
class TppReportHost;

// SEAM: what a text reads from the run that prints its report. The engine provides it while it
// generates pages; until a report has one, texts print as outside a run (page 1 of 1, the clock's
// date). The provider is installed once per program (the engine does it; tests install fakes).
class TppGenerationInfo {
public:
    virtual ~TppGenerationInfo() = default;
    // The page being generated, from 1, and the column on it, from 1.
    virtual int32_t GetAbsolutePageNo() const = 0;
    virtual int32_t GetCurrentColumn() const = 0;
    // The page number and count that texts print (within the control group when a group
    // restarts page numbers).
    virtual int32_t GetPageNo() const = 0;
    virtual int32_t GetPageCount() const = 0;
    // When generation started.
    virtual QDateTime GetPrintDateTime() const = 0;
    // The main report's search description.
    virtual QString GetSearchDescription() const = 0;
    // How many band instances the report has generated so far (the one generating included):
    // the data export puts the texts of one band instance on one line by this number.
    virtual int32_t GetReportBandCount() const = 0;
    // The engine generating the report (calculations listen to it); none outside an engine.
    virtual TppEngineHost *GetEngineHost() const { return nullptr; }
};
using TppGenerationInfoProvider = std::function<const TppGenerationInfo *(const TppReportHost *report)>;
void ppSetGenerationInfoProvider(TppGenerationInfoProvider provider);
// The report's run information, or none (no report, no provider, or the report is not printing).
const TppGenerationInfo *ppGenerationInfo(const TppReportHost *report);

// The clock system variables read ("now"); the platform's local time unless replaced. An empty
// function restores it.
void ppSetClock(std::function<QDateTime()> clock);
QDateTime ppNow();
