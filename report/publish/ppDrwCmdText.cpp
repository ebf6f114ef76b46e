/*
 * Builds and maintains the text draw commands of a published page. Plain texts keep two alignment
 * properties in step and compare and copy field by field. The system-variable and calculated
 * subclasses rewrite their text from the owning page's numbers when Update is called, while copy
 * numbers are read from the page each time the text is asked for. Look-ahead variables own a
 * nested listener that takes text from look-ahead change notifications until one with a different
 * key marks the value final, after which Update reports true.
 */
#include "report/publish/ppDrwCmdText.h"

#include "report/base/ppLanguage.h"
#include "report/publish/ppDrwCmdPage.h"

namespace {

// Single space used between every number and localized word in the page-number texts.
const QString kBlank = QStringLiteral(" ");

bool isClockVar(TppVarType type)
{
    return type == vtDate || type == vtDateTime || type == vtPrintDateTime || type == vtTime;
}

} // namespace

QString ppPageSetText(int32_t pageNo, int32_t pageCount)
{
    // Numbers here are plain QString::number digits, never the component's integer format that
    // FormatInteger applies to the bare page numbers in TppDrawVar::Update.
    return QString::number(pageNo) + kBlank + ppLoadStr(16) + kBlank + QString::number(pageCount);
}

QString ppPageSetDescText(int32_t pageNo, int32_t pageCount)
{
    return ppLoadStr(18) + kBlank + ppPageSetText(pageNo, pageCount);
}

QString ppPageNoDescText(int32_t pageNo)
{
    return ppLoadStr(18) + kBlank + QString::number(pageNo);
}

// --- TppDrawText ---

TppDrawText::TppDrawText(plat::Component *owner) : TppDrawCommand(owner) {}

TppDrawText::~TppDrawText()
{
    BeforeDestruction();
}

QVariant TppDrawText::GetValue() const
{
    // Only string and memo data types fall back to the text; any other type returns the stored
    // value even when it is null.
    const QVariant &value = GetStoredValue();
    if (GetDataType() != dtString && GetDataType() != dtMemo)
        return value;
    // A QString holding "" counts as empty, but a non-string variant whose string form is empty
    // does not.
    const bool empty = !value.isValid() || value.isNull()
        || (value.typeId() == QMetaType::QString && value.toString().isEmpty());
    if (!empty)
        return value;
    // Wrapped lines are joined with CRLF; otherwise the virtual GetText is used, so a TppDrawVar
    // copy number is computed here too.
    return GetIsMultiLine() ? QVariant(FWrappedText.join(QStringLiteral("\r\n"))) : QVariant(GetText());
}

void TppDrawText::SetAlignment(TAlignment value)
{
    // The early return keeps a full-justified TextAlignment when Alignment is set to left again;
    // without it the pairing would reset it to left-justified.
    if (value == FAlignment)
        return;
    FAlignment = value;
    switch (value) {
    case taLeftJustify: FTextAlignment = taLeftJustified; break;
    case taRightJustify: FTextAlignment = taRightJustified; break;
    case taCenter: FTextAlignment = taCentered; break;
    }
}

void TppDrawText::SetTextAlignment(TppTextAlignment value)
{
    if (value == FTextAlignment)
        return;
    FTextAlignment = value;
    switch (value) {
    case taRightJustified: FAlignment = taRightJustify; break;
    case taCentered: FAlignment = taCenter; break;
    case taLeftJustified:
    // Full justification has no TAlignment counterpart, so it pairs with left; a later
    // SetAlignment(taLeftJustify) from another value maps back to left-justified, not full.
    case taFullJustified: FAlignment = taLeftJustify; break;
    }
}

QString TppDrawText::GetOrder() const
{
    // %8d pads with spaces, which sort before digits, so "       3" sorts before "      12";
    // string order matches numeric order only for values from 0 to 99999999.
    return QString::asprintf("%8d%8d%8d%8d%8d", FReportSaveNo, FBandSaveNo, FRowSaveNo, FColumnSaveNo, FComponentSaveNo);
}

QString TppDrawText::FormatInteger(int32_t value) const
{
    return FComponent ? FComponent->FormatDrawInteger(value) : QString::number(value);
}

bool TppDrawText::EqualTo(const TppDrawCommand &aDrawCommand) const
{
    // The font is compared by name, size and style only; angle, rotated origin, device metrics,
    // component, the save flags and the save numbers are not compared.
    const auto *other = dynamic_cast<const TppDrawText *>(&aDrawCommand);
    if (!other || !TppDrawCommand::EqualTo(aDrawCommand))
        return false;
    return FAlignment == other->FAlignment && FTextAlignment == other->FTextAlignment
        && FForceJustifyLastLine == other->FForceJustifyLastLine && FAutoSize == other->FAutoSize
        && FColor == other->FColor && FFont.Name() == other->FFont.Name() && FFont.Size() == other->FFont.Size()
        && FFont.Style() == other->FFont.Style() && FIsMemo == other->FIsMemo && FLeading == other->FLeading
        && FSaveLength == other->FSaveLength && GetText() == other->GetText() && FTransparent == other->FTransparent
        && FTabStopPositions == other->FTabStopPositions && FWordWrap == other->FWordWrap
        && FWrappedText == other->FWrappedText && FHyperlink == other->FHyperlink && FBandType == other->FBandType;
}

void TppDrawText::Assign(const plat::Persistent &Source)
{
    // The base part is assigned before the type and self checks, so a non-text source still copies
    // its TppDrawCommand fields.
    TppDrawCommand::Assign(Source);
    const auto *source = dynamic_cast<const TppDrawText *>(&Source);
    if (!source || source == this)
        return;
    FAlignment = source->FAlignment;
    FAngle = source->FAngle;
    FAutoSize = source->FAutoSize;
    FColor = source->FColor;
    FFont = source->FFont;
    FHyperlink = source->FHyperlink;
    FIsMemo = source->FIsMemo;
    FLeading = source->FLeading;
    FRotatedOrigin = source->FRotatedOrigin;
    FText = source->GetText();
    FTransparent = source->FTransparent;
    FWordWrap = source->FWordWrap;
    FWrappedText = source->FWrappedText;
    FTabStopPositions = source->FTabStopPositions;
    FDeviceFontHeight = source->FDeviceFontHeight;
    FDeviceLineHeight = source->FDeviceLineHeight;
    FDeviceLineWidth = source->FDeviceLineWidth;
    FBandSave = source->FBandSave;
    FBandSaveNo = source->FBandSaveNo;
    FBandType = source->FBandType;
    FReportSaveNo = source->FReportSaveNo;
    FRowSaveNo = source->FRowSaveNo;
    FColumnSaveNo = source->FColumnSaveNo;
    // Only the pointer is copied, so both commands then format integers through the same
    // component.
    FComponent = source->FComponent;
    FComponentSave = source->FComponentSave;
    FComponentSaveNo = source->FComponentSaveNo;
    FForceJustifyLastLine = source->FForceJustifyLastLine;
    FTextAlignment = source->FTextAlignment;
    FSaveLength = source->FSaveLength;
}

// --- TppDrawVar ---

TppDrawVar::~TppDrawVar()
{
    BeforeDestruction();
}

QString TppDrawVar::GetText() const
{
    // Only copy-number types are computed on demand; all others return the stored text set when
    // the page was made or by Update.
    if (FVarType != vtCopyNo && FVarType != vtCopyNoDesc)
        return TppDrawText::GetText();
    const TppPage *page = GetPage();
    if (!page || page->GetCopyNo() == 0)
        return {};
    if (FVarType == vtCopyNo)
        return FormatInteger(page->GetCopyNo());
    // Unlike vtCopyNo, the described form uses plain digits rather than the component's format.
    return ppLoadStr(1099) + kBlank + QString::number(page->GetCopyNo());
}

bool TppDrawVar::EqualTo(const TppDrawCommand &aDrawCommand) const
{
    const auto *other = dynamic_cast<const TppDrawVar *>(&aDrawCommand);
    if (!other)
        return false;
    // A clock text differs between any two runs; comparing runs must not see that as a change.
    if (isClockVar(FVarType) && isClockVar(other->FVarType))
        return true;
    // A clock type against a non-clock type falls through here and fails the type comparison.
    return FVarType == other->FVarType && TppDrawText::EqualTo(aDrawCommand);
}

void TppDrawVar::Assign(const plat::Persistent &Source)
{
    TppDrawText::Assign(Source);
    // A plain text source leaves FVarType as it was.
    if (const auto *source = dynamic_cast<const TppDrawVar *>(&Source))
        FVarType = source->FVarType;
}

bool TppDrawVar::IsUpdateable() const
{
    switch (FVarType) {
    case vtPageCount:
    case vtPageSet:
    case vtPageSetDesc:
    case vtPageNo:
    case vtPageNoDesc: return true;
    default: return false;
    }
}

bool TppDrawVar::Update()
{
    const TppPage *page = GetPage();
    if (!page || !IsUpdateable())
        return false;
    // FormatInteger applies only to the bare count and number; the set and description texts use
    // plain digits.
    const int32_t pageNo = page->GetPageNo();
    const int32_t pageCount = page->GetPageCount();
    switch (FVarType) {
    case vtPageCount: SetText(FormatInteger(pageCount)); break;
    case vtPageNo: SetText(FormatInteger(pageNo)); break;
    case vtPageSet: SetText(ppPageSetText(pageNo, pageCount)); break;
    case vtPageSetDesc: SetText(ppPageSetDescText(pageNo, pageCount)); break;
    case vtPageNoDesc: SetText(ppPageNoDescText(pageNo)); break;
    default: return false;
    }
    return true;
}

// --- TppDrawCalc ---

TppDrawCalc::~TppDrawCalc()
{
    BeforeDestruction();
}

void TppDrawCalc::Assign(const plat::Persistent &Source)
{
    TppDrawText::Assign(Source);
    if (const auto *source = dynamic_cast<const TppDrawCalc *>(&Source))
        FCalcType = source->FCalcType;
}

bool TppDrawCalc::Update()
{
    const TppPage *page = GetPage();
    if (!page)
        return false;
    // Unlike TppDrawVar, the count is plain digits, and every other calc type returns false even
    // though IsUpdateable is always true.
    switch (FCalcType) {
    case ctPageCount: SetText(QString::number(page->GetPageCount())); return true;
    case ctPageSet: SetText(ppPageSetText(page->GetPageNo(), page->GetPageCount())); return true;
    case ctPageSetDesc: SetText(ppPageSetDescText(page->GetPageNo(), page->GetPageCount())); return true;
    default: return false;
    }
}

// --- TppDrawVariable ---

class TppDrawVariable::Listener : public TppCommunicator {
public:
    // The base EventNotify runs for every event before this filter.
    explicit Listener(TppDrawVariable &variable) : FVariable(variable) { AddEvent(ppev::LookAheadChange); }
    ~Listener() override { BeforeDestruction(); }

    bool Listening() const { return FListening; }

    void EventNotify(TppCommunicator *sender, int eventID, TppParameterList *params) override
    {
        TppCommunicator::EventNotify(sender, eventID, params);
        // After StopListening, any notification still delivered is ignored.
        if (eventID != ppev::LookAheadChange || !params || !FListening)
            return;
        const QString *key = params->String(QStringLiteral("aLookAheadKey"));
        if (!key)
            return;
        // A notification for another key ends this key's values: the listener unregisters
        // everywhere and Update then returns true.
        if (*key != FVariable.FLookAheadKey) {
            StopListening();
            return;
        }
        const int32_t *count = params->Integer(QStringLiteral("aTraversalCount"));
        // Only a strictly higher count replaces the text: with 2 stored, a notification with 2 is
        // ignored and one with 3 is applied and stored. A missing aText clears the text.
        if (count && *count > FVariable.FTraversalCount) {
            const QString *text = params->String(QStringLiteral("aText"));
            FVariable.SetText(text ? *text : QString());
            FVariable.FTraversalCount = *count;
        }
    }

    // Leaves every source it was registered with: the value is final.
    void StopListening()
    {
        FListening = false;
        // The loop ends only when RemoveEventNotify takes the source out of this listener's list,
        // since index 0 is read again on each pass.
        while (TppCommunicator *source = GetNotifyCommunicator(0))
            source->RemoveEventNotify(this);
    }

    // Registers with every source the other listener is registered with (or stops, as it did).
    void ListenLike(const Listener &other)
    {
        if (!other.FListening) {
            StopListening();
            return;
        }
        // Existing registrations are kept, so a listener already registered elsewhere ends up on
        // both sets.
        for (int i = 0; i < other.GetNotifyCommunicatorCount(); ++i)
            other.GetNotifyCommunicator(i)->AddEventNotify(this);
    }

private:
    TppDrawVariable &FVariable;
    bool FListening = true;
};

TppDrawVariable::TppDrawVariable(plat::Component *owner) : TppDrawText(owner) {}

TppDrawVariable::~TppDrawVariable()
{
    BeforeDestruction();
}

void TppDrawVariable::Destroying()
{
    // Released before the base Destroying runs, since the listener holds a reference to this
    // command.
    FListener.reset();
    TppDrawText::Destroying();
}

void TppDrawVariable::SetLookAhead(bool value)
{
    if (value == FLookAhead)
        return;
    FLookAhead = value;
    // Turning look-ahead on makes a fresh listener with no registrations; turning it off destroys
    // it, so a pointer taken from GetLookAheadListener is no longer valid.
    if (value)
        FListener = std::make_unique<Listener>(*this);
    else
        FListener.reset();
}

TppCommunicator *TppDrawVariable::GetLookAheadListener() const
{
    return FListener.get();
}

bool TppDrawVariable::Update()
{
    // False while look-ahead is off or values may still arrive; true only after the listener has
    // stopped.
    return FListener && !FListener->Listening();
}

void TppDrawVariable::Assign(const plat::Persistent &Source)
{
    TppDrawText::Assign(Source);
    const auto *source = dynamic_cast<const TppDrawVariable *>(&Source);
    if (!source || source == this)
        return;
    // Runs before ListenLike so the copy has a listener whenever the source has one; if look-ahead
    // was already on, the existing listener and its registrations stay.
    SetLookAhead(source->FLookAhead);
    FLookAheadKey = source->FLookAheadKey;
    // Copying the count makes the copy ignore passes the source has already applied.
    FTraversalCount = source->FTraversalCount;
    if (FListener && source->FListener)
        FListener->ListenLike(*source->FListener);
}
