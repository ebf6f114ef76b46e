/*
 * Implements the printable base class. It keeps the box in microns and converts it to and from the
 * chosen units. Every setter that changes output goes through Changed, which runs PropertyChange
 * and resets the host report. Init, BeforePrint and AfterPrint clear or set the generation flags
 * that the band engine reads. SaveToCache and RestoreFromCache keep DrawComponent and OverFlow per
 * page in a fixed-size record. ppRegisterPrintableClass registers the streamed properties once,
 * after the cacheable base class is registered.
 */
#include "report/model/ppPrnabl.h"

#include "platform/streaming/ClassRegistry.h"
#include "report/data/ppDB.h"
#include "report/model/ppReportHost.h"
#include "report/model/ppClassStream.h"
#include "report/base/ppPrintr.h"

#include <mutex>

TppPrintable::TppPrintable(plat::Component *owner) : TppCacheable(owner)
{
    // This is the base record size. A subclass that extends the record, as TppStretchable does,
    // sets its own size in its constructor, which runs after this one and so wins.
    SetCacheRecordSize(int32_t(sizeof(TppPrintableSaveRec)));
}

TppPrintable::~TppPrintable()
{
    BeforeDestruction();
}

void TppPrintable::Changed()
{
    PropertyChange();
    ResetReport();
}

void TppPrintable::ResetReport()
{
    // A printable placed on no band has no report, since the default GetReport returns null. In
    // that case Changed only runs PropertyChange.
    if (TppReportHost *report = GetReport())
        report->Reset();
}

// This writes the fields directly and skips the virtual setters, so neither a subclass's rules nor
// Changed run, and the report is not reset.
void TppPrintable::StoreBounds(int32_t left, int32_t top, int32_t width, int32_t height)
{
    FmmLeft = left;
    FmmTop = top;
    FmmWidth = width;
    FmmHeight = height;
}

void TppPrintable::SetmmLeft(int32_t value)
{
    // An equal value returns early, so assigning the same left again neither calls PropertyChange
    // nor resets the report.
    if (value == FmmLeft)
        return;
    FmmLeft = value;
    Changed();
}

void TppPrintable::SetmmTop(int32_t value)
{
    if (value == FmmTop)
        return;
    FmmTop = value;
    Changed();
}

void TppPrintable::SetmmWidth(int32_t value)
{
    if (value == FmmWidth)
        return;
    FmmWidth = value;
    Changed();
}

void TppPrintable::SetmmHeight(int32_t value)
{
    if (value == FmmHeight)
        return;
    FmmHeight = value;
    Changed();
}

// Each coordinate goes through its virtual setter, so subclass rules apply to it, and each one
// that differs calls Changed on its own. Moving only left and top resets the report twice;
// changing all four resets it four times.
void TppPrintable::mmSetBounds(int32_t left, int32_t top, int32_t width, int32_t height)
{
    SetmmLeft(left);
    SetmmTop(top);
    SetmmWidth(width);
    SetmmHeight(height);
}

const TppPrinterMetrics *TppPrintable::GetPrinter() const
{
    const TppReportHost *report = GetReport();
    // With no host report, the global printer supplies the resolution.
    return report ? report->GetPrinter() : ppPrinter();
}

namespace {
// Only printer pixels need the printer; other units never look one up.
const TppPrinterMetrics *printerFor(const TppPrintable &p)
{
    return p.GetUnits() == utPrinterPixels ? p.GetPrinter() : nullptr;
}
} // namespace

// Left and width convert with the horizontal resolution, top and height with the vertical one. The
// stored microns do not depend on FUnits, so switching units never moves the box.
float TppPrintable::GetLeft() const { return ppFromMMThousandths(FmmLeft, FUnits, pprtHorizontal, printerFor(*this)); }
float TppPrintable::GetTop() const { return ppFromMMThousandths(FmmTop, FUnits, pprtVertical, printerFor(*this)); }
float TppPrintable::GetWidth() const { return ppFromMMThousandths(FmmWidth, FUnits, pprtHorizontal, printerFor(*this)); }
float TppPrintable::GetHeight() const { return ppFromMMThousandths(FmmHeight, FUnits, pprtVertical, printerFor(*this)); }
// The value is converted to microns and passed to the virtual micron setter, so the same equality
// check and subclass rules apply. A value that converts to the stored micron value changes
// nothing.
void TppPrintable::SetLeft(float value) { SetmmLeft(ppToMMThousandths(value, FUnits, pprtHorizontal, printerFor(*this))); }
void TppPrintable::SetTop(float value) { SetmmTop(ppToMMThousandths(value, FUnits, pprtVertical, printerFor(*this))); }
void TppPrintable::SetWidth(float value) { SetmmWidth(ppToMMThousandths(value, FUnits, pprtHorizontal, printerFor(*this))); }
void TppPrintable::SetHeight(float value) { SetmmHeight(ppToMMThousandths(value, FUnits, pprtVertical, printerFor(*this))); }

void TppPrintable::SetUnits(TppUnitType units)
{
    // No Changed here: units only affect how the box is read and written in GetLeft and the other
    // unit accessors, and the stored microns stay the same.
    FUnits = units;
}

void TppPrintable::SetVisible(bool visible)
{
    if (visible == FVisible)
        return;
    FVisible = visible;
    Changed();
}

void TppPrintable::SetParentWidth(bool value)
{
    // Unlike the neighbouring setters there is no equality check, so setting the same value still
    // calls Changed and resets the report.
    FParentWidth = value;
    Changed();
}

void TppPrintable::SetParentHeight(bool value)
{
    FParentHeight = value;
    Changed();
}

void TppPrintable::SetStretchWithParent(bool value)
{
    if (value == FStretchWithParent)
        return;
    FStretchWithParent = value;
    Changed();
}

void TppPrintable::SetReprintOnOverFlow(bool value)
{
    if (value == FReprintOnOverFlow)
        return;
    FReprintOnOverFlow = value;
    Changed();
}

void TppPrintable::SetTransparent(bool value)
{
    if (value == FTransparent)
        return;
    FTransparent = value;
    Changed();
}

void TppPrintable::SetDataField(const QString &field)
{
    if (field == FDataField)
        return;
    FDataField = field;
    Changed();
}

void TppPrintable::SetDataPipeline(TppDataPipeline *pipeline)
{
    if (pipeline == FDataPipeline)
        return;
    // The old pipeline is unlinked before the new one is linked, so removing the old pipeline no
    // longer reaches this printable. The stored name follows the pointer and becomes empty for
    // null.
    if (FDataPipeline)
        RemoveNotify(FDataPipeline);
    FDataPipeline = pipeline;
    FDataPipelineName = pipeline ? pipeline->Name() : QString();
    if (pipeline)
        AddNotify(pipeline);
    Changed();
}

void TppPrintable::Notify(TppCommunicator *sender, TppOperationType operation)
{
    // The removed pipeline's pointer and name are dropped without calling Changed. The base Notify
    // still runs for every operation.
    if (operation == ppopRemove && sender == FDataPipeline) {
        FDataPipeline = nullptr;
        FDataPipelineName.clear();
    }
    TppCacheable::Notify(sender, operation);
}

void TppPrintable::SaveBaseState(TppPrintableSaveRec &rec) const
{
    // Cached marks the record as written. A zeroed record for a page never saved has Cached 0, so
    // RestoreBaseState leaves the state alone.
    rec.Cached = 1;
    rec.DrawComponent = FDrawComponent;
    rec.OverFlow = FOverFlow;
}

bool TppPrintable::RestoreBaseState(const TppPrintableSaveRec &rec)
{
    if (!rec.Cached)
        return false;
    FDrawComponent = rec.DrawComponent;
    FOverFlow = rec.OverFlow;
    return true;
}

void TppPrintable::SaveToCache(int32_t aPageNo)
{
    // Value-initialising the record zeroes Reserved as well.
    TppPrintableSaveRec rec{};
    SaveBaseState(rec);
    WriteRecordToCache(aPageNo, &rec);
}

void TppPrintable::RestoreFromCache(int32_t aPageNo)
{
    TppPrintableSaveRec rec{};
    ReadRecordFromCache(aPageNo, &rec);
    // The result is ignored here: for a page never cached, the current DrawComponent and OverFlow
    // simply stay.
    RestoreBaseState(rec);
}

void TppPrintable::Init()
{
    // Only overflow is reset per run. The completion, space and out-of-space flags are cleared per
    // band instance in BeforePrint.
    FOverFlow = false;
}

void TppPrintable::AfterPrint()
{
    // A component that did not complete, for example one still overflowing, keeps drawing in the
    // continuation.
    if (FGenerationComplete)
        FDrawComponent = false;
}

void TppPrintable::BeforePrint()
{
    FGenerationComplete = false;
    FSpaceUsed = 0;
    FOutOfSpace = false;
}

void TppPrintable::DoOnPrint()
{
    if (OnPrint)
        OnPrint(this);
    // The OnPrint handler runs before listeners receive the event.
    SendEventNotify(this, ppev::PrintableOnPrint);
}

void ppRegisterPrintableClass()
{
    static std::once_flag once;
    // call_once registers the class exactly once, even when called from several threads. The
    // cacheable class is registered first because it is named as the parent.
    std::call_once(once, [] {
        ppRegisterCacheableClass();
        auto ignore = [](TppPrintable &, const plat::StreamValue &) {};
        plat::ClassBuilder<TppPrintable> b(QStringLiteral("TppPrintable"), QStringLiteral("TppCacheable"));
        // Stored by name and resolved by the report once the whole definition is read: read as a
        // name, written as the pipeline's component name.
        b.Legacy(QStringLiteral("DataPipelineName"),
                 [](TppPrintable &p, const plat::StreamValue &v) { p.SetDataPipelineName(ppStreamName(v)); })
            .Reference<TppDataPipeline>(QStringLiteral("DataPipelineName"), &TppPrintable::GetDataPipeline,
                                        &TppPrintable::SetDataPipeline);
        ppMicrons(b, QStringLiteral("mmLeft"), &TppPrintable::GetmmLeft, &TppPrintable::SetmmLeft);
        ppMicrons(b, QStringLiteral("mmTop"), &TppPrintable::GetmmTop, &TppPrintable::SetmmTop);
        ppMicrons(b, QStringLiteral("mmWidth"), &TppPrintable::GetmmWidth, &TppPrintable::SetmmWidth);
        ppMicrons(b, QStringLiteral("mmHeight"), &TppPrintable::GetmmHeight, &TppPrintable::SetmmHeight);
        // Entries of old definitions that no longer mean anything here.
        for (const char *name : {"DataSource", "OnFormatText", "Region", "ReportField", "ParentDataSource", "Alignment"})
            b.Legacy(QString::fromLatin1(name), ignore);
        // Register runs after every entry, including the ignored legacy names, has been added.
        b.Register();
    });
}
