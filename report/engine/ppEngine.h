// TppCustomEngine: the page generator a report owns, as the report's print flow drives it.
//
// Who owns what: the report (TppCustomReport) owns exactly one engine (SetEngine) and wires the
// engine's OnPageSent to its PageSent and OnPageEnd to its PageEnded when it takes it. The report
// decides when pages are generated: it calls RequestPage with the publisher's merged request,
// Reset when its layout, data or settings changed, PageLimitReached when the page limit is hit,
// sets StopPrinting to stop a run and clears Printing after a failed request; it reads Printing,
// StopPrinting, GenerateCompleted, SilentExceptions, the page numbers and esInitialized. The
// engine owns its working page (GetPage), refills it for every page and never hands pages to the
// publisher itself: each finished page goes out through OnPageSent, after which OnPageEnd fires;
// the report passes the page on. An error inside generation goes to the report's RaiseException,
// which cancels the devices' job and raises the error the caller of Print sees.
#pragma once

#include "report/base/ppCache.h"

#include <cstdint>
#include <functional>

class TppPage;
class TppPageRequest;

enum TppEngineStateType : int32_t {
    esInitialized = 0,
    esFirstPass = 1,
    esSecondPass = 2,
    esNoData = 3,
    esPrintingTitle = 4,
    esPrintingSummary = 5,
    esStartSection = 6,
    esGenerateSection = 7,
    esEndSection = 8,
};
// A set of TppEngineStateType, bit n for value n (stored in 16 bits).
using TppEngineStates = uint16_t;
inline constexpr TppEngineStates ppEngineState(TppEngineStateType s) { return TppEngineStates(1u << s); }

class TppCustomEngine : public TppCacheable {
public:
    using TNotifyEvent = std::function<void(TppCustomEngine *sender)>;

    explicit TppCustomEngine(plat::Component *owner = nullptr) : TppCacheable(owner) {}

    // Generates the pages the request asks for (a copy is kept); does nothing while a request is
    // being served (Printing).
    virtual void RequestPage(const TppPageRequest &aPageRequest) = 0;
    // Outside a request: the next request generates from the report's start.
    virtual void Reset() = 0;
    // The current page becomes the last page of the report.
    virtual void PageLimitReached() = 0;
    // The working page: the page being generated; valid for the engine's life.
    virtual TppPage *GetPage() const = 0;

    // A request is being served.
    bool GetPrinting() const { return FPrinting; }
    void SetPrinting(bool value) { FPrinting = value; }
    // A stop was requested: generation ends at the engine's next check.
    bool GetStopPrinting() const { return FStopPrinting; }
    void SetStopPrinting(bool value) { FStopPrinting = value; }
    // The current request is satisfied.
    bool GetGenerateCompleted() const { return FGenerateCompleted; }
    // Errors during generation cancel the run without raising.
    bool GetSilentExceptions() const { return FSilentExceptions; }
    void SetSilentExceptions(bool value) { FSilentExceptions = value; }
    // The page being generated, from 1 (0 before the first page), and the pages known so far.
    int32_t GetAbsolutePageNo() const { return FAbsolutePageNo; }
    int32_t GetAbsolutePageCount() const { return FAbsolutePageCount; }
    TppEngineStates GetEngineState() const { return FEngineState; }
    bool IsInitialized() const { return (FEngineState & ppEngineState(esInitialized)) != 0; }

    // Wired by the report: OnPageSent hands it the finished working page, OnPageEnd follows.
    TNotifyEvent BeforeSendPage, OnPageSent, AfterSendPage, OnPageEnd;

protected:
    void SetGenerateCompleted(bool value) { FGenerateCompleted = value; }
    void SetAbsolutePageNo(int32_t value) { FAbsolutePageNo = value; }
    void SetAbsolutePageCount(int32_t value) { FAbsolutePageCount = value; }
    void SetEngineState(TppEngineStates value) { FEngineState = value; }

private:
    int32_t FAbsolutePageNo = 0;
    int32_t FAbsolutePageCount = 0;
    TppEngineStates FEngineState = 0;
    bool FGenerateCompleted = false;
    bool FPrinting = false;
    bool FSilentExceptions = false;
    bool FStopPrinting = false;
};
