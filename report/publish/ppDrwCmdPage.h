// TppPage: one generated page: its draw commands in drawing order (the child list), the numbers
// that place it in the report, flags that tell a device what kind of page it is, and a copy of
// the printer setup it was laid out under. The engine refills one working page for every page;
// the publisher and the devices keep independent copies (Assign). Pages are written to and read
// from the binary stream form (report archives) with their commands as children.
//
// The clickable and updateable lists hold the page's own commands (not owned) and exist only
// while not empty. Page numbers: AbsolutePageNo/AbsolutePageCount count the whole report;
// PageNo/PageCount count the page set (a group may restart them).
#pragma once

#include "report/base/ppTypes.h"
#include "report/base/ppPrintrSetup.h"
#include "report/publish/ppDrwCmd.h"

#include <QByteArray>
#include <QDateTime>
#include <QStringList>
#include <memory>
#include <vector>

// A second outline command on a page.
class EOutlineError : public EFolvaneError {
public:
    using EFolvaneError::EFolvaneError;
};

// Where a page that starts a new e-mail file is sent.
class TppEmailSettings {
public:
    QStringList Recipients;
    QStringList CarbonCopy;
    QStringList BlindCarbonCopy;
    QString Subject;
    QString Body;

    bool operator==(const TppEmailSettings &) const = default;
};

// A report's run date-time as the page stores it: days since 30 December 1899, the fraction of
// the day after the point (local time).
double ppDateTimeToDouble(const QDateTime &value);
QDateTime ppDoubleToDateTime(double value);

class TppPage : public TppRelative {
public:
    explicit TppPage(plat::Component *owner = nullptr);
    ~TppPage() override;

    // Appends the command (the last in drawing order) and files it in the updateable and
    // clickable lists; EOutlineError for a second outline command, and the page is unchanged.
    TppDrawCommand *AddDrawCommand(std::unique_ptr<TppDrawCommand> aDrawCommand);
    // Takes the command out of the page and its lists and hands it back; none when it is not
    // on this page.
    [[nodiscard]] std::unique_ptr<TppDrawCommand> RemoveDrawCommand(TppDrawCommand *aDrawCommand);
    TppDrawCommand *GetDrawCommandForIndex(int aIndex) const;
    int GetDrawCommandCount() const { return GetChildCount(); }
    int IndexOfDrawCommand(const TppDrawCommand *aDrawCommand) const { return IndexOfChild(aDrawCommand); }
    void FreeDrawCommands();
    // Frees the commands and resets the numbers, DocumentName, Calculation, Final, LanguageIndex
    // and LastPage; the printer setup, Color, FirstPage and NewJob keep their values.
    void Clear();

    // A deep copy: the numbers, flags, e-mail settings and printer setup, then a new command of
    // each source command's class, copied from it, in order. CopyNo is not copied.
    void Assign(const TppPage &Source);
    // The same number of commands, each EqualTo the one at the same index; numbers and flags are
    // not compared. The second form describes the first difference ("Error: TppDrawText(3)").
    bool EqualTo(const TppPage &aPage) const;
    bool EqualTo(const TppPage &aPage, QString &aMessage) const;

    // "Page 4 of 12" and "Page 4" from the absolute numbers, in the current language.
    QString GetPageSetDescription() const;
    QString GetDescription() const { return GetPageSetDescription(); }
    QString GetPageNoDescription() const;

    TppPrinterSetup &PrinterSetup() { return *FPrinterSetup; }
    const TppPrinterSetup &PrinterSetup() const { return *FPrinterSetup; }
    // Copies the setup into the page's own; none changes nothing.
    void SetPrinterSetup(const TppPrinterSetup *aPrinterSetup);
    TppPageDef GetPageDef() const { return FPrinterSetup->GetPageDef(); }
    const TppEmailSettings &GetEmailSettings() const { return FEmailSettings; }
    TppEmailSettings &EmailSettings() { return FEmailSettings; }
    void SetEmailSettings(const TppEmailSettings &settings) { FEmailSettings = settings; }

    TppDrawCommand *GetClickable(int aIndex) const;
    int GetClickableCount() const { return FClickables ? static_cast<int>(FClickables->size()) : 0; }
    bool HasClickables() const { return FClickables != nullptr; }
    // Files the command (on this page) as clickable and sets its Clickable.
    void AddClickable(TppDrawCommand *aDrawCommand);
    void RemoveClickable(TppDrawCommand *aDrawCommand);
    int GetUpdateableCount() const { return FUpdateables ? static_cast<int>(FUpdateables->size()) : 0; }
    TppDrawCommand *GetUpdateable(int aIndex) const;
    bool HasUpdateables() const { return FUpdateables != nullptr; }
    void AddUpdateable(TppDrawCommand *aDrawCommand);
    void RemoveUpdateable(TppDrawCommand *aDrawCommand);

    // Recomputes the updateable commands in list order; a device, when given, draws again each
    // one that changed.
    void Update(TppDrawDevice *aDevice);

    // The paper size in a unit at a zoom percentage, rounded; ERangeError beyond 32 bits.
    int32_t GetScaledWidth(int32_t aScalePercentage, TppUnitType aUnits) const;
    int32_t GetScaledHeight(int32_t aScalePercentage, TppUnitType aUnits) const;

    // The first command of the class or a class derived from it, or none.
    TppDrawCommand *GetDrawCommandForClass(TppDrawCommandClass aDrawCommandClass) const;
    template <class T>
    T *GetDrawCommandFor() const
    {
        for (int i = 0; i < GetDrawCommandCount(); ++i)
            if (T *found = dynamic_cast<T *>(GetDrawCommandForIndex(i)))
                return found;
        return nullptr;
    }
    // The first command whose ExpansionKey equals the key, blanks around both trimmed.
    TppDrawCommand *GetDrawCommandForExpansionKey(const QString &aExpansionKey) const;
    // The first command of the class registered as "TppOutlineDrawCommand", or none.
    TppDrawCommand *GetOutlineDrawCommand() const;

    // The binary stream form and back. Reading raises plat::StreamError naming the offset and
    // what was expected, for a damaged stream and for one that holds no page.
    QByteArray SaveToBinary() const;
    static std::unique_ptr<TppPage> LoadFromBinary(const QByteArray &data);

    // After reading: the printer setup finishes loading and the clickable list is rebuilt.
    void Loaded() override;

    // Commands are added and removed through the page's lists whichever way they come.
    TppRelative *InsertChild(int position, std::unique_ptr<TppRelative> child) override;
    std::unique_ptr<TppRelative> RemoveChild(TppRelative *child) override;
    void AdoptStreamChild(std::unique_ptr<plat::Component> child) override;

    int32_t GetAbsolutePageNo() const { return FAbsolutePageNo; }
    void SetAbsolutePageNo(int32_t value) { FAbsolutePageNo = value; }
    int32_t GetAbsolutePageCount() const { return FAbsolutePageCount; }
    void SetAbsolutePageCount(int32_t value) { FAbsolutePageCount = value; }
    bool GetCalculation() const { return FCalculation; }
    void SetCalculation(bool value) { FCalculation = value; }
    plat::Color GetColor() const { return FColor; }
    void SetColor(plat::Color value) { FColor = value; }
    int32_t GetControlGroupBreakNo() const { return FControlGroupBreakNo; }
    void SetControlGroupBreakNo(int32_t value) { FControlGroupBreakNo = value; }
    int32_t GetCopyNo() const { return FCopyNo; }
    void SetCopyNo(int32_t value) { FCopyNo = value; }
    const QString &GetDocumentName() const { return FDocumentName; }
    void SetDocumentName(const QString &value) { FDocumentName = value; }
    bool GetEmailFile() const { return FEmailFile; }
    void SetEmailFile(bool value) { FEmailFile = value; }
    const QString &GetFileSuffix() const { return FFileSuffix; }
    void SetFileSuffix(const QString &value) { FFileSuffix = value; }
    const QString &GetFirstFileSuffix() const { return FFirstFileSuffix; }
    void SetFirstFileSuffix(const QString &value) { FFirstFileSuffix = value; }
    bool GetFinal() const { return FFinal; }
    void SetFinal(bool value) { FFinal = value; }
    bool GetFirstPage() const { return FFirstPage; }
    void SetFirstPage(bool value) { FFirstPage = value; }
    int32_t GetLanguageIndex() const { return FLanguageIndex; }
    void SetLanguageIndex(int32_t value) { FLanguageIndex = value; }
    bool GetLastPage() const { return FLastPage; }
    void SetLastPage(bool value) { FLastPage = value; }
    bool GetNewJob() const { return FNewJob; }
    void SetNewJob(bool value) { FNewJob = value; }
    int32_t GetPageNo() const { return FPageNo; }
    void SetPageNo(int32_t value) { FPageNo = value; }
    int32_t GetPageCount() const { return FPageCount; }
    void SetPageCount(int32_t value) { FPageCount = value; }
    TppPassSettingType GetPassSetting() const { return FPassSetting; }
    void SetPassSetting(TppPassSettingType value) { FPassSetting = value; }
    double GetPrintDateTime() const { return FPrintDateTime; }
    void SetPrintDateTime(double value) { FPrintDateTime = value; }
    // The report that made the page (not owned, not stored).
    TppCommunicator *GetProducer() const { return FProducer; }
    void SetProducer(TppCommunicator *producer) { FProducer = producer; }

protected:
    void Destroying() override;

private:
    friend void ppRegisterDrawCommandClasses();
    void fileCommand(TppDrawCommand *command);
    void unfileCommand(TppDrawCommand *command);
    static void removeFrom(std::unique_ptr<std::vector<TppDrawCommand *>> &list, TppDrawCommand *command);

    int32_t FAbsolutePageNo = 0;
    int32_t FAbsolutePageCount = 0;
    bool FCalculation = false;
    std::unique_ptr<std::vector<TppDrawCommand *>> FClickables;
    plat::Color FColor = plat::clWhite;
    int32_t FControlGroupBreakNo = 0;
    int32_t FCopyNo = 0;
    QString FDocumentName;
    bool FEmailFile = false;
    TppEmailSettings FEmailSettings;
    QString FFileSuffix;
    QString FFirstFileSuffix;
    bool FFinal = false;
    bool FFirstPage = false;
    int32_t FLanguageIndex = 0;
    bool FLastPage = false;
    bool FNewJob = false;
    int32_t FPageNo = 0;
    int32_t FPageCount = 0;
    TppPassSettingType FPassSetting = psOnePass;
    double FPrintDateTime = 0;
    std::unique_ptr<TppPrinterSetup> FPrinterSetup;
    std::unique_ptr<std::vector<TppDrawCommand *>> FUpdateables;
    TppCommunicator *FProducer = nullptr;
    TppPageDef FStoredPageDef; // what the stored PageDef entry was written from or read into
};
