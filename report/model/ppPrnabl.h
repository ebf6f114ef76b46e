// TppPrintable: what every printed component has, whatever it draws: its box in microns and in
// the report's units, visibility, the layout flags the band reads (ParentWidth, ParentHeight,
// StretchWithParent), the data field, and the generation state the band engine fills while it
// places the component on a page (print rectangle, space used, out of space, overflow).
//
// It is the root of the component classes in report/model; the report it prints in is reached
// through TppReportHost (ppReportHost.h), never the report container above.
//
// A printable on its own belongs to no report; TppComponent places it on a band. Setters store
// the value, run PropertyChange and reset the report (discarding generated pages) when the
// output changes.
#pragma once

#include "report/base/ppCache.h"
#include "report/base/ppUtils.h"

#include <functional>

class TppReportHost;
class TppDataPipeline;

// The start of every printable's state cache record.
struct TppPrintableSaveRec {
    uint8_t Cached; // 0: the page was never cached
    uint8_t DrawComponent;
    uint8_t OverFlow;
    uint8_t Reserved;
};

class TppPrintable : public TppCacheable {
public:
    using TNotifyEvent = std::function<void(TppPrintable *sender)>;
    // The draw command is the one created or clicked (owned by the page).
    using TDrawCommandEvent = std::function<void(TppPrintable *sender, TppCommunicator *drawCommand)>;

    explicit TppPrintable(plat::Component *owner = nullptr);
    ~TppPrintable() override;

    // The box in microns. Setters are virtual: components keep them inside their band.
    int32_t GetmmLeft() const { return FmmLeft; }
    int32_t GetmmTop() const { return FmmTop; }
    int32_t GetmmWidth() const { return FmmWidth; }
    int32_t GetmmHeight() const { return FmmHeight; }
    virtual void SetmmLeft(int32_t value);
    virtual void SetmmTop(int32_t value);
    virtual void SetmmWidth(int32_t value);
    virtual void SetmmHeight(int32_t value);
    // All four at once, each through its setter.
    virtual void mmSetBounds(int32_t left, int32_t top, int32_t width, int32_t height);

    // The box in Units (horizontal resolution for left and width, vertical for top and height).
    float GetLeft() const;
    float GetTop() const;
    float GetWidth() const;
    float GetHeight() const;
    void SetLeft(float value);
    void SetTop(float value);
    void SetWidth(float value);
    void SetHeight(float value);

    TppUnitType GetUnits() const { return FUnits; }
    virtual void SetUnits(TppUnitType units);
    bool GetVisible() const { return FVisible; }
    virtual void SetVisible(bool visible);
    bool GetParentWidth() const { return FParentWidth; }
    virtual void SetParentWidth(bool value);
    bool GetParentHeight() const { return FParentHeight; }
    virtual void SetParentHeight(bool value);
    bool GetStretchWithParent() const { return FStretchWithParent; }
    virtual void SetStretchWithParent(bool value);
    bool GetReprintOnOverFlow() const { return FReprintOnOverFlow; }
    virtual void SetReprintOnOverFlow(bool value);
    virtual bool GetTransparent() const { return FTransparent; }
    virtual void SetTransparent(bool value);
    const QString &GetDataField() const { return FDataField; }
    virtual void SetDataField(const QString &field);
    // The pipeline the component reads (linked: it forgets the pipeline when that goes).
    TppDataPipeline *GetDataPipeline() const { return FDataPipeline; }
    virtual void SetDataPipeline(TppDataPipeline *pipeline);
    // The stored pipeline name, resolved once the whole definition is read.
    const QString &GetDataPipelineName() const { return FDataPipelineName; }
    void SetDataPipelineName(const QString &name) { FDataPipelineName = name; }
    void Notify(TppCommunicator *sender, TppOperationType operation) override;
    // Anchored to the bottom of its parent instead of the top (components answer from their anchors).
    virtual bool GetShiftWithParent() const { return false; }
    virtual void SetShiftWithParent(bool) {}
    // Components that read a pipeline's fields (they inherit the report's pipeline).
    virtual bool IsDataAware() const { return false; }
    // Stretching components (memos, regions, subreports) grow with their content.
    virtual bool IsStretchable() const { return false; }

    // The report this printable prints in, or none.
    virtual TppReportHost *GetReport() const { return nullptr; }
    // The printer whose resolution converts printer-pixel units: the report's, else the global
    // printer.
    const TppPrinterMetrics *GetPrinter() const;

    // Generation state, filled by the band engine for the band instance being generated.
    bool GetDrawComponent() const { return FDrawComponent; }
    void SetDrawComponent(bool value) { FDrawComponent = value; }
    bool GetGenerationComplete() const { return FGenerationComplete; }
    void SetGenerationComplete(bool value) { FGenerationComplete = value; }
    bool GetOutOfSpace() const { return FOutOfSpace; }
    void SetOutOfSpace(bool value) { FOutOfSpace = value; }
    bool GetOverFlow() const { return FOverFlow; }
    void SetOverFlow(bool value) { FOverFlow = value; }
    const TppRect &GetPrintPosRect() const { return FPrintPosRect; }
    void SetPrintPosRect(const TppRect &rect) { FPrintPosRect = rect; }
    int32_t GetSpaceUsed() const { return FSpaceUsed; }
    virtual void SetSpaceUsed(int32_t value) { FSpaceUsed = value; }

    // Per run: the overflow is cleared. Per band instance, before the component is placed: the
    // completion, space and out-of-space flags are cleared.
    virtual void Init();
    // At the start of every page, from the band: what holds for one page only starts again.
    virtual void PageStart() {}
    virtual void BeforePrint();
    // After the band instance printed: a component that completed does not draw again until
    // the band starts a new instance.
    virtual void AfterPrint();
    // The OnPrint handler, then event 32 to the listeners.
    void DoOnPrint();

    // The state cache record: whether the component still draws in the band instance and
    // continues an overflow, so a page made again from the cache starts as it did the first time.
    void SaveToCache(int32_t aPageNo) override;
    void RestoreFromCache(int32_t aPageNo) override;

    TNotifyEvent OnPrint;
    TDrawCommandEvent OnDrawCommandClick;
    TDrawCommandEvent OnDrawCommandCreate;

protected:
    // A class that keeps more begins its own record with this part and sets its record size in
    // its constructor.
    void SaveBaseState(TppPrintableSaveRec &rec) const;
    // False, with nothing changed, for a record never written.
    bool RestoreBaseState(const TppPrintableSaveRec &rec);

    // PropertyChange, then the report's Reset when there is a report.
    void Changed();
    void ResetReport();
    // Stores the box without the components' rules (for the rules themselves).
    void StoreBounds(int32_t left, int32_t top, int32_t width, int32_t height);

private:
    int32_t FmmLeft = 0;
    int32_t FmmTop = 0;
    int32_t FmmWidth = 0;
    int32_t FmmHeight = 0;
    TppUnitType FUnits = utInches;
    bool FVisible = true;
    bool FParentWidth = false;
    bool FParentHeight = false;
    bool FStretchWithParent = false;
    bool FReprintOnOverFlow = false;
    bool FTransparent = false;
    QString FDataField;
    TppDataPipeline *FDataPipeline = nullptr;
    QString FDataPipelineName;

    bool FDrawComponent = false;
    bool FGenerationComplete = false;
    bool FOutOfSpace = false;
    bool FOverFlow = false;
    TppRect FPrintPosRect;
    int32_t FSpaceUsed = 0;
};

// Registers TppPrintable and the classes below it, once.
void ppRegisterPrintableClass();
