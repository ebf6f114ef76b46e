// TppReportHost: the report as its bands and components see it. A band holds its report through
// this interface, and a component reaches it through its band; the report container (report/engine)
// implements it. What a component may ask of its report while it is designed or printed lives
// here, so the model never depends on the engine that drives it.
#pragma once

#include "report/base/ppTypes.h"
#include "report/publish/ppDrwCmdTypes.h"

#include <cstdint>

class TppDataPipeline;
class TppGroupList;
class TppPrinterMetrics;
class TppPrinterSetup;
class TppRelative;

// TppPassSettingType is the pages' (ppDrwCmdTypes): every page records its report's setting.
class TppReportHost {
public:
    virtual ~TppReportHost() = default;

    // The report in the object tree: the parent of its bands and the sender of the events
    // (start of a column, ...) that components listen to.
    virtual TppRelative *AsRelative() = 0;

    // True while the report generates pages.
    virtual bool GetPrinting() const = 0;
    // Outside a run: the pages generated so far are forgotten, so the next request generates
    // afresh. Every change of layout, data or settings calls it.
    virtual void Reset() = 0;

    // The report's groups, outermost first.
    virtual TppGroupList *Groups() = 0;
    virtual const TppGroupList *Groups() const = 0;

    // The pipeline whose records drive the detail band.
    virtual TppDataPipeline *GetDataPipeline() const = 0;
    // The detail band prints once and the report stops (a report without data to traverse).
    virtual bool GetAutoStop() const = 0;
    virtual TppUnitType GetUnits() const = 0;
    // A system variable that prints the page count needs the count before the last page.
    virtual void SetPassSetting(TppPassSettingType value) = 0;

    // Columns and widths in microns: columnar bands are a column wide, the others the printable
    // width of the page.
    virtual int32_t GetColumns() const = 0;
    virtual int32_t GetmmColumnWidth() const = 0;
    virtual int32_t GetmmPrintableWidth() const = 0;
    virtual int32_t GetmmPaperHeight() const = 0;
    virtual int32_t GetmmMarginBottom() const = 0;

    virtual const TppPrinterSetup &PrinterSetup() const = 0;
    // The printer whose resolution converts printer-pixel units.
    virtual const TppPrinterMetrics *GetPrinter() const = 0;
    // The printer for a conversion in the units: only printer pixels need one.
    virtual const TppPrinterMetrics *printerFor(TppUnitType units) const = 0;
};
