// The "ReportTextFile" device: a plain-text picture of each page on a character grid, as a line
// printer would print it. Every text of the page lands on the grid line its top falls on and the
// column its left falls on, fitted to its width in characters; each page has exactly
// LinesPerPage lines (texts below the last one are dropped) and lines lose their trailing blanks.
// The grid comes from the width and height of "0" in the nearest Courier size, or is given.
#pragma once

#include "report/devices/ppFilDev.h"

#include "platform/graphics/Canvas.h"

#include <memory>

class TppReportTextFileDevice : public TppFileDevice {
public:
    explicit TppReportTextFileDevice(plat::Component *owner = nullptr);
    ~TppReportTextFileDevice() override;

    QString DeviceName() const override { return QStringLiteral("ReportTextFile"); }
    // Not the data export's "txt": the two devices' default files never take each other's name.
    QString DefaultExt() const override { return QStringLiteral("prn"); }
    QString DefaultExtFilter() const override { return QStringLiteral("Report text files|*.PRN|Text files|*.TXT|All files|*.*"); }
    QString DeviceDescription(int32_t aLanguageIndex) const override;

    // Every text of the page, in grid order (top to bottom, then left to right); a wrapped text
    // gives one single-line text per line, owned by `aTemporaries`.
    std::vector<const TppDrawText *> GetDrawTextCommandsForReportExport(const TppPage &aPage,
                                                                        std::vector<std::unique_ptr<TppDrawText>> &aTemporaries);

    bool GetAutoCalcGrid() const { return FAutoCalcGrid; }
    void SetAutoCalcGrid(bool value) { FAutoCalcGrid = value; }
    bool GetCalculateOutputFontSize() const { return FCalculateOutputFontSize; }
    void SetCalculateOutputFontSize(bool value) { FCalculateOutputFontSize = value; }
    int32_t GetCharsPerLine() const { return FCharsPerLine; }
    int32_t GetLinesPerPage() const { return FLinesPerPage; }
    // Sets both and switches AutoCalcGrid off. A grid of fewer than one character or line has
    // no cells and is refused (nothing changes).
    void CharacterGrid(int32_t aCharsPerLine, int32_t aLinesPerPage);
    int32_t GetOutputFontSize() const { return FOutputFontSize; }
    // A new value switches CalculateOutputFontSize off.
    void SetOutputFontSize(int32_t value);

protected:
    void SavePageToFile(TppPage &aPage) override;

private:
    struct Grid {
        int32_t CharWidth; // microns
        int32_t LineHeight;
    };
    Grid calcCharacterGrid(const TppPage &aPage, const TppDrawText &aFirstText);
    plat::Canvas &canvas(const plat::Font &aFont);
    void endLine(QString &aLine, int32_t aLineNo, bool aLastPage);

    bool FAutoCalcGrid = true;
    bool FCalculateOutputFontSize = true;
    int32_t FCharsPerLine = 80;
    int32_t FLinesPerPage = 66;
    int32_t FOutputFontSize = 12;
    std::unique_ptr<plat::Canvas> FCanvas; // measures on the screen, made once
};
