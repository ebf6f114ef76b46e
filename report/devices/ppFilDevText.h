// The "TextFile" device: a data export, one line of fields per band instance, delimited by commas
// or tabs, of fixed length, or in a custom format the OnSave handler writes. Which texts are
// exported: those marked for saving (their band and component both save), else every text of the
// main report's DefaultBands. Fields are ordered by band instance, row and save order.
#pragma once

#include "report/devices/ppFilDev.h"

#include <vector>

class TppDrawText;
class TppDrawTextComponent;

// The text made exactly `aLength` characters long: cut when longer; padded with blanks on the
// right (left-justified), left (right-justified) or both sides (centred: the left gets half the
// missing blanks, rounded down). A length of 0 or less gives "".
QString ppFitText(const QString &aText, int32_t aLength, TAlignment aAlignment);

class TppTextFileDevice : public TppFileDevice {
public:
    // The handler may change the field text; the device's line and page flags tell where it is.
    using TSaveTextEvent = std::function<void(TppTextFileDevice *sender, TppDrawTextComponent *component, QString &text)>;

    explicit TppTextFileDevice(plat::Component *owner = nullptr);
    ~TppTextFileDevice() override;

    QString DeviceName() const override { return QStringLiteral("TextFile"); }
    QString DefaultExt() const override { return QStringLiteral("txt"); }
    QString DefaultExtFilter() const override { return QStringLiteral("Text files|*.TXT|All files|*.*"); }
    QString DeviceDescription(int32_t aLanguageIndex) const override;

    void StartJob() override;
    void EndJob() override;

    // The texts a page exports, in export order (the page's own commands); empty when none.
    std::vector<TppDrawText *> GetDrawTextCommandsForDataExport(TppPage &aPage) const;

    const QString &GetQuoteChar() const { return FQuoteChar; }
    void SetQuoteChar(const QString &value) { FQuoteChar = value; }
    bool GetQuoteAll() const { return FQuoteAll; }
    void SetQuoteAll(bool value) { FQuoteAll = value; }
    bool GetRetainLineBreaks() const { return FRetainLineBreaks; }
    void SetRetainLineBreaks(bool value) { FRetainLineBreaks = value; }
    TppFileType GetTextFileType() const { return FTextFileType; }
    // Unchanged while busy.
    void SetTextFileType(TppFileType value);
    // The report's field format and its save handler, which becomes OnSave.
    void SetTextExport(TppFileType aFileType, const TppSaveTextEvent &aOnSave) override;

    bool GetEndingLine() const { return FEndingLine; }
    bool GetEndingPage() const { return FEndingPage; }
    bool GetFirstLine() const { return FFirstLine; }
    bool GetLastLine() const { return FLastLine; }
    bool GetStartingLine() const { return FStartingLine; }
    bool GetStartingPage() const { return FStartingPage; }
    int32_t GetLineItemNo() const { return FLineItemNo; }
    int32_t GetLineNo() const { return FLineNo; }

    TSaveTextEvent OnSave;

protected:
    void SavePageToFile(TppPage &aPage) override;

private:
    void resetLineState();
    // The text's field on one line: line breaks as blanks (kept with RetainLineBreaks), no other
    // control characters; a word-wrapped text's lines joined as its text had them.
    QString fieldText(const TppDrawText &aText) const;
    QString delimiter() const;
    bool needsQuotes(const QString &aField) const;

    bool FEndingLine = false;
    bool FEndingPage = false;
    bool FFirstLine = false;
    int32_t FLineItemNo = 0;
    int32_t FLineNo = 0;
    bool FLastLine = false;
    QString FQuoteChar = QStringLiteral("\"");
    bool FQuoteAll = false;
    bool FStartingLine = false;
    bool FStartingPage = false;
    TppFileType FTextFileType = ftComma;
    bool FRetainLineBreaks = false;
};
