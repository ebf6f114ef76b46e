/*
 * Turns each page's texts into fixed-width lines of plain text. GetDrawTextCommandsForReportExport
 * splits wrapped texts into one text per line and sorts all texts by top, then left.
 * calcCharacterGrid fixes the cell size for the page, recalculating CharsPerLine and LinesPerPage
 * when AutoCalcGrid is on. SavePageToFile then drops each text into a blank line buffer at its
 * cell and writes each line through endLine. One screen canvas, made on first use and given a new
 * font for each measurement, serves every method.
 */
#include "report/devices/ppFilDevReportText.h"

#include "report/base/ppLanguage.h"
#include "report/base/ppUtils.h"
#include "report/devices/ppFilDevText.h"
#include "report/publish/ppDrwCmdText.h"

#include <algorithm>

namespace {

constexpr int32_t ReportTextFileText = 12;

// Fixed-width fields make string order follow top, then left: top 900 gives "     900" and top
// 10000 gives "   10000", and the blank sorts before "1", so 900 comes first.
QString gridKey(int32_t top, int32_t left)
{
    return QString::asprintf("%8d%8d", top, left);
}

plat::Font courier(int points)
{
    plat::Font font;
    font.SetName(QStringLiteral("Courier New"));
    font.SetSize(points);
    return font;
}

} // namespace

TppReportTextFileDevice::TppReportTextFileDevice(plat::Component *owner) : TppFileDevice(owner)
{
    SetEncoding(plat::Encoding::Utf8);
}

TppReportTextFileDevice::~TppReportTextFileDevice()
{
    BeforeDestruction();
}

QString TppReportTextFileDevice::DeviceDescription(int32_t aLanguageIndex) const
{
    (void)aLanguageIndex;
    return ppLoadStr(ReportTextFileText);
}

void TppReportTextFileDevice::CharacterGrid(int32_t aCharsPerLine, int32_t aLinesPerPage)
{
    if (aCharsPerLine < 1 || aLinesPerPage < 1)
        return;
    FCharsPerLine = aCharsPerLine;
    FLinesPerPage = aLinesPerPage;
    FAutoCalcGrid = false;
}

// Setting the value it already has leaves CalculateOutputFontSize on.
void TppReportTextFileDevice::SetOutputFontSize(int32_t value)
{
    if (value == FOutputFontSize)
        return;
    FOutputFontSize = value;
    FCalculateOutputFontSize = false;
}

// Sets the font on every call, so a measurement uses the font of the latest call.
plat::Canvas &TppReportTextFileDevice::canvas(const plat::Font &aFont)
{
    if (!FCanvas)
        FCanvas = plat::Canvas::CreateScreenCanvas();
    FCanvas->SetFont(aFont);
    return *FCanvas;
}

std::vector<const TppDrawText *>
TppReportTextFileDevice::GetDrawTextCommandsForReportExport(const TppPage &aPage, std::vector<std::unique_ptr<TppDrawText>> &aTemporaries)
{
    std::vector<std::pair<QString, const TppDrawText *>> keyed;
    for (int i = 0; i < aPage.GetDrawCommandCount(); ++i) {
        const auto *text = dynamic_cast<const TppDrawText *>(aPage.GetDrawCommandForIndex(i));
        if (!text)
            continue;
        if (!text->GetIsMultiLine()) {
            keyed.emplace_back(gridKey(text->GetTop(), text->GetLeft()), text);
            continue;
        }
        // Each wrapped line is as high as "0" in the text's font, in thousandths of a millimetre;
        // with a height of 4233 and a top of 1000, the lines start at 1000, 5234 and 10468.
        const int32_t pixels = canvas(text->Font()).TextHeight(QStringLiteral("0"));
        const int32_t lineHeight = ppToMMThousandths(float(pixels), utScreenPixels, pprtVertical, nullptr);
        int32_t top = text->GetTop();
        for (const QString &line : text->GetWrappedText()) {
            auto single = std::make_unique<TppDrawText>();
            single->SetFont(text->Font());
            single->SetColor(text->GetColor());
            single->SetLeft(text->GetLeft());
            single->SetWidth(text->GetWidth());
            single->SetAlignment(text->GetAlignment());
            single->SetDataType(text->GetDataType());
            single->SetWordWrap(true);
            single->SetText(line);
            single->SetTop(top);
            single->SetHeight(lineHeight);
            keyed.emplace_back(gridKey(top, single->GetLeft()), single.get());
            // The split lines live in aTemporaries, so the returned pointers stay valid only while
            // the caller keeps it.
            aTemporaries.push_back(std::move(single));
            top += lineHeight + 1;
        }
    }
    // Stable, so texts at the same cell keep page order, and the later one overwrites the earlier
    // on the line.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<const TppDrawText *> result;
    result.reserve(keyed.size());
    for (const auto &entry : keyed)
        result.push_back(entry.second);
    return result;
}

TppReportTextFileDevice::Grid TppReportTextFileDevice::calcCharacterGrid(const TppPage &aPage, const TppDrawText &aFirstText)
{
    // Picks the Courier size nearest the first text's "0": a "0" 7 pixels wide, against 6 for
    // Courier 8 and 8 for Courier 10, gives 10; no wider than Courier 8 gives 8, and wider than
    // Courier 10 gives 12.
    if (FCalculateOutputFontSize) {
        const int width8 = canvas(courier(8)).TextWidth(QStringLiteral("0"));
        const int width10 = canvas(courier(10)).TextWidth(QStringLiteral("0"));
        const int fontWidth = canvas(aFirstText.Font()).TextWidth(QStringLiteral("0"));
        if (width8 >= fontWidth)
            FOutputFontSize = 8;
        else if (width10 < fontWidth)
            FOutputFontSize = 12;
        else
            FOutputFontSize = 10;
    }
    const TppPageDef pageDef = aPage.GetPageDef();
    Grid grid{};
    if (FAutoCalcGrid) {
        plat::Canvas &c = canvas(courier(FOutputFontSize));
        grid.CharWidth = ppToMMThousandths(float(c.TextWidth(QStringLiteral("0"))), utScreenPixels, pprtHorizontal, nullptr);
        grid.LineHeight = ppToMMThousandths(float(c.TextHeight(QStringLiteral("0"))), utScreenPixels, pprtVertical, nullptr);
        // A font that measures nothing still leaves a grid of whole cells.
        grid.CharWidth = std::max(grid.CharWidth, 1);
        grid.LineHeight = std::max(grid.LineHeight, 1);
        // A cell of 2000 on a page 210000 wide gives 105 characters per line.
        FCharsPerLine = pageDef.mmWidth / grid.CharWidth;
        FLinesPerPage = pageDef.mmHeight / grid.LineHeight;
    } else {
        // A given grid divides the page instead: 80 characters on a width of 210000 give cells of
        // 2625.
        grid.CharWidth = std::max(pageDef.mmWidth / FCharsPerLine, 1);
        grid.LineHeight = std::max(pageDef.mmHeight / FLinesPerPage, 1);
    }
    return grid;
}

void TppReportTextFileDevice::endLine(QString &aLine, int32_t aLineNo, bool aLastPage)
{
    qsizetype end = aLine.size();
    while (end > 0 && aLine.at(end - 1) == QLatin1Char(' '))
        --end;
    aLine.truncate(end);
    // The last line of the last page gets no CRLF, so the file does not end in an empty line; a
    // line of only blanks is written as just its CRLF.
    if (!(aLastPage && aLineNo == FLinesPerPage))
        aLine += QStringLiteral("\r\n");
    WriteToOutputStream(aLine);
}

void TppReportTextFileDevice::SavePageToFile(TppPage &aPage)
{
    std::vector<std::unique_ptr<TppDrawText>> temporaries;
    const std::vector<const TppDrawText *> texts = GetDrawTextCommandsForReportExport(aPage, temporaries);
    // A page without texts writes no lines at all.
    if (texts.empty())
        return;
    const Grid grid = calcCharacterGrid(aPage, *texts.front());
    const bool lastPage = aPage.GetLastPage();
    // Made after calcCharacterGrid, which may change FCharsPerLine.
    const QString blank(FCharsPerLine, QLatin1Char(' '));
    QString line = blank;
    int32_t lineNo = 1;
    for (const TppDrawText *text : texts) {
        const int32_t textLine = text->GetTop() / grid.LineHeight + 1;
        while (textLine > lineNo && lineNo <= FLinesPerPage) {
            endLine(line, lineNo, lastPage);
            line = blank;
            ++lineNo;
        }
        if (lineNo > FLinesPerPage)
            break;
        const qsizetype column = std::clamp<qsizetype>(text->GetLeft() / grid.CharWidth, 0, line.size());
        // A text takes its width in cells plus one, or its whole text when it auto-sizes and the
        // text is at least that long; ppFitText cuts or pads it to that length.
        const int32_t cells = text->GetWidth() / grid.CharWidth + 1;
        const QString content = text->GetText();
        const int32_t length = text->GetAutoSize() && content.size() >= cells ? int32_t(content.size()) : cells;
        const QString field = ppFitText(content, length, text->GetAlignment());
        line.replace(column, std::min<qsizetype>(field.size(), line.size() - column), field);
    }
    // Pads the page with blank lines up to LinesPerPage.
    while (lineNo <= FLinesPerPage) {
        endLine(line, lineNo, lastPage);
        line = blank;
        ++lineNo;
    }
}
