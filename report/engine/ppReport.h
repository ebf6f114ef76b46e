// The report as container of a report definition: it owns its bands and keeps them in rank order,
// creates the default bands, finds bands by kind, carries the report-level settings the engine
// reads (passes, columns, page limit, no-data behaviour, units, the page) and is bound to the
// data pipeline that drives it.
//
// Building one in code: create the report, add bands (AddBand), add components to the bands
// (TppBand::AddObject). A stored definition is read with the streaming system: the report's
// children are its bands in band order, a band's children its components.
#pragma once

#include "report/engine/ppEngine.h"
#include "report/engine/ppProd.h"
#include "report/engine/ppReportPreviewSettings.h"
#include "report/model/ppBandsTypes.h"
#include "report/model/ppGroup.h"
#include "report/model/ppReportHost.h"
#include "report/publish/ppDevice.h"
#include "report/base/ppLanguageTypes.h"
#include "report/base/ppPrintrSetup.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TppBand;
class TppComponent;
class TppCustomNoDataDialog;
class TppDataPipeline;
class TppDrawText;
class TppPrinterMetrics;

enum TppNoDataBehaviorType : int32_t { ndMessageDialog = 0, ndMessageOnPage = 1, ndBlankPage = 2, ndBlankReport = 3 };
// A set of TppNoDataBehaviorType, bit n for value n.
using TppNoDataBehaviors = uint32_t;
inline constexpr TppNoDataBehaviors ppNoData(TppNoDataBehaviorType b) { return TppNoDataBehaviors(1) << b; }

// The outline the preview shows beside the pages.
class TppOutlineSettings {
public:
    bool CreateNode = true;
    bool CreatePageNodes = true;
    bool Enabled = true;
    bool Visible = true;
};

// Searching the text of previewed pages.
class TppTextSearchSettings {
public:
    QString DefaultString = QStringLiteral("<SearchText>");
    bool Enabled = true;
};

// Bands and components reach it through TppReportHost.
class TppCustomReport : public TppProducer, public TppReportHost {
public:
    using TNotifyEvent = std::function<void(TppCustomReport *sender)>;

    explicit TppCustomReport(plat::Component *owner = nullptr);
    ~TppCustomReport() override;

    // Bands, sorted by rank after every addition and removal.
    template <class T>
    T *AddBand(std::unique_ptr<T> band)
    {
        T *raw = band.get();
        AddChild(std::move(band));
        return raw;
    }
    std::unique_ptr<TppBand> RemoveBand(TppBand *band);
    int GetBandCount() const { return static_cast<int>(FBands.size()); }
    TppBand *GetBands(int index) const { return FBands.at(static_cast<size_t>(index)); }
    // Index in band order, -1 when the band is not the report's.
    int FindBand(const TppBand *band) const;
    // For group kinds the header or footer band of the group at that index (none when out of
    // range); otherwise the first band in band order of the kind's class or a class derived from it.
    TppBand *GetBand(TppBandType type, int groupIndex = 0) const;
    // For a report without bands: the default set (header, detail, footer, and the column bands
    // when there are two or more columns), each kind the report does not have yet.
    void CreateDefaultBands();

    // The pipeline whose records drive the detail band. Outside loading, setting one clears
    // AutoStop and clearing it sets AutoStop; components that inherit the pipeline follow.
    TppDataPipeline *GetDataPipeline() const override { return FDataPipeline; }
    void SetDataPipeline(TppDataPipeline *pipeline);
    const QString &GetDataPipelineName() const { return FDataPipelineName; }
    void SetDataPipelineName(const QString &name) { FDataPipelineName = name; }
    // A data change of the pipeline resets the report; its destruction clears the pipeline.
    void Notify(TppCommunicator *sender, TppOperationType operation) override;
    // The stored pipeline names (the report's and the components') become pipelines.
    void Loaded() override;

    // Settings the engine reads.
    bool GetAutoStop() const override { return FAutoStop; }
    void SetAutoStop(bool value);
    TppPassSettingType GetPassSetting() const { return FPassSetting; }
    void SetPassSetting(TppPassSettingType value) override;
    int32_t GetPageLimit() const { return FPageLimit; }
    void SetPageLimit(int32_t value);
    int32_t GetColumns() const override { return FColumns; }
    // Values of 0 or less become 1.
    void SetColumns(int32_t value);
    // At most the printable width.
    int32_t GetmmColumnWidth() const override;
    void SetmmColumnWidth(int32_t value);
    float GetColumnWidth() const;
    void SetColumnWidth(float value);
    // Column positions in Units (kept in microns).
    QStringList GetColumnPositions() const;
    void SetColumnPositions(const QStringList &positions);
    const QStringList &GetmmColumnPositions() const { return FColumnPositions; }
    void SetmmColumnPositions(const QStringList &positions);
    TppNoDataBehaviors GetNoDataBehaviors() const { return FNoDataBehaviors; }
    // ndBlankPage and ndBlankReport exclude each other (the newly added one wins); neither gives
    // ndBlankPage; ndBlankPage drops ndMessageOnPage.
    void SetNoDataBehaviors(TppNoDataBehaviors value);
    // The field format of the report's text exports.
    TppFileType GetTextFileType() const { return FTextFileType; }
    void SetTextFileType(TppFileType value) { FTextFileType = value; }
    TppUnitType GetUnits() const override { return FUnits; }
    // Also given to every band and component.
    void SetUnits(TppUnitType units);
    // The library language of the report's texts and windows. Setting Language is ignored while
    // printing; otherwise it sets LanguageID to the language name of the value.
    TppLanguageType GetLanguage() const { return FLanguage; }
    void SetLanguage(TppLanguageType language);
    // Setting LanguageID switches the library's strings to that language. A language the library
    // cannot load is refused (both properties keep their values), except while a stored definition
    // is read: then English texts are shown and the stored name is kept.
    const QString &GetLanguageID() const { return FLanguageID; }
    void SetLanguageID(const QString &languageName);
    const QString &GetVersion() const { return FVersion; }
    void SetVersion(const QString &version) { FVersion = version; }
    TppOutlineSettings &OutlineSettings() { return FOutlineSettings; }
    TppTextSearchSettings &TextSearchSettings() { return FTextSearchSettings; }
    // What the preview window starts with each time it opens.
    TppPreviewFormSettings &PreviewFormSettings() { return FPreviewFormSettings; }
    const TppPreviewFormSettings &PreviewFormSettings() const { return FPreviewFormSettings; }
    // The bands to create for a report that has none.
    const std::vector<TppBandType> &GetDefaultBands() const { return FDefaultBands; }

    // Paper, margins and printer. A change of the page definition resizes every band, so
    // anchored components follow, and resets the report.
    TppPrinterSetup &PrinterSetup() { return FPrinterSetup; }
    const TppPrinterSetup &PrinterSetup() const override { return FPrinterSetup; }
    void SetPrinterSetup(const TppPrinterSetup &setup);
    int32_t GetmmPrintableWidth() const override { return FPrinterSetup.GetPageDef().mmPrintableWidth(); }
    int32_t GetmmPaperHeight() const override { return FPrinterSetup.GetmmPaperHeight(); }
    int32_t GetmmMarginBottom() const override { return FPrinterSetup.GetmmMarginBottom(); }
    // The printer whose resolution converts printer-pixel units.
    const TppPrinterMetrics *GetPrinter() const override;
    // The printer for a conversion in the units: only printer pixels need one, so the others
    // never look a printer up.
    const TppPrinterMetrics *printerFor(TppUnitType units) const override;

    TppRelative *AsRelative() override { return this; }
    // Groups, outermost first (AddGroup appends the innermost).
    TppGroupList *Groups() override { return &FGroups; }
    const TppGroupList *Groups() const override { return &FGroups; }
    TppGroup *AddGroup(std::unique_ptr<TppGroup> group) { return FGroups.Add(std::move(group)); }
    int GetGroupCount() const { return FGroups.GetGroupCount(); }
    TppGroup *GetGroup(int index) const { return FGroups.GetGroup(index); }
    bool GetPrinting() const override { return TppProducer::GetPrinting(); }
    // Outside generation; the engine restarts too unless a definition is read or a run is in
    // progress.
    void Reset() override;

    // The engine that generates the pages, owned by the report; taking one wires its page events
    // to PageSent and PageEnded. None until one is given.
    TppCustomEngine *GetEngine() const { return FEngine.get(); }
    void SetEngine(std::unique_ptr<TppCustomEngine> engine);
    // The engine's page events: the finished working page goes to the publisher; after each page
    // OnEndPage fires and a reached PageLimit makes the page the last one.
    void PageSent();
    void PageEnded();
    // Takes the report's CachePages to the publisher at the start of a run, then generates.
    void PrintToDevices() override;

    // Events raised by the engine.
    TNotifyEvent OnStartPage, OnEndPage, OnStartColumn, OnEndColumn, OnStartFirstPass, OnEndFirstPass, OnStartSecondPass,
        OnEndSecondPass, OnPrintingComplete;
    // The report found no data. aDialog is the no-data dialog (none without ndMessageDialog or when
    // no dialog is registered) and aShowDialog whether it will show; aDrawCommand the message for
    // the page (none without ndMessageOnPage or when no page carries it) and aAddDrawCommand whether
    // it is added. The handler may change the dialog's Message or the command's text, or clear
    // either flag to suppress it.
    std::function<void(TppCustomReport *sender, TppCustomNoDataDialog *aDialog, bool &aShowDialog,
                       TppDrawText *aDrawCommand, bool &aAddDrawCommand)>
        OnNoData;
    // Each field of a text export of the report, which the handler may change.
    TppSaveTextEvent OnSaveText;

    // Names: itself, then each band and its components in band order.
    TppCommunicator *FindUserObject(const QString &name) override;
    bool IsUserNameFreeFor(TppCommunicator *asker, const QString &name) override;
    int64_t FirstNumberToTry(const QString &base) override;
    QString GetUniqueUserName(TppCommunicator *component) override;

    TppRelative *InsertChild(int position, std::unique_ptr<TppRelative> child) override;
    std::unique_ptr<TppRelative> RemoveChild(TppRelative *child) override;
    // Stored children: the bands that belong to no group, then the groups with their bands.
    int StreamChildCount() const override;
    plat::Component *StreamChild(int index) const override;
    void AdoptStreamChild(std::unique_ptr<plat::Component> child) override;

protected:
    // The engine marks the run while it serves a request.
    friend class TppEngine;
    void SetPrinting(bool printing) override;
    void Destroying() override;
    // Generates the merged request with the engine.
    void RequestPage(TppPublisher *aSender, TppPageRequest &aPageRequest) override;
    void StopGenerating() override;
    bool GetSilentExceptions() const override { return FEngine && FEngine->GetSilentExceptions(); }
    const TppPrinterSetup *GetReportPrinterSetup() const override { return &FPrinterSetup; }
    void RestorePrinterSetup(const TppPrinterSetup &aPrinterSetup) override { SetPrinterSetup(aPrinterSetup); }
    int32_t GetLanguageIndex() const override { return static_cast<int32_t>(FLanguage); }
    int32_t GetKnownPageCount() const override;
    // A text export gets the report's field format and save handler.
    void DeviceCreated(TppDevice &aDevice) override;

private:
    void sortBands();
    void resizeBands();

    std::vector<TppBand *> FBands; // owned as children
    TppDataPipeline *FDataPipeline = nullptr;
    QString FDataPipelineName;
    bool FAutoStop = true;
    TppPassSettingType FPassSetting = psOnePass;
    int32_t FPageLimit = 0;
    int32_t FColumns = 1;
    int32_t FColumnWidth = 0;
    QStringList FColumnPositions;
    TppNoDataBehaviors FNoDataBehaviors = ppNoData(ndBlankPage);
    TppUnitType FUnits = utInches;
    TppFileType FTextFileType = ftComma;
    TppLanguageType FLanguage = lgDefault;
    QString FLanguageID = QStringLiteral("Default");
    QString FVersion = QStringLiteral("7.01");
    TppOutlineSettings FOutlineSettings;
    TppTextSearchSettings FTextSearchSettings;
    TppPreviewFormSettings FPreviewFormSettings;
    std::vector<TppBandType> FDefaultBands{btHeader, btDetail, btFooter};
    TppPrinterSetup FPrinterSetup{this};
    std::unique_ptr<TppCustomEngine> FEngine;
    TppGroupList FGroups{*this};
};

// Checks that bands exist before generation.
class TppBandedReport : public TppCustomReport {
public:
    explicit TppBandedReport(plat::Component *owner = nullptr) : TppCustomReport(owner) {}
    // The default bands when there are none, then a detail band when there is none.
    void ValidateBands();

protected:
    void ValidateReport() override { ValidateBands(); }
};

// The report a program places on its forms.
class TppReport : public TppBandedReport {
public:
    explicit TppReport(plat::Component *owner = nullptr) : TppBandedReport(owner) {}
};

// Registers every class of a report definition (report, bands, components), once.
void ppRegisterReportClasses();
