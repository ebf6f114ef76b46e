// TppEngineHost: the engine as the bands and their band engines see it while a page is made.
// The engine (report/engine) implements it; the bands never depend on the engine's class. All
// lengths are microns on the paper.
#pragma once

#include "report/base/ppTypes.h"
#include "report/model/ppBandsTypes.h"

#include <cstdint>

class TppCommunicator;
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
    virtual bool GetLastBandGenerated() const = 0;
    virtual bool GetSummaryPrinting() const = 0;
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
    // Keeps the windows responsive between components and bands.
    virtual void ProcessMessages() = 0;
};
