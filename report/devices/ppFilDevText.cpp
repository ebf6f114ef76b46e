#include "report/devices/ppFilDevText.h"

#include "report/base/ppLanguage.h"
#include "report/publish/ppDrwCmdText.h"

#include <algorithm>

namespace {

constexpr int32_t TextFileText = 37;

bool hasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// A field's text for a line of the file: each line break (CR LF counts as one) becomes one blank,
// so the words on either side stay apart, unless line breaks are kept; every other control
// character but the tab is dropped (a bell or an escape would reach whoever reads the file raw).
QString plainField(const QString &text, bool keepLineBreaks)
{
    QString field;
    field.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (isLineBreak(c)) {
            if (keepLineBreaks) {
                field += c;
                continue;
            }
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            field += QLatin1Char(' ');
        } else if (c == QLatin1Char('\t') || (c.unicode() >= 0x20 && (c.unicode() < 0x7F || c.unicode() >= 0xA0))) {
            field += c;
        }
    }
    return field;
}

// The lines of a word-wrapped text as one. Word wrapping drops the blanks and the line break it
// breaks a line at, and splits a word too long for the box without dropping anything: the text
// the lines came from tells which, so that two lines are joined by one blank where it had blanks
// or a line break between them, and by nothing inside a split word. Lines the text does not hold
// as they are (it was formatted differently) are joined by a blank. The end-of-paragraph marker of
// a fully justified line is not text.
QString joinWrapped(const QStringList &lines, const QString &source)
{
    static const QString marker = QStringLiteral("$\u00B6");
    QString joined;
    qsizetype at = 0;
    bool broken = false; // an empty line (a paragraph break) since the last line joined
    for (QString line : lines) {
        if (line.endsWith(marker))
            line.chop(marker.size());
        if (line.isEmpty()) {
            broken = true;
            continue;
        }
        const qsizetype found = source.indexOf(line, at);
        const bool apart = found < 0 || found > at || broken;
        if (!joined.isEmpty() && apart && !joined.endsWith(QLatin1Char(' ')) && !line.startsWith(QLatin1Char(' ')))
            joined += QLatin1Char(' ');
        joined += line;
        if (found >= 0)
            at = found + line.size();
        broken = false;
    }
    return joined;
}

} // namespace

QString ppFitText(const QString &aText, int32_t aLength, TAlignment aAlignment)
{
    if (aLength <= 0)
        return {};
    if (aText.size() >= aLength)
        return aText.left(aLength);
    const qsizetype missing = aLength - aText.size();
    switch (aAlignment) {
    case taRightJustify:
        return QString(missing, QLatin1Char(' ')) + aText;
    case taCenter: {
        const qsizetype left = missing / 2;
        return QString(left, QLatin1Char(' ')) + aText + QString(missing - left, QLatin1Char(' '));
    }
    case taLeftJustify:
    default:
        return aText + QString(missing, QLatin1Char(' '));
    }
}

TppTextFileDevice::TppTextFileDevice(plat::Component *owner) : TppFileDevice(owner)
{
    SetEncoding(plat::Encoding::Utf8);
}

TppTextFileDevice::~TppTextFileDevice()
{
    BeforeDestruction();
}

QString TppTextFileDevice::DeviceDescription(int32_t aLanguageIndex) const
{
    (void)aLanguageIndex;
    return ppLoadStr(TextFileText);
}

void TppTextFileDevice::SetTextFileType(TppFileType value)
{
    if (!GetBusy())
        FTextFileType = value;
}

void TppTextFileDevice::SetTextExport(TppFileType aFileType, const TppSaveTextEvent &aOnSave)
{
    SetTextFileType(aFileType);
    // An empty handler must leave OnSave empty, not wrap nothing.
    OnSave = nullptr;
    if (aOnSave)
        OnSave = aOnSave;
}

void TppTextFileDevice::resetLineState()
{
    FEndingLine = false;
    FEndingPage = false;
    FFirstLine = false;
    FLineItemNo = 0;
    FLineNo = 0;
    FLastLine = false;
    FStartingLine = false;
    FStartingPage = false;
}

void TppTextFileDevice::StartJob()
{
    resetLineState();
    TppFileDevice::StartJob();
}

void TppTextFileDevice::EndJob()
{
    resetLineState();
    TppFileDevice::EndJob();
}

std::vector<TppDrawText *> TppTextFileDevice::GetDrawTextCommandsForDataExport(TppPage &aPage) const
{
    std::vector<std::pair<QString, TppDrawText *>> saved, defaults;
    for (int i = 0; i < aPage.GetDrawCommandCount(); ++i) {
        auto *text = dynamic_cast<TppDrawText *>(aPage.GetDrawCommandForIndex(i));
        if (!text)
            continue;
        if (text->GetBandSave() && text->GetComponentSave()) {
            saved.emplace_back(text->GetOrder(), text);
        } else if (saved.empty() && (GetDefaultBands() & (1u << text->GetBandType())) && text->GetReportSaveNo() % 1000 == 0) {
            text->SetBandSave(true);
            text->SetComponentSave(true);
            defaults.emplace_back(text->GetOrder(), text);
        }
    }
    std::vector<std::pair<QString, TppDrawText *>> &chosen = saved.empty() ? defaults : saved;
    // Texts with equal keys keep their page order.
    std::stable_sort(chosen.begin(), chosen.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<TppDrawText *> result;
    result.reserve(chosen.size());
    for (const auto &entry : chosen)
        result.push_back(entry.second);
    return result;
}

QString TppTextFileDevice::fieldText(const TppDrawText &aText) const
{
    if (!aText.GetWordWrap() || !aText.GetIsMultiLine() || FRetainLineBreaks)
        return plainField(aText.GetText(), FRetainLineBreaks);
    return plainField(joinWrapped(aText.GetWrappedText(), aText.GetText()), false);
}

QString TppTextFileDevice::delimiter() const
{
    switch (FTextFileType) {
    case ftComma: return QStringLiteral(",");
    case ftTab: return QStringLiteral("\t");
    default: return {};
    }
}

bool TppTextFileDevice::needsQuotes(const QString &aField) const
{
    if (FQuoteAll)
        return true;
    switch (FTextFileType) {
    case ftComma:
        // A quote character inside an unquoted field would be read as the start of a quoted one.
        return aField.contains(QLatin1Char(',')) || aField.contains(QLatin1Char(' ')) || hasLineBreak(aField)
            || (!FQuoteChar.isEmpty() && aField.contains(FQuoteChar));
    case ftTab:
        // A tab or line break inside a field would shift every later column or row.
        return aField.contains(QLatin1Char('\t')) || hasLineBreak(aField);
    default:
        return false;
    }
}

void TppTextFileDevice::SavePageToFile(TppPage &aPage)
{
    const std::vector<TppDrawText *> texts = GetDrawTextCommandsForDataExport(aPage);
    if (texts.empty())
        return;
    FStartingPage = true;
    FEndingPage = false;
    FFirstLine = aPage.GetAbsolutePageNo() == 1;
    const int32_t lastBandNo = texts.back()->GetBandSaveNo();
    const QString separator = delimiter();
    QString line;
    for (size_t i = 0; i < texts.size(); ++i) {
        const TppDrawText &text = *texts[i];
        const TppDrawText *next = i + 1 < texts.size() ? texts[i + 1] : nullptr;
        const bool startsLine = i == 0 || texts[i - 1]->GetReportSaveNo() != text.GetReportSaveNo()
            || texts[i - 1]->GetBandSaveNo() != text.GetBandSaveNo() || texts[i - 1]->GetRowSaveNo() != text.GetRowSaveNo();
        const bool endsLine = !next || next->GetReportSaveNo() != text.GetReportSaveNo()
            || next->GetBandSaveNo() != text.GetBandSaveNo() || next->GetRowSaveNo() != text.GetRowSaveNo();
        if (startsLine) {
            line.clear();
            FLineItemNo = 0;
            FStartingLine = true;
            FEndingLine = false;
            FLastLine = aPage.GetLastPage() && text.GetBandSaveNo() == lastBandNo;
        }
        if (!next) {
            FEndingLine = true;
            FEndingPage = true;
        } else if (next->GetBandSaveNo() != text.GetBandSaveNo()) {
            FEndingLine = true;
        }

        QString field = fieldText(text);
        if (FTextFileType == ftFixedLength)
            field = ppFitText(field, text.GetSaveLength(), text.GetAlignment());
        if (needsQuotes(field)) {
            if (!FQuoteChar.isEmpty())
                field.replace(FQuoteChar, FQuoteChar + FQuoteChar);
            field = FQuoteChar + field + FQuoteChar;
        }
        if (OnSave)
            OnSave(this, text.GetComponent(), field);

        FStartingPage = false;
        if (FStartingLine) {
            line = field;
            FStartingLine = false;
        } else {
            line += separator + field;
        }
        ++FLineItemNo;

        if (!endsLine || line.isEmpty())
            continue;
        const bool lastLineOfReport = !next && aPage.GetLastPage();
        if (!lastLineOfReport && FTextFileType != ftCustom)
            line += QStringLiteral("\r\n");
        WriteToOutputStream(line);
        FFirstLine = false;
        ++FLineNo;
    }
}
