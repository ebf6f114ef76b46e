// TppBandEngine: how one band is generated on a page. Every band runs it: the title, headers,
// footers, summary and group bands with a plain TppBandEngine of their own, the detail band with
// the detail band engine (report/engine) that adds data traversal. Each call of Generate places as
// many instances of the band as fit and print: where an instance starts, whether it fits (to the
// micron), which components print and where, and what is carried to the next page.
//
// The generation state (position, space used, resume point, overflow) is the band's own
// (TppCustomBand's getters and setters), so components read it from their band whichever engine
// generates it.
#pragma once

#include "report/model/ppBandsTypes.h"

#include <array>
#include <cstdint>
#include <vector>

class TppCustomBand;
class TppCustomComponent;
class TppEngineHost;

class TppBandEngine {
public:
    explicit TppBandEngine(TppCustomBand &band);
    virtual ~TppBandEngine();
    TppBandEngine(const TppBandEngine &) = delete;
    TppBandEngine &operator=(const TppBandEngine &) = delete;

    TppCustomBand &Band() const { return FBand; }

    // Per run: the component lists are built, the resume point goes to the first component.
    virtual void Init();
    // Places the band's instances on the engine's current page.
    void Generate(TppEngineHost &engine);
    virtual void FinishPage() {}

    // The four component lists, in processing order: statics, stretchables, stretchers,
    // shifters.
    enum { ListStatics = 0, ListStretchables = 1, ListStretchers = 2, ListShifters = 3, ListCount = 4 };
    const std::vector<TppCustomComponent *> &ObjectList(int index) const { return FObjectLists.at(size_t(index)); }

    // The count an engine keeps per page beside the band's resume state (the detail engine's
    // prints of the current record), saved and restored with the band's state cache record.
    virtual int32_t GetCachedCount() const { return 0; }
    virtual void SetCachedCount(int32_t value) { (void)value; }

protected:
    TppEngineHost &Engine() const { return *FEngine; }

    virtual void BeforeGenerate();
    virtual void AfterGenerate();
    // Before an instance: data synchronisation, the components' and the band's before print.
    virtual void BeforePrint();
    virtual void CalcPrintPosition();
    virtual void AdjustStartingPosition();
    virtual void BeforeObjectGenerate() {}
    virtual void AfterObjectGenerate() {}
    // Whether the instance counts in the report's band counter.
    virtual bool CountsForReport() const;
    virtual void UpdatePrintPosition();
    virtual void AfterPrint();
    // Whether the loop stops before another instance.
    virtual bool GenerationDone() const;

    bool InstanceIsContinuation() const;

private:
    void categorizeObjects();
    void generateObjects();
    void processQueue(int listIndex, int position);
    void saveOverFlowObject(TppCustomComponent *component, int index);
    void incrementCurrentPosition(TppCustomComponent *component);
    void printInstance();

    TppCustomBand &FBand;
    TppEngineHost *FEngine = nullptr;
    std::array<std::vector<TppCustomComponent *>, ListCount> FObjectLists;
    std::vector<TppCustomComponent *> FPrintQueue;
    bool FObjectSaved = false;
    bool FObjectOverFlow = false;
    int32_t FCurrentPartialAdjustment = 0;
    int32_t FMaxStretchablePosition = 0;
};
