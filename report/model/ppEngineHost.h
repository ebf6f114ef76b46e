// TppEngineHost: the engine as the bands and their band engines see it while a page is made.
// The engine (report/engine) implements it; the bands never depend on the engine's class. All
// lengths are microns on the paper.
#pragma once

#include "report/base/ppTypes.h"
#include "report/model/ppBandsTypes.h"

#include <cstdint>
#include <vector>

class TppCacheable;
class TppCommunicator;
class TppGroup;
class TppPage;

class TppEngineHost {
public:
    virtual ~TppEngineHost() = default;

    // The lowest position the bands generating now may reach (page footers reserved).
    virtual int32_t GetPageBottom() const = 0;
    // Left and right of the printable width; Top the next free position.
    virtual const TppRect &GetPrintPosRect() const = 0;
    virtual void SetPrintPosition(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
    // Vertical space the bands have used on the page.
    virtual int32_t GetSpaceUsed() const = 0;
    virtual void SetSpaceUsed(int32_t value) = 0;

    virtual TppPrintConditions GetPrintCondition() const = 0;
    // The page's components make draw commands.
    virtual bool GetDrawPage() const = 0;
    // The working page the draw commands go to.
    virtual TppPage *GetPage() const = 0;
    virtual bool GetStopPrinting() const = 0;

    // Page numbers of the run, and what the page bands decide by.
    virtual int32_t GetAbsolutePageNo() const = 0;
    virtual int32_t GetAbsolutePageCount() const = 0;
    virtual bool GetSecondPass() const = 0;
    // The report runs in two passes (totals can be known before their period ends).
    virtual bool GetTwoPass() const = 0;
    virtual bool GetLastBandGenerated() const = 0;
    virtual bool GetSummaryPrinting() const = 0;
    virtual bool GetTitlePrinting() const = 0;
    // Something other than page-start bands (headers, title, column headers) has printed.
    virtual bool GetPageStarted() const = 0;

    // Data.
    virtual bool GetAllDataTraversed() const = 0;
    virtual void SyncData() = 0;
    virtual void TraverseData() = 0;
    // AutoStop: the detail band printed once and the data counts as traversed.
    virtual void DataTraversalCompleted() = 0;

    // A band instance was placed: the page's band count grows, and the report's when asked.
    virtual void BandInstanceGenerated(bool countForReport) = 0;
    virtual void SetFirstDetailBandPrinted() = 0;
    virtual void SetPageStarted() = 0;

    // Announced to the engine's listeners (139: a dynamic band ran out of space unused).
    virtual void AnnounceEvent(int eventID) = 0;
    // Keeps the windows responsive: called once after each band instance (the clock is read
    // there, not per component).
    virtual void ProcessMessages() = 0;

    // Groups. The engine as sender of its numbered events (compute, first page, end of data).
    virtual TppCommunicator *AsCommunicator() = 0;
    // A group footer closed a group: the next band that shows data moves to the next record.
    virtual void SetAdvanceRecord() = 0;
    // The group kept together on a page and the group whose headers and footers must not be
    // orphaned; none when no group asks for it.
    virtual TppGroup *GetControlKeepTogether() const = 0;
    virtual TppGroup *GetControlGroupOrphans() const = 0;
    // Every object whose state the state cache keeps, in cache order (a group's snapshot writes
    // them all).
    virtual void GetCacheables(std::vector<TppCacheable *> &list) = 0;
    // Puts the pipelines back where the last state read from a cache left them.
    virtual void RestorePipelineState() = 0;
    // The state of the current page was written again (a calculation at the page's end belongs
    // to it).
    virtual void RewritePageState() = 0;
};
