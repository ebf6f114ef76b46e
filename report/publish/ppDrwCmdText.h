// The text draw commands: TppDrawText (labels, data texts, memos, the check box, the engine's
// "no data" message), TppDrawVar (system variables: dates, page numbers and counts, copy
// numbers), TppDrawCalc (the older calculated values) and TppDrawVariable (variables whose value
// may arrive later by look-ahead). Page-number texts are recomputed when the page's count becomes
// known (IsUpdateable, Update); look-ahead texts when their final value arrives.
#pragma once

#include "platform/graphics/Font.h"
#include "report/publish/ppDrwCmd.h"

#include <QPoint>
#include <QStringList>
#include <memory>

// The text component that made a text command, as the command needs it after the page was made:
// a page number or copy number recomputed later is formatted the way the component formats an
// integer (its display format). Text components implement it.
class TppDrawTextComponent {
public:
    virtual ~TppDrawTextComponent() = default;
    virtual QString FormatDrawInteger(int32_t value) const = 0;
};

class TppDrawText : public TppDrawCommand {
public:
    explicit TppDrawText(plat::Component *owner = nullptr);
    ~TppDrawText() override;

    // The text as drawn.
    virtual QString GetText() const { return FText; }
    // Value; for a string or memo whose value is empty or null, the text instead (the wrapped
    // lines joined with line breaks when the text is multi-line).
    QVariant GetValue() const override;
    bool EqualTo(const TppDrawCommand &aDrawCommand) const override;
    // Takes the source's text through its GetText, so a system variable copied into a plain
    // text carries its current text.
    void Assign(const plat::Persistent &Source) override;

    // The export ordering key: ReportSaveNo, BandSaveNo, RowSaveNo, ColumnSaveNo and
    // ComponentSaveNo, each right-aligned in eight characters, so sorting keys as strings sorts
    // the texts in report, band, row, column and component order.
    QString GetOrder() const;
    bool GetIsMultiLine() const { return !FWrappedText.isEmpty(); }
    bool GetHasTabStopPositions() const { return !FTabStopPositions.isEmpty(); }

    // Alignment and TextAlignment are kept paired: setting either to a new value sets the other
    // to the corresponding one (full justification pairs with left); setting the value either
    // already has changes nothing.
    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    TppTextAlignment GetTextAlignment() const { return FTextAlignment; }
    void SetTextAlignment(TppTextAlignment value);

    // Degrees counter-clockwise.
    int32_t GetAngle() const { return FAngle; }
    void SetAngle(int32_t value) { FAngle = value; }
    bool GetAutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value) { FAutoSize = value; }
    plat::Color GetColor() const { return FColor; }
    void SetColor(plat::Color value) { FColor = value; }
    plat::Font &Font() { return FFont; }
    const plat::Font &Font() const { return FFont; }
    void SetFont(const plat::Font &font) { FFont = font; }
    const QString &GetHyperlink() const { return FHyperlink; }
    void SetHyperlink(const QString &value) { FHyperlink = value; }
    bool HasHyperlink() const override { return !FHyperlink.isEmpty(); }
    bool GetIsMemo() const { return FIsMemo; }
    void SetIsMemo(bool value) { FIsMemo = value; }
    // Microns between lines.
    int32_t GetLeading() const { return FLeading; }
    void SetLeading(int32_t value) { FLeading = value; }
    QPoint GetRotatedOrigin() const { return FRotatedOrigin; }
    void SetRotatedOrigin(QPoint value) { FRotatedOrigin = value; }
    void SetText(const QString &value) { FText = value; }
    bool GetTransparent() const { return FTransparent; }
    void SetTransparent(bool value) { FTransparent = value; }
    bool GetWordWrap() const { return FWordWrap; }
    void SetWordWrap(bool value) { FWordWrap = value; }
    const QStringList &GetWrappedText() const { return FWrappedText; }
    void SetWrappedText(const QStringList &lines) { FWrappedText = lines; }
    const QStringList &GetTabStopPositions() const { return FTabStopPositions; }
    void SetTabStopPositions(const QStringList &stops) { FTabStopPositions = stops; }
    int32_t GetDeviceFontHeight() const { return FDeviceFontHeight; }
    void SetDeviceFontHeight(int32_t value) { FDeviceFontHeight = value; }
    int32_t GetDeviceLineHeight() const { return FDeviceLineHeight; }
    void SetDeviceLineHeight(int32_t value) { FDeviceLineHeight = value; }
    int32_t GetDeviceLineWidth() const { return FDeviceLineWidth; }
    void SetDeviceLineWidth(int32_t value) { FDeviceLineWidth = value; }
    bool GetBandSave() const { return FBandSave; }
    void SetBandSave(bool value) { FBandSave = value; }
    int32_t GetBandSaveNo() const { return FBandSaveNo; }
    void SetBandSaveNo(int32_t value) { FBandSaveNo = value; }
    TppBandType GetBandType() const { return FBandType; }
    void SetBandType(TppBandType value) { FBandType = value; }
    int32_t GetReportSaveNo() const { return FReportSaveNo; }
    void SetReportSaveNo(int32_t value) { FReportSaveNo = value; }
    int32_t GetRowSaveNo() const { return FRowSaveNo; }
    void SetRowSaveNo(int32_t value) { FRowSaveNo = value; }
    int32_t GetColumnSaveNo() const { return FColumnSaveNo; }
    void SetColumnSaveNo(int32_t value) { FColumnSaveNo = value; }
    // Not stored: a command read from a stream knows no component.
    TppDrawTextComponent *GetComponent() const { return FComponent; }
    void SetComponent(TppDrawTextComponent *component) { FComponent = component; }
    bool GetComponentSave() const { return FComponentSave; }
    void SetComponentSave(bool value) { FComponentSave = value; }
    int32_t GetComponentSaveNo() const { return FComponentSaveNo; }
    void SetComponentSaveNo(int32_t value) { FComponentSaveNo = value; }
    bool GetForceJustifyLastLine() const { return FForceJustifyLastLine; }
    void SetForceJustifyLastLine(bool value) { FForceJustifyLastLine = value; }
    int32_t GetSaveLength() const { return FSaveLength; }
    void SetSaveLength(int32_t value) { FSaveLength = value; }

protected:
    // A page or copy number as the component formats integers (plain digits without one).
    QString FormatInteger(int32_t value) const;

private:
    TAlignment FAlignment = taLeftJustify;
    int32_t FAngle = 0;
    bool FAutoSize = false;
    plat::Color FColor = plat::clWhite;
    plat::Font FFont;
    QString FHyperlink;
    bool FIsMemo = false;
    int32_t FLeading = 0;
    QPoint FRotatedOrigin;
    QString FText;
    bool FTransparent = false;
    bool FWordWrap = false;
    QStringList FWrappedText;
    QStringList FTabStopPositions;
    int32_t FDeviceFontHeight = 0;
    int32_t FDeviceLineHeight = 0;
    int32_t FDeviceLineWidth = 0;
    bool FBandSave = false;
    int32_t FBandSaveNo = 0;
    TppBandType FBandType = btNotKnown;
    int32_t FReportSaveNo = 0;
    int32_t FRowSaveNo = 0;
    int32_t FColumnSaveNo = 0;
    TppDrawTextComponent *FComponent = nullptr;
    bool FComponentSave = false;
    int32_t FComponentSaveNo = 0;
    bool FForceJustifyLastLine = false;
    TppTextAlignment FTextAlignment = taLeftJustified;
    int32_t FSaveLength = 0;
};

// The page-number texts a page's numbers give (the library's "Page" and "of" in the current
// language): "3 of 10", "Page 3 of 10", "Page 3".
QString ppPageSetText(int32_t pageNo, int32_t pageCount);
QString ppPageSetDescText(int32_t pageNo, int32_t pageCount);
QString ppPageNoDescText(int32_t pageNo);

class TppDrawVar : public TppDrawText {
public:
    using TppDrawText::TppDrawText;
    ~TppDrawVar() override;

    // Copy numbers come from the page (empty on a page that is no copy); every other type gives
    // the text as made.
    QString GetText() const override;
    // Clock texts (date, date-time, print date-time, time) equal each other whatever else they
    // hold; other types compare as texts and by type.
    bool EqualTo(const TppDrawCommand &aDrawCommand) const override;
    void Assign(const plat::Persistent &Source) override;
    // Page numbers, counts and their descriptions are recomputed from the page's numbers.
    bool IsUpdateable() const override;
    bool Update() override;

    TppVarType GetVarType() const { return FVarType; }
    void SetVarType(TppVarType value) { FVarType = value; }

private:
    TppVarType FVarType = vtDate;
};

class TppDrawCalc : public TppDrawText {
public:
    using TppDrawText::TppDrawText;
    ~TppDrawCalc() override;

    void Assign(const plat::Persistent &Source) override;
    // Always updateable; only page counts and page sets change.
    bool IsUpdateable() const override { return true; }
    bool Update() override;

    TppCalcType GetCalcType() const { return FCalcType; }
    void SetCalcType(TppCalcType value) { FCalcType = value; }

private:
    TppCalcType FCalcType = ctDate;
};

// A variable whose value may only be known later in the report (look-ahead). While LookAhead is
// on, a listener takes look-ahead notifications (event 67, parameters "aLookAheadKey",
// "aTraversalCount", "aText") from the communicators it is registered with: one with this
// command's key and a higher traversal count replaces the text; one with another key means the
// value is final, and the listener stops listening.
class TppDrawVariable : public TppDrawText {
public:
    explicit TppDrawVariable(plat::Component *owner = nullptr);
    ~TppDrawVariable() override;

    // Also registers the copy's listener with every communicator the source's listens to.
    void Assign(const plat::Persistent &Source) override;
    bool IsUpdateable() const override { return FLookAhead; }
    // True once the look-ahead value is final.
    bool Update() override;

    bool GetLookAhead() const { return FLookAhead; }
    void SetLookAhead(bool value);
    const QString &GetLookAheadKey() const { return FLookAheadKey; }
    void SetLookAheadKey(const QString &key) { FLookAheadKey = key; }
    int32_t GetTraversalCount() const { return FTraversalCount; }
    void SetTraversalCount(int32_t value) { FTraversalCount = value; }
    // The listener to register with the sources of look-ahead values (AddEventNotify); none
    // while LookAhead is off.
    TppCommunicator *GetLookAheadListener() const;

protected:
    void Destroying() override;

private:
    class Listener;
    friend class Listener;

    bool FLookAhead = false;
    QString FLookAheadKey;
    int32_t FTraversalCount = 0;
    std::unique_ptr<Listener> FListener;
};
