// The text components: TppCustomText, the base that decides how a text is obtained and formatted,
// how much vertical space it takes when a band is generated (line height, word wrap, suppression
// of repeated values), how its box follows the text (AutoSize) and what its draw command carries;
// TppLabel (a fixed caption) and TppDBText (a field of the current record of a data pipeline).
// System variables are in ppVar. The border object they carry, TppBorder, is the draw
// commands' (ppDrwCmdTypes).
//
// Texts are measured through platform/graphics' TextMeasure on the report printer's canvas, or a
// scratch screen canvas when the report has no printer. What a text knows of the run that prints
// it (pages, columns, the run's date) comes from the TppGenerationInfo of its report
// (ppCtrlsTextRunInfo).
#pragma once

#include "platform/graphics/Canvas.h"
#include "report/data/ppDB.h"
#include "report/model/ppClass.h"
#include "report/model/ppCtrlsTextRunInfo.h"
#include "report/publish/ppDrwCmdText.h"

#include <QDateTime>
#include <QPoint>
#include <QRect>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class TppCustomText;
class TppEngineHost;
class TppGroup;

// Everything a text draw command is filled with, in one place: the draw command classes copy it.
struct TppTextDrawData {
    int64_t Tag = 0;
    TppBorder Border;
    TppBand *Band = nullptr;
    const TppComponent *Component = nullptr;
    TppBandType BandType = btDetail;
    TppDataType DataType = dtString;
    QVariant Value;
    bool IsVar = false;   // a system variable's command (TppDrawVar)
    int32_t VarType = 0;  // TppVarType of a system variable
    TAlignment Alignment = taLeftJustify;
    TppTextAlignment TextAlignment = taLeftJustified;
    int32_t Angle = 0;
    bool AutoSize = false;
    plat::Color Color = plat::clWhite;
    bool ForceJustifyLastLine = false;
    QPoint RotatedOrigin;
    bool Transparent = false;
    bool WordWrap = false;
    plat::Font Font;
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    QString Hyperlink;
    QStringList WrappedText;
    QString Text;
    QString DisplayFormat;
    // Data export: whether band and component are exported, the band instance, the export
    // order and the fixed field length.
    bool BandSave = false;
    int32_t BandSaveNo = 0;
    int32_t ReportSaveNo = 0;
    bool ComponentSave = false;
    int32_t ComponentSaveNo = 0;
    int32_t SaveLength = 0;
    // Set for calculated components: their command listens for look-ahead totals.
    bool IsCalc = false;
};

class TppCustomText : public TppCustomComponent, public TppDrawTextComponent {
public:
    using TGetTextEvent = std::function<void(TppCustomText *sender, QString &text)>;
    using TFormatEvent = std::function<void(TppCustomText *sender, const QString &displayFormat, TppDataType dataType,
                                            const QVariant &value, QString &text)>;

    explicit TppCustomText(plat::Component *owner = nullptr);
    ~TppCustomText() override;

    // The text as it will print: GetTheText, shortened by Ellipsis, then OnGetText and event 53.
    QString GetText();
    // The class's own text.
    virtual QString GetTheText() = 0;

    const QString &GetCaption() const { return FCaption; }
    virtual void SetCaption(const QString &caption);

    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment alignment);
    TppTextAlignment GetTextAlignment() const { return FTextAlignment; }
    // taFullJustified is refused (the value stays).
    void SetTextAlignment(TppTextAlignment alignment);
    bool GetAutoSize() const { return FAutoSize; }
    // Switching it on (outside loading) switches Ellipsis off.
    void SetAutoSize(bool value);
    bool GetEllipsis() const { return FEllipsis; }
    void SetEllipsis(bool value);
    bool GetWordWrap() const { return FWordWrap; }
    // Cannot be switched on while Angle is not 0.
    void SetWordWrap(bool value);
    bool GetCharWrap() const { return FCharWrap; }
    void SetCharWrap(bool value);
    int32_t GetAngle() const { return FAngle; }
    // -359..-1 stored plus 360, 0..359 as given, anything else ignored; not 0 switches WordWrap off.
    void SetAngle(int32_t angle);
    QPoint GetRotatedOrigin() const { return FRotatedOrigin; }
    void SetRotatedOrigin(QPoint origin) { FRotatedOrigin = origin; }
    plat::Color GetColor() const { return FColor; }
    void SetColor(plat::Color color);
    bool GetForceJustifyLastLine() const { return FForceJustifyLastLine; }
    void SetForceJustifyLastLine(bool value);

    // The font as drawn: with an effective hyperlink in HyperlinkColor and underlined.
    plat::Font GetFont() const;
    // The font without the link styling (what is stored); setting it takes its colour as the
    // standard colour.
    const plat::Font &GetStdFont() const { return FFont; }
    void SetFont(const plat::Font &font);
    plat::Font &StoredFont() { return FFont; }

    TppBorder &Border() { return FBorder; }
    const TppBorder &Border() const { return FBorder; }
    void SetBorder(const TppBorder &border) { FBorder.Assign(border); }

    // Hyperlinks.
    const QString &GetHyperlink() const { return FHyperlink; }
    // Passed through the link detection: an e-mail address gets "mailto:" in front.
    void SetHyperlink(const QString &link);
    bool GetHyperlinkEnabled() const { return FHyperlinkEnabled; }
    void SetHyperlinkEnabled(bool value);
    plat::Color GetHyperlinkColor() const { return FHyperlinkColor; }
    void SetHyperlinkColor(plat::Color color);
    const QString &GetHyperlinkAuto() const { return FHyperlinkAuto; }
    // The explicit link when set, else the automatic one.
    QString GetEffectiveHyperlink() const { return FHyperlink.isEmpty() ? FHyperlinkAuto : FHyperlink; }
    // The link a text implies: the text itself for a web address (or a text that already is a
    // link: "mailto:" in any letter case, or holding "://"), "mailto:" + text for an e-mail
    // address, else "".
    static QString DetectHyperlink(const QString &text);

    // Repeated values (published on data-aware texts).
    bool GetSuppressRepeatedValues() const { return FSuppressRepeatedValues; }
    void SetSuppressRepeatedValues(bool value);
    bool GetReprintOnSubsequent() const { return FReprintOnSubsequent; }
    void SetReprintOnSubsequent(bool value);
    const QString &GetDisplayFormat() const { return FDisplayFormat; }
    virtual void SetDisplayFormat(const QString &format);

    // Text-file export settings (stored only).
    bool GetSave() const { return FSave; }
    void SetSave(bool value) { FSave = value; }
    int32_t GetSaveLength() const { return FSaveLength; }
    void SetSaveLength(int32_t value) { FSaveLength = value; }
    int32_t GetSaveOrder() const { return FSaveOrder; }
    void SetSaveOrder(int32_t value) { FSaveOrder = value; }

    // Texts that show a field of the current record (their pipeline counts).
    virtual bool IsDataAware() const { return false; }
    // The type of the value the text shows.
    virtual TppDataType GetDataType() const { return dtString; }

    // Fits the box to the text outside a run (see the unit's rules: AutoSize, WordWrap, borders,
    // alignment). EFolvaneError for an alignment that is not left, right or centre.
    virtual void AdjustBounds();

    // Generation.
    // The state cache record adds the page state of repeated values: printed mark, first page
    // and column, and the prior value.
    void SaveToCache(int32_t aPageNo) override;
    void RestoreFromCache(int32_t aPageNo) override;
    void FreeCache(int32_t aPageNo) override;
    void Init() override;
    void PageStart() override;
    void CalcSpaceUsed() override;
    // Repeated-value bookkeeping with the text about to print.
    void UpdateValues();
    virtual void Clear();
    void SetResetOnCompute(bool value) { FResetOnCompute = value; }
    // Fills the draw command's data.
    virtual void PropertiesToDrawCommand(TppTextDrawData &data);
    // A text command (a system variable's command for page numbers and clocks) from the data.
    std::unique_ptr<TppDrawCommand> CreateDrawCommand() override;
    const QStringList &GetWrappedText() const { return FWrappedText; }
    bool GetOnGetTextUsed() const { return FOnGetTextUsed; }
    bool GetAlreadyPrinted() const { return FAlreadyPrinted; }
    bool GetPriorValueSame() const { return FPriorValueSame; }

    void EventNotify(TppCommunicator *sender, int eventID, TppParameterList *params) override;
    void Notify(TppCommunicator *sender, TppOperationType operation) override;
    void Loaded() override;

    TGetTextEvent OnGetText;
    TFormatEvent OnFormat;

protected:
    // A descendant that keeps more per-page state appends it to the text's record: its
    // constructor sets the record size to TextCacheRecordSize() plus its own, and these write
    // and read the bytes after the text's part.
    static int32_t TextCacheRecordSize();
    virtual void SaveCacheExtra(int32_t aPageNo, char *extra) { (void)aPageNo, (void)extra; }
    virtual void RestoreCacheExtra(int32_t aPageNo, const char *extra) { (void)aPageNo, (void)extra; }
    // The class's default, set by constructors without fitting the box (a new text keeps its
    // default size).
    void InitAutoSize(bool value) { FAutoSize = value; }
    // The caption without hyperlink detection or bounds adjustment (for descendants' own texts).
    void StoreCaption(const QString &caption) { FCaption = caption; }
    // Runs the link detection over a text that was set or computed.
    void CheckHyperlink(const QString &text);
    // CheckHyperlink with the link already detected in the text.
    void SetDetectedHyperlink(const QString &link);
    // Outside loading and printing: AdjustBounds, then redraw.
    void TextChanged();
    // The display format a value is formatted with: empty while OnFormat is assigned.
    QString FormatToUse() const { return OnFormat ? QString() : FDisplayFormat; }
    // A page or copy number its draw command recomputes after the page was made.
    QString FormatDrawInteger(int32_t value) const override;
    // Records a value as the current one (UpdateValues and the data-aware Compute).
    void RecordValue(const QString &value);
    void Destroying() override;

private:
    void restyleFont(bool hadLink);
    QString shortened(const QString &text) const;
    // The report printer's metrics, or none.
    const TppPrinterMetrics *printer() const;
    // The canvas texts are measured on, set to the drawn font: the printer's, or a scratch screen
    // canvas; `unit` tells which pixels it counts.
    plat::Canvas &measuringCanvas(TppUnitType &unit) const;

    TAlignment FAlignment = taLeftJustify;
    TppTextAlignment FTextAlignment = taLeftJustified;
    bool FAutoSize = false;
    TppBorder FBorder;
    QString FCaption;
    plat::Color FColor = plat::clWhite;
    plat::Font FFont;
    bool FForceJustifyLastLine = false;
    bool FWordWrap = false;

    bool FAlreadyPrinted = false;
    int32_t FAngle = 0;
    bool FCharWrap = false;
    QString FDisplayFormat;
    bool FEllipsis = false;
    int32_t FFirstPage = -1;
    int32_t FFirstColumn = -1;
    bool FHyperlinkEnabled = true;
    QString FHyperlink;
    QString FHyperlinkAuto;
    plat::Color FHyperlinkColor = 0xFF0000;
    QPoint FRotatedOrigin;
    int32_t FSaveOrder = -1;
    bool FSave = false;
    int32_t FSaveLength = 0;
    bool FOnGetTextUsed = false;
    QString FPriorValue;
    // The prior values the state cache records refer to by index (a record has a fixed size),
    // one entry per change of the value at a page end.
    std::vector<QString> FCachedPriorValues;
    bool FPriorValueSame = false;
    bool FValueRecorded = false;
    bool FResetOnCompute = false;
    bool FReprintOnSubsequent = false;
    bool FSuppressRepeatedValues = false;
    QStringList FWrappedText;
    TppRelative *FEventReport = nullptr; // the report registered with in Init
    mutable std::unique_ptr<plat::Canvas> FScratchCanvas;
};

// A fixed caption. AutoSize is on by default.
class TppLabel : public TppCustomText {
public:
    explicit TppLabel(plat::Component *owner = nullptr);
    ~TppLabel() override;
    QString GetTheText() override { return GetCaption(); }
    // A caption that still reads as the old user name follows the new one (not while loading,
    // where both are read as stored).
    void SetUserName(const QString &name) override;
};

// The value of a field of the current record. AutoSize is off by default. A closed, missing or
// fieldless pipeline prints an empty text.
class TppDBText : public TppCustomText {
public:
    explicit TppDBText(plat::Component *owner = nullptr);
    ~TppDBText() override;

    bool IsDataAware() const override { return true; }
    // Also notifies the component of a data change.
    void SetDataField(const QString &field) override;
    bool GetBlankWhenZero() const { return FBlankWhenZero; }
    void SetBlankWhenZero(bool value);
    void SetDisplayFormat(const QString &format) override;

    // The field's type (dtString on any error); dtNotKnown without data.
    TppDataType GetDataType() const override;
    // True when there is a value to show: a pipeline that is active and has the field.
    bool HasData() const;
    QString GetTheText() override;
    // The repeated-value bookkeeping with the current value (the engine's compute event).
    virtual void Compute();
    void PropertiesToDrawCommand(TppTextDrawData &data) override;

    void EventNotify(TppCommunicator *sender, int eventID, TppParameterList *params) override;
    void Notify(TppCommunicator *sender, TppOperationType operation) override;
    void Init() override;

    // The group whose break (after its footer printed) starts the value again; none.
    TppGroup *GetResetGroup() const { return FResetGroup; }
    void SetResetGroup(TppGroup *group);

protected:
    void Destroying() override;

private:
    TppGroup *FResetGroup = nullptr;
    bool FBlankWhenZero = false;
    // Reads whether there is data, the field's type and value, once per record while printing
    // (the record's compute, space used and draw command share them); answers false when there
    // is no data to show.
    bool FetchFieldData();
    // The field's type as the pipeline gives it (dtString on any error), once HasData holds.
    TppDataType fieldDataType() const;

    QVariant FFieldDataValue;
    TppDataType FFieldDataType = dtNotKnown;
    QString FCurrentValue;
    // What FetchFieldData read, for which pipeline and record serial (0: read again).
    const TppDataPipeline *FFetchedPipeline = nullptr;
    uint64_t FFetchedSerial = 0;
    bool FFetchedHasData = false;
    bool FFetchFailed = false;
    // The fetched value formatted with FFetchedFormat, and the link detected in that text.
    QString FFetchedText, FFetchedFormat, FFetchedLink;
    bool FFetchedTextKnown = false;
    bool FFetchedLinkKnown = false;
};

// Registers the text classes (and TFont, TppBorder as stored sub-objects), once.
void ppRegisterTextClasses();
