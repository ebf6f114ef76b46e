/*
 * Implements the text components' design-time behaviour and their part in report generation.
 * Setters keep paired options consistent (the two alignments, AutoSize against Ellipsis, Angle
 * against WordWrap) and refit the box through AdjustBounds. AdjustBounds measures on the printer
 * canvas, or on a scratch screen canvas when there is no printer. During a run, Init registers
 * with the report for column starts. CalcSpaceUsed asks once for the text, records it for
 * repeated-value suppression, wraps it and decides whether it draws. The page cache saves and
 * restores that suppression state per page, and PropertiesToDrawCommand hands everything to the
 * draw command.
 */
#include "report/model/ppCtrlsText.h"

#include "platform/graphics/Screen.h"
#include "platform/graphics/TextMeasure.h"
#include "report/model/ppBands.h"
#include "report/model/ppReportHost.h"
#include "report/model/ppDisplayFormat.h"
#include "report/model/ppPlainText.h"

#include <QVarLengthArray>
#include <cmath>
#include <cstring>
#include <memory>

// --- TppCustomText ---

QString TppCustomText::FormatDrawInteger(int32_t value) const
{
    // OnFormat being assigned makes FormatToUse empty, so the number is formatted without the
    // display format.
    return TppDisplayFormat::Format(FormatToUse(), dtInteger, value);
}

namespace {
// The text's state cache record after the printable's.
struct TextSaveRec {
    // Fixed-size record copied byte for byte into the page cache; flags are single bytes and the
    // prior value is stored as an index, because a QString cannot live in a raw record.
    TppPrintableSaveRec Base;
    uint8_t AlreadyPrinted;
    uint8_t PriorValueSame;
    uint8_t ValueRecorded;
    uint8_t ResetOnCompute;
    int32_t FirstPage;
    int32_t FirstColumn;
    int32_t PriorValueIndex; // into FCachedPriorValues
};
} // namespace

// The record size set here is the text's own; descendants with extra state enlarge it. The default
// box is 65 by 17 screen pixels, converted to thousandths of a millimetre.
TppCustomText::TppCustomText(plat::Component *owner) : TppCustomComponent(owner)
{
    SetCacheRecordSize(int32_t(sizeof(TextSaveRec)));
    StoreBounds(0, 0, ppToMMThousandths(65, utScreenPixels, pprtHorizontal, nullptr),
                ppToMMThousandths(17, utScreenPixels, pprtVertical, nullptr));
    // A border change alters the space inside the box, so the bounds are refitted outside loading.
    FBorder.OnChange = [this] {
        if (!IsLoading()) {
            AdjustBounds();
            Changed();
        }
    };
}

TppCustomText::~TppCustomText()
{
    BeforeDestruction();
}

void TppCustomText::Destroying()
{
    // Cleared before the base class runs, so no later step unregisters through this pointer.
    FEventReport = nullptr;
    TppCustomComponent::Destroying();
}

const TppPrinterMetrics *TppCustomText::printer() const
{
    return GetPrinter();
}

plat::Canvas &TppCustomText::measuringCanvas(TppUnitType &unit) const
{
    const TppPrinterMetrics *p = printer();
    plat::Canvas *canvas = p ? p->GetCanvas() : nullptr;
    // The unit tells callers which pixels the canvas counts, so conversions to microns use the
    // right resolution.
    unit = canvas ? utPrinterPixels : utScreenPixels;
    if (!canvas) {
        // One scratch canvas per text, made again only when the screen's resolution changed.
        if (!FScratchCanvas || FScratchCanvas->PixelsPerInchY() != plat::ScreenPixelsPerInch())
            FScratchCanvas = plat::Canvas::CreateScreenCanvas();
        canvas = FScratchCanvas.get();
    }
    const plat::Font font = GetFont();
    // The font is assigned only when it differs, which avoids resetting the canvas on every
    // measurement.
    if (!(canvas->GetFont() == font))
        canvas->SetFont(font);
    return *canvas;
}

QString TppCustomText::GetText()
{
    QString text = GetTheText();
    // Ellipsis is applied before OnGetText, so handlers see and may replace the already shortened
    // text.
    if (FEllipsis)
        text = shortened(text);
    if (IsLoading())
        return text;
    const QString before = text;
    if (OnGetText)
        OnGetText(this, text);
    // Every text asks for its text several times per record: the parameters are made only when
    // someone listens.
    if (GetEventNotifyCount() > 0) {
        TppParameterList params;
        params.Add(QStringLiteral("Text"), &text);
        SendEventNotify(this, ppev::GetText, &params);
    }
    // Records whether a handler or listener altered the text.
    FOnGetTextUsed = text != before;
    return text;
}

QString TppCustomText::shortened(const QString &text) const
{
    const TppPrinterMetrics *p = printer();
    TppUnitType unit = utScreenPixels;
    plat::Canvas *canvas = &measuringCanvas(unit);
    auto microns = [&](const QString &s) {
        return ppToMMThousandths(static_cast<float>(canvas->TextWidth(s)), unit, pprtHorizontal, p);
    };
    const int32_t box = GetmmWidth();
    const QString dots = QStringLiteral("...");
    // The text is kept when the box is at least its width less a quarter of a dot's width. For
    // example, with a 10000-micron box, a 10100-micron text and a 400-micron dot, 10000 >= 10100 -
    // 100, so the text stays.
    if (int64_t(box) >= int64_t(microns(text)) - microns(QStringLiteral(".")) / 4)
        return text;
    // A box no wider than the dots cannot show any shortened form, so the full text is returned.
    if (box <= microns(dots))
        return text;
    QString result = text;
    QString stem = text;
    while (!stem.isEmpty()) {
        // A trailing surrogate pair is removed whole, so no half character is left before the
        // dots. If every character goes, the result is "..." alone.
        stem.chop(stem.size() >= 2 && stem.at(stem.size() - 1).isLowSurrogate() ? 2 : 1);
        result = stem + dots;
        if (microns(result) < box)
            break;
    }
    return result;
}

void TppCustomText::SetCaption(const QString &caption)
{
    const bool changedCaption = caption != FCaption;
    FCaption = caption;
    // Runs even when the caption is unchanged, so the automatic link always matches the caption.
    CheckHyperlink(caption);
    if (changedCaption && !IsLoading()) {
        if (FAutoSize)
            AdjustBounds();
        Changed();
    }
}

void TppCustomText::SetAlignment(TAlignment alignment)
{
    switch (alignment) {
    case taRightJustify: SetTextAlignment(taRightJustified); break;
    case taCenter: SetTextAlignment(taCentered); break;
    default: SetTextAlignment(taLeftJustified); break;
    }
}

void TppCustomText::SetTextAlignment(TppTextAlignment alignment)
{
    // Only left, right and centre are accepted; any other value leaves the alignment as it was.
    if (alignment == taFullJustified || alignment < taLeftJustified || alignment > taFullJustified)
        return;
    FTextAlignment = alignment;
    // Keeps the older TAlignment in step with the text alignment, since AdjustBounds and the draw
    // command read it.
    FAlignment = alignment == taRightJustified ? taRightJustify : alignment == taCentered ? taCenter : taLeftJustify;
    TextChanged();
}

void TppCustomText::SetAutoSize(bool value)
{
    FAutoSize = value;
    // AutoSize and Ellipsis exclude each other outside loading. While loading, both are stored as
    // read.
    if (value && !IsLoading())
        FEllipsis = false;
    TextChanged();
}

void TppCustomText::SetEllipsis(bool value)
{
    FEllipsis = value;
    if (value && !IsLoading())
        FAutoSize = false;
    TextChanged();
}

void TppCustomText::SetWordWrap(bool value)
{
    if (value && FAngle != 0)
        return;
    FWordWrap = value;
    TextChanged();
}

void TppCustomText::SetCharWrap(bool value)
{
    FCharWrap = value;
    if (!IsLoading())
        Changed();
}

void TppCustomText::SetAngle(int32_t angle)
{
    // Negative angles wrap into 0..359; for example, -90 becomes 270, while 360 or -360 is
    // ignored.
    if (angle >= -359 && angle <= -1)
        angle += 360;
    else if (angle < 0 || angle > 359)
        return;
    FAngle = angle;
    if (angle != 0)
        FWordWrap = false;
    if (!IsLoading())
        Changed();
}

void TppCustomText::SetColor(plat::Color color)
{
    FColor = color;
    if (!IsLoading())
        Changed();
}

void TppCustomText::SetForceJustifyLastLine(bool value)
{
    FForceJustifyLastLine = value;
    if (!IsLoading())
        Changed();
}

plat::Font TppCustomText::GetFont() const
{
    plat::Font font = FFont;
    if (FHyperlinkEnabled && !GetEffectiveHyperlink().isEmpty()) {
        font.SetColor(FHyperlinkColor);
        font.SetStyle(font.Style() | plat::Font::fsUnderline);
    }
    return font;
}

void TppCustomText::SetFont(const plat::Font &font)
{
    FFont = font;
    TextChanged();
}

void TppCustomText::SetSuppressRepeatedValues(bool value)
{
    FSuppressRepeatedValues = value;
    if (!IsLoading())
        Changed();
}

void TppCustomText::SetReprintOnSubsequent(bool value)
{
    FReprintOnSubsequent = value;
    if (!IsLoading())
        Changed();
}

void TppCustomText::SetDisplayFormat(const QString &format)
{
    if (format == FDisplayFormat)
        return;
    FDisplayFormat = format;
    if (!IsLoading())
        Changed();
}

void TppCustomText::TextChanged()
{
    if (IsLoading())
        return;
    AdjustBounds();
    Changed();
}

void TppCustomText::AdjustBounds()
{
    // Only a horizontal text that is auto-sized or unwrapped is fitted, and never during loading
    // or printing.
    if (IsLoading() || Printing() || !(FAutoSize || !FWordWrap) || FAngle != 0)
        return;
    if (FAlignment != taLeftJustify && FAlignment != taRightJustify && FAlignment != taCenter)
        throw EFolvaneError(QStringLiteral("TppCustomText.AdjustBounds: Unknown alignment type."));

    const TppPrinterMetrics *p = printer();
    TppUnitType unit = utScreenPixels;
    plat::Canvas *canvas = &measuringCanvas(unit);
    const int boxWidth = static_cast<int>(ppFromMMThousandths(GetmmWidth(), unit, pprtHorizontal, p));
    // An empty caption is measured as "l", so an empty text still keeps one line's height.
    const QSize size = plat::MeasureTextRect(*canvas, FCaption.isEmpty() ? QStringLiteral("l") : FCaption, boxWidth, FWordWrap);
    const int64_t w = ppToMMThousandths(static_cast<float>(size.width()), unit, pprtHorizontal, p);
    const int64_t h = ppToMMThousandths(static_cast<float>(size.height()), unit, pprtVertical, p);

    const bool border = FBorder.GetVisible();
    const int64_t weight = border ? FBorder.GetMMWeight() : 0;
    // Border widths are added once for each drawn side; for example, weight 300 with left and
    // right sides gives 600 across.
    const int64_t across = weight * ((FBorder.Has(bpLeft) ? 1 : 0) + (FBorder.Has(bpRight) ? 1 : 0));
    const int64_t down = weight * ((FBorder.Has(bpTop) ? 1 : 0) + (FBorder.Has(bpBottom) ? 1 : 0));

    int64_t left = GetmmLeft();
    int64_t width = GetmmWidth();
    int64_t height = GetmmHeight();
    // Without AutoSize the left and width stay, and only the height may follow the text.
    if (!FAutoSize) {
        if (!border)
            height = h;
        else if (FWordWrap)
            height = h + down;
    } else {
        const int64_t oldLeft = left;
        const int64_t oldWidth = width;
        width = w + across;
        height = h + down;
        // The right edge (or the centre) stays where it was: the new left comes from the new
        // width with its borders, so a bordered text does not creep sideways on every change.
        if (FAlignment == taRightJustify)
            left = oldLeft + oldWidth - width;
        else if (FAlignment == taCenter)
            left = oldLeft + (oldWidth - width) / 2;
    }
    // The sums are computed in 64 bits and clamped so that mmSetBounds receives valid 32-bit
    // values.
    auto clamp32 = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    mmSetBounds(clamp32(left), GetmmTop(), clamp32(width), clamp32(height));
}

void TppCustomText::SaveToCache(int32_t aPageNo)
{
    TextSaveRec rec{};
    SaveBaseState(rec.Base);
    rec.AlreadyPrinted = FAlreadyPrinted;
    rec.PriorValueSame = FPriorValueSame;
    rec.ValueRecorded = FValueRecorded;
    rec.ResetOnCompute = FResetOnCompute;
    rec.FirstPage = FFirstPage;
    rec.FirstColumn = FFirstColumn;
    // A value is appended only when it differs from the last one stored, so pages that share a
    // value share one entry; the record keeps its index.
    if (FCachedPriorValues.empty() || FCachedPriorValues.back() != FPriorValue)
        FCachedPriorValues.push_back(FPriorValue);
    rec.PriorValueIndex = int32_t(FCachedPriorValues.size()) - 1;
    // The buffer has the full record size, zeroed, so a descendant's extra bytes follow the text's
    // part.
    QVarLengthArray<char, 256> record(GetCacheRecordSize(), 0);
    std::memcpy(record.data(), &rec, sizeof rec);
    SaveCacheExtra(aPageNo, record.data() + sizeof rec);
    WriteRecordToCache(aPageNo, record.data());
}

int32_t TppCustomText::TextCacheRecordSize()
{
    return int32_t(sizeof(TextSaveRec));
}

void TppCustomText::RestoreFromCache(int32_t aPageNo)
{
    QVarLengthArray<char, 256> record(GetCacheRecordSize(), 0);
    ReadRecordFromCache(aPageNo, record.data());
    TextSaveRec rec{};
    std::memcpy(&rec, record.data(), sizeof rec);
    // When the base state reports no cached record, nothing of the text's state is restored.
    if (!RestoreBaseState(rec.Base))
        return;
    RestoreCacheExtra(aPageNo, record.data() + sizeof rec);
    FAlreadyPrinted = rec.AlreadyPrinted;
    FPriorValueSame = rec.PriorValueSame;
    FValueRecorded = rec.ValueRecorded;
    FResetOnCompute = rec.ResetOnCompute;
    FFirstPage = rec.FirstPage;
    FFirstColumn = rec.FirstColumn;
    // An index outside the stored values leaves the current prior value unchanged.
    if (rec.PriorValueIndex >= 0 && size_t(rec.PriorValueIndex) < FCachedPriorValues.size())
        FPriorValue = FCachedPriorValues[size_t(rec.PriorValueIndex)];
}

void TppCustomText::FreeCache(int32_t aPageNo)
{
    // The values of the pages kept stay; those recorded for dropped pages go.
    if (aPageNo <= 0) {
        FCachedPriorValues.clear();
        return;
    }
    TextSaveRec rec{};
    // Preset to -1, so a record that the read leaves untouched truncates nothing.
    rec.PriorValueIndex = -1;
    QVarLengthArray<char, 256> record(GetCacheRecordSize(), 0);
    std::memcpy(record.data(), &rec, sizeof rec);
    ReadRecordFromCache(aPageNo - 1, record.data());
    std::memcpy(&rec, record.data(), sizeof rec);
    // Keeps values up to the one referenced by the last kept page, page aPageNo - 1; for example,
    // index 2 keeps three entries.
    if (rec.Base.Cached && rec.PriorValueIndex >= 0 && size_t(rec.PriorValueIndex) < FCachedPriorValues.size())
        FCachedPriorValues.resize(size_t(rec.PriorValueIndex) + 1);
}

void TppCustomText::Init()
{
    TppCustomComponent::Init();
    FCachedPriorValues.clear();
    FAlreadyPrinted = false;
    FFirstPage = -1;
    FFirstColumn = -1;
    FPriorValue.clear();
    FPriorValueSame = false;
    FValueRecorded = false;
    TppReportHost *host = GetReport();
    TppRelative *report = host ? host->AsRelative() : nullptr;
    // Re-registers only when the report changed, unregistering from the previous one first so
    // events are not received twice.
    if (report != FEventReport) {
        if (FEventReport)
            FEventReport->RemoveEventNotify(this);
        FEventReport = report;
        if (report) {
            AddEvent(ppev::StartColumn);
            report->AddEventNotify(this);
        }
    }
}

void TppCustomText::PageStart()
{
    // At a page start the printed mark is cleared only when ReprintOnSubsequent is on and a value
    // has been recorded, so a suppressed value can print again on the new page.
    if (FValueRecorded)
        FAlreadyPrinted = !FReprintOnSubsequent;
}

void TppCustomText::EventNotify(TppCommunicator *sender, int eventID, TppParameterList *params)
{
    TppCustomComponent::EventNotify(sender, eventID, params);
    // A new column of the report the text registered with acts like a page start, though without
    // needing a recorded value.
    if (eventID == ppev::StartColumn && sender == FEventReport)
        FAlreadyPrinted = !FReprintOnSubsequent;
}

void TppCustomText::Notify(TppCommunicator *sender, TppOperationType operation)
{
    // Forgets a report being removed, so Init will not unregister from it.
    if (operation == ppopRemove && sender == FEventReport)
        FEventReport = nullptr;
    TppCustomComponent::Notify(sender, operation);
}

void TppCustomText::RecordValue(const QString &value)
{
    // A new value is also taken when ResetOnCompute is set or nothing has been recorded yet, which
    // starts a fresh run of suppression.
    if (value != FPriorValue || FResetOnCompute || !FValueRecorded) {
        FPriorValue = value;
        FPriorValueSame = false;
        const TppGenerationInfo *info = ppGenerationInfo(GetReport());
        // Without generation info, page and column count as 1.
        FFirstPage = info ? info->GetAbsolutePageNo() : 1;
        FFirstColumn = info ? info->GetCurrentColumn() : 1;
        FValueRecorded = true;
    } else {
        FPriorValueSame = true;
    }
}

void TppCustomText::UpdateValues()
{
    RecordValue(GetText());
}

void TppCustomText::Clear()
{
    FPriorValue.clear();
    FPriorValueSame = false;
    FValueRecorded = false;
}

void TppCustomText::CalcSpaceUsed()
{
    // The text is asked for once (OnGetText and event 53 run once per occurrence). The
    // repeated-value bookkeeping of data-aware texts is done by their own compute step; every
    // other text checks its value here.
    const QString text = GetText();
    // Data-aware texts record their value in their own compute step instead of here.
    if (!IsDataAware())
        RecordValue(text);

    FWrappedText.clear();
    if (FAngle == 0) {
        int32_t h = GetmmHeight();
        const TppPrinterMetrics *p = printer();
        if (FWordWrap || FAutoSize) {
            TppUnitType unit = utScreenPixels;
            const plat::Canvas &canvas = measuringCanvas(unit);
            // With WordWrap or AutoSize, the height used is one line of the drawn font rather than
            // the box's height.
            h = ppToMMThousandths(static_cast<float>(plat::LineHeight(canvas)), unit, pprtVertical, p);
        }
        if (FWordWrap) {
            TppRect area = GetPrintPosRect();
            // The wrap area is at least one line high, so the first line always fits.
            if (int64_t(area.Bottom) - area.Top < h)
                area.Bottom = area.Top + h;
            // An auto-sized text grows with its lines, so none is dropped for lack of height
            // (the box the designer fitted can be a micron short of whole rounded lines).
            if (FAutoSize)
                area.Bottom = static_cast<int32_t>(std::min<int64_t>(INT32_MAX, int64_t(area.Top) + INT32_MAX / 2));
            int32_t charPos = 0;
            TppPlainText::WordWrap(text, area, FTextAlignment, FAutoSize, GetFont(), FCharWrap, 0, nullptr, p, charPos,
                                   FWrappedText);
        }
        if (FAutoSize)
            SetSpaceUsed(FWrappedText.isEmpty() ? h : static_cast<int32_t>(FWrappedText.size()) * h);
        else
            SetSpaceUsed(GetmmHeight());
    }

    // Whether this occurrence is drawn.
    const TppDataPipeline *pipeline = IsDataAware() ? GetDataPipeline() : nullptr;
    // The first record of a data-aware pipeline prints once even when its value repeats.
    const bool firstRecord = pipeline && pipeline->GetState().Contains(ppdaFirstRecord) && !FAlreadyPrinted;
    bool draw = !FPriorValueSame || firstRecord || !FSuppressRepeatedValues;
    if (!draw && FReprintOnSubsequent && !FAlreadyPrinted) {
        const TppGenerationInfo *info = ppGenerationInfo(GetReport());
        const int32_t page = info ? info->GetAbsolutePageNo() : 1;
        const int32_t column = info ? info->GetCurrentColumn() : 1;
        // With ReprintOnSubsequent, a repeated value prints again when it was first seen on an
        // earlier page, or on the same page in an earlier column. For example, first page 3 and
        // current page 4 draws it.
        draw = FFirstPage < page || (FFirstPage == page && FFirstColumn < column);
    }
    SetDrawComponent(draw);
    if (draw)
        FAlreadyPrinted = true;
    else
        SetSpaceUsed(0);
}

void TppCustomText::PropertiesToDrawCommand(TppTextDrawData &data)
{
    data.Tag = Tag();
    data.Border.Assign(FBorder);
    data.Band = GetBand();
    data.Component = this;
    data.BandType = GetBandType();
    data.Alignment = FAlignment;
    data.TextAlignment = FTextAlignment;
    data.Angle = FAngle;
    data.AutoSize = FAutoSize;
    data.Color = FColor;
    data.ForceJustifyLastLine = FForceJustifyLastLine;
    data.RotatedOrigin = FRotatedOrigin;
    data.Transparent = GetTransparent();
    data.WordWrap = FWordWrap;
    data.Font = GetFont();
    const TppRect &rect = GetPrintPosRect();
    data.Left = rect.Left;
    data.Top = rect.Top;
    data.Width = rect.Right - rect.Left;
    data.Height = rect.Bottom - rect.Top;
    data.Hyperlink = FHyperlinkEnabled ? GetEffectiveHyperlink() : QString();
    // Wrapped lines are passed only with WordWrap on; otherwise the command works from the plain
    // text.
    data.WrappedText = FWordWrap ? FWrappedText : QStringList();
    // GetText runs again here, so OnGetText and the text event fire once more for the draw
    // command.
    data.Text = GetText();
    data.DisplayFormat = FDisplayFormat;
    // Every text of one band instance shares the report's band counter, so the data export
    // writes them as one line, ordered by SaveOrder.
    const TppBand *band = GetBand();
    data.BandSave = band && band->GetSave();
    const TppGenerationInfo *info = ppGenerationInfo(GetReport());
    const int32_t bandNo = info ? info->GetReportBandCount() : 0;
    data.BandSaveNo = bandNo;
    // Export order within the report is the band instance times 1000; for example, band 7 gives
    // 7000, and a text's save order adds to this.
    data.ReportSaveNo = bandNo * 1000;
    data.ComponentSave = FSave;
    data.ComponentSaveNo = FSaveOrder;
    data.SaveLength = FSaveLength;
}

void TppCustomText::Loaded()
{
    TppCustomComponent::Loaded();
    if (FHyperlinkEnabled)
        FHyperlinkAuto = DetectHyperlink(FCaption);
}

// --- TppLabel ---

TppLabel::TppLabel(plat::Component *owner) : TppCustomText(owner)
{
    // Sets only the flag, so a new label keeps its default box.
    InitAutoSize(true);
}

TppLabel::~TppLabel()
{
    BeforeDestruction();
}

void TppLabel::SetUserName(const QString &name)
{
    const QString oldName = GetUserName();
    TppCustomText::SetUserName(name);
    // The caption follows a rename only while it still reads as the old, non-empty name; for
    // example, caption "Label1" becomes "Title" when Label1 is renamed to Title.
    if (!IsLoading() && !oldName.isEmpty() && GetUserName() != oldName && GetCaption() == oldName)
        SetCaption(GetUserName());
}
