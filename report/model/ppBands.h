// The bands of a report: horizontal strips that hold components and print at defined moments of
// generation (top of every page, once per record, bottom of every page ...). This unit gives
// every band class its properties and defaults, its print condition and print times, its height,
// width, offset and fixed-position rules, its background, the page-band rules that decide
// whether a header or footer prints on a page, and the list of draw commands it made on the
// current page. Placing bands on pages is the band engine's work; it reads what is here.
//
// A band is owned by its report (TppCustomReport::AddBand) and owns its components in drawing
// order (AddObject). It knows the report as TppReportHost. All lengths are microns.
#pragma once

#include "report/base/ppCache.h"
#include "report/model/ppBandsTypes.h"
#include "report/model/ppCtrls.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TppBandEngine;
class TppComponent;
class TppEngineHost;
class TppPage;
class TppReportHost;
class TppDataPipeline;
class TppGroup;

class TppCustomBand;

class TppBand : public TppCacheable {
public:
    using TNotifyEvent = std::function<void(TppBand *sender)>;

    explicit TppBand(plat::Component *owner = nullptr);
    ~TppBand() override;

    // The kind decided by the exact class (a class derived from a band class is btNotKnown).
    TppBandType GetBandType() const;
    // This band as a custom band (every band that generates), or none; a virtual call where
    // components ask it for every record.
    virtual TppCustomBand *AsCustomBand() { return nullptr; }
    virtual const TppCustomBand *AsCustomBand() const { return nullptr; }
    // The sort key of the band in its report: the kind's number right-aligned in 8 characters
    // (group bands append a second such field); compared as text, ordinally.
    virtual QString GetRank() const = 0;
    virtual TppPrintConditions GetPrintCondition() const = 0;
    virtual QString GetDescription() const = 0;
    virtual TppPrintTimesType GetDefaultPrintTimes() const { return ptOne; }
    virtual bool IsColumnar() const { return false; }
    // Whether the engine brings the pipeline to the current record before the band prints.
    virtual bool SynchronizesData() const { return false; }

    TppReportHost *GetReport() const { return FReport; }
    // The pipeline the band's data comes from: the report's (the detail band may have its own).
    virtual TppDataPipeline *GetADataPipeline() const;
    // Moves the band to another report (it must belong to one: a new band is handed to
    // TppCustomReport::AddBand).
    void SetReport(TppReportHost *report);

    // Components, in drawing order.
    int GetObjectCount() const { return GetChildCount(); }
    TppComponent *GetObject(int index) const;
    int FindObject(const TppComponent *component) const;
    void MoveObject(int fromIndex, int toIndex) { MoveChild(fromIndex, toIndex); }
    template <class T>
    T *AddObject(std::unique_ptr<T> component)
    {
        T *raw = component.get();
        AddChild(std::move(component));
        return raw;
    }
    std::unique_ptr<TppComponent> RemoveObject(TppComponent *component);

    // Height: outside loading a change is offered to the listeners first (event 119 with
    // "NewHeight" and "IsValid"; a listener may refuse or change it); the band is resized and the
    // report reset either way. While loading the value is stored as read.
    int32_t GetmmHeight() const { return FHeight; }
    void SetmmHeight(int32_t value);
    float GetHeight() const;
    void SetHeight(float value);
    int32_t GetmmBottomOffset() const { return FBottomOffset; }
    void SetmmBottomOffset(int32_t value);
    float GetBottomOffset() const;
    void SetBottomOffset(float value);
    int32_t GetmmPrintPosition() const { return FPrintPosition; }
    void SetmmPrintPosition(int32_t value);
    float GetPrintPosition() const;
    void SetPrintPosition(float value);
    // 0 without a report; the report's column width for a columnar band of a report with two or
    // more columns; else the printable width of the report's page.
    int32_t GetmmWidth() const;
    // The band's extent at its last resize, which anchored components move from.
    const TppSizeRect &GetPrevRect() const { return FPrevRect; }

    TppPrintHeightType GetPrintHeight() const { return FPrintHeight; }
    virtual void SetPrintHeight(TppPrintHeightType value);
    TppPrintTimesType GetPrintTimes() const { return FPrintTimes; }
    void SetPrintTimes(TppPrintTimesType value);
    // A count sets PrintTimes to ptCount; 0 gives back the class default.
    int32_t GetPrintCount() const { return FPrintCount; }
    void SetPrintCount(int32_t value);
    bool GetVisible() const { return FVisible; }
    void SetVisible(bool value);
    bool GetSave() const { return FSave; }
    void SetSave(bool value) { FSave = value; }
    TppUnitType GetUnits() const { return FUnits; }
    // Also given to every component.
    void SetUnits(TppUnitType units);
    const QString &GetCaption() const { return FCaption; }
    // Sends event 128.
    void SetCaption(const QString &caption);
    int32_t GetCaptionIndex() const { return FCaptionIndex; }
    bool GetDrawPage() const { return FDrawPage; }
    void SetDrawPage(bool value) { FDrawPage = value; }
    bool GetLastBand() const { return FLastBand; }
    void SetLastBand(bool value) { FLastBand = value; }

    // Fixed band names read as the word whatever was assigned; other bands accept any valid
    // identifier, even one in use.
    void SetUserName(const QString &name) override;
    bool IsValidUserName(const QString &name) override;
    QString GetUniqueUserName(TppCommunicator *component) override;

    // Resize: event 125, every component follows through its anchors, then the band's current
    // extent becomes the one components move from next time.
    virtual void Resize();
    // Per run: every component's Init.
    virtual void Init();
    // Per page: every component's PageStart work; the space used and the draw-command list are
    // emptied (the page that owned the listed commands is finished).
    virtual void PageStart();

    // The published handler, then the numbered event (24, 23, 26, 25).
    void DoBeforePrint();
    void DoAfterPrint();
    void DoBeforeGenerate();
    void DoAfterGenerate();
    TNotifyEvent BeforePrint, AfterPrint, BeforeGenerate, AfterGenerate;

    // Called by the report when the band joins it.
    virtual void ReportAttached(TppReportHost *report);

    void EventNotify(TppCommunicator *sender, int eventID, TppParameterList *params) override;
    TppRelative *InsertChild(int position, std::unique_ptr<TppRelative> child) override;
    std::unique_ptr<TppRelative> RemoveChild(TppRelative *child) override;

    // Each bound in the text form of the rank fields.
    static QString RankField(int64_t value);

protected:
    // The word every band of the class answers to as its user name; empty for group bands.
    virtual QString FixedUserName() const { return {}; }
    // The band's group number (-1 for bands that are not group bands).
    virtual int32_t BandGroupNo() const { return -1; }
    void SetCaptionIndex(int32_t index) { FCaptionIndex = index; }
    // Sets the band up as its class requires (called by each concrete constructor).
    void InitBand(int32_t captionIndex, int32_t height, TppPrintTimesType printTimes);
    void ResetReport();
    void Changed();
    void Destroying() override;
    // The draw commands this band made on the current page (references to page-owned commands).
    virtual void DrawCommandCreated(TppCommunicator *drawCommand) = 0;

private:
    friend class TppCustomReport;
    void applyHeight(int32_t value);

    int32_t FBottomOffset = 0;
    QString FCaption;
    int32_t FCaptionIndex = 0;
    bool FDrawPage = false;
    int32_t FHeight = 13229;
    bool FLastBand = false;
    TppSizeRect FPrevRect;
    int32_t FPrintCount = 0;
    TppPrintHeightType FPrintHeight = phStatic;
    int32_t FPrintPosition = 0;
    TppPrintTimesType FPrintTimes = ptOne;
    TppReportHost *FReport = nullptr;
    bool FSave = false;
    TppUnitType FUnits = utInches;
    bool FVisible = true;
};

// A band background: a brush (clear unless set) and a gradient.
class TppBandBackgroundSettings {
public:
    using TChangeEvent = std::function<void()>;
    TppBandBackgroundSettings();

    const plat::Brush &GetBrush() const { return FBrush; }
    void SetBrush(const plat::Brush &brush);
    TppGradient &Gradient() { return FGradient; }
    const TppGradient &Gradient() const { return FGradient; }
    void SetGradient(const TppGradient &gradient) { FGradient.Assign(gradient); }
    // Something to paint: a solid brush or a gradient.
    bool IsPainted() const { return FBrush.style == plat::Brush::bsSolid || FGradient.GetStyle() != gsNone; }
    void Assign(const TppBandBackgroundSettings &source);

    // For the stored form.
    TppBandBrush &StoredBrush() { return FBrush; }
    TChangeEvent OnChange;

private:
    TppBandBrush FBrush;
    TppGradient FGradient;
};

// What a band's background draw command is given: a rectangle filled with the brush and
// gradient, outline pen clear, drawn before any component.
struct TppBackgroundGeometry {
    TppRect Rect; // left, top, right, bottom in microns on the page
    plat::Brush Brush;
    TppGradient Gradient;
};

class TppCustomBand : public TppBand {
public:
    using TDrawCommandEvent = std::function<void(TppCustomBand *sender, TppCommunicator *page)>;

    explicit TppCustomBand(plat::Component *owner = nullptr);
    ~TppCustomBand() override;

    TppCustomBand *AsCustomBand() override { return this; }
    const TppCustomBand *AsCustomBand() const override { return this; }

    // Generation state of the band instance on the current page (the band engine fills it; the
    // detail band answers from its engine).
    virtual bool GetAllObjectsPrinted() const { return FAllObjectsPrinted; }
    virtual int32_t GetCount() const { return FCount; }
    virtual int32_t GetCurrentPosition() const { return FCurrentPosition; }
    virtual int32_t GetCumulativeCurrentPosition() const { return FCumulativeCurrentPosition; }
    virtual bool GetGenerating() const { return FGenerating; }
    virtual bool GetGenerationComplete() const { return FGenerationComplete; }
    virtual TppComponent *GetMaxStretchable() const { return FMaxStretchable; }
    virtual int32_t GetObjectListIndex() const { return FObjectListIndex; }
    virtual int32_t GetObjectIndex() const { return FObjectIndex; }
    virtual bool GetOutOfSpace() const { return FOutOfSpace; }
    virtual bool GetOverFlow() const { return FOverFlow; }
    virtual int32_t GetPageBottom() const { return FPageBottom; }
    virtual bool GetPartialGeneration() const { return FPartialGeneration; }
    virtual int32_t GetPartialAdjustment() const { return FPartialAdjustment; }
    virtual bool GetPrintingSection() const { return FPrintingSection; }
    virtual bool GetPrintPositionBreak() const { return FPrintPositionBreak; }
    virtual const TppRect &GetPrintPosRect() const { return FPrintPosRect; }
    virtual int32_t GetSpaceUsed() const { return FSpaceUsed; }
    virtual int32_t GetStartingPosition() const { return FStartingPosition; }
    virtual void SetAllObjectsPrinted(bool value) { FAllObjectsPrinted = value; }
    virtual void SetCount(int32_t value) { FCount = value; }
    virtual void SetCurrentPosition(int32_t value) { FCurrentPosition = value; }
    virtual void SetCumulativeCurrentPosition(int32_t value) { FCumulativeCurrentPosition = value; }
    virtual void SetGenerating(bool value) { FGenerating = value; }
    virtual void SetGenerationComplete(bool value) { FGenerationComplete = value; }
    virtual void SetMaxStretchable(TppComponent *value) { FMaxStretchable = value; }
    virtual void SetObjectListIndex(int32_t value) { FObjectListIndex = value; }
    virtual void SetObjectIndex(int32_t value) { FObjectIndex = value; }
    virtual void SetOutOfSpace(bool value) { FOutOfSpace = value; }
    virtual void SetOverFlow(bool value) { FOverFlow = value; }
    virtual void SetPageBottom(int32_t value) { FPageBottom = value; }
    virtual void SetPartialGeneration(bool value) { FPartialGeneration = value; }
    virtual void SetPartialAdjustment(int32_t value) { FPartialAdjustment = value; }
    virtual void SetPrintingSection(bool value) { FPrintingSection = value; }
    virtual void SetPrintPositionBreak(bool value) { FPrintPositionBreak = value; }
    virtual void SetPrintPosRect(const TppRect &value) { FPrintPosRect = value; }
    virtual void SetSpaceUsed(int32_t value) { FSpaceUsed = value; }
    virtual void SetStartingPosition(int32_t value) { FStartingPosition = value; }

    // The page bottom available to the band: the engine's page bottom minus BottomOffset (the
    // footer bands place themselves differently).
    virtual int32_t CalcPageBottom(int32_t enginePageBottom) const { return enginePageBottom - GetmmBottomOffset(); }
    // The fixed-position rule, applied when the band starts on a page with its StartingPosition
    // and PageBottom set: a position at or below the page bottom is a print error; a band that
    // fits (or is dynamic) starts at the position when it is at or below the starting position;
    // otherwise the band is out of space and starts normally on the next page. While nothing but
    // page-start bands has printed (pageStarted false) a position already passed cannot be
    // reached on any page, so the band starts where it is instead of leaving the page empty.
    virtual void AdjustStartingPosition(bool pageStarted = true);
    // Footers sit at the paper's printable bottom whatever the other bands used.
    virtual bool PlacedAtPageBottom() const { return false; }
    // Whether the band is left out of the page the engine is making (page bands' first and last
    // page rules).
    virtual bool SkipsPage(const TppEngineHost &engine) const
    {
        (void)engine;
        return false;
    }

    // Generation: the band engine that places the band (every band has one; the detail band's
    // comes from the engine that runs the report).
    TppBandEngine &BandEngine() const { return *FBandEngine; }
    void SetBandEngine(std::unique_ptr<TppBandEngine> engine);
    // Per run: the components' Init and the band engine's.
    void Init() override;
    // Places the band's instances on the engine's page.
    void Generate(TppEngineHost &engine);
    // The band is asked for its draw commands for an instance: the OnCreateDrawCommand handler
    // and event 201, then the background rectangle under the components when there is one.
    void PrintBackground(TppPage *page, int32_t instanceOnPage);

    // The resume state (where generation continues, overflow, partial generation and its
    // adjustment, the fixed-position break) is the band's record in the state cache, so a page
    // generated again continues exactly as the first time.
    void SaveToCache(int32_t aPageNo) override;
    void RestoreFromCache(int32_t aPageNo) override;

    // Draw commands made on the current page, in the order the components made them. They
    // belong to the page; the list only refers to them and is emptied when a page starts.
    const std::vector<TppCommunicator *> &GetDrawCommands() const { return FDrawCommands; }

    // Asked for its draw commands on a page: the OnCreateDrawCommand handler, then event 201.
    void DoCreateDrawCommand(TppCommunicator *page);
    // The background the band paints behind its components on this page, or none. The detail
    // band picks Background1 for odd instances on a page and Background2 for even ones.
    virtual std::optional<TppBackgroundGeometry> BackgroundGeometry(int32_t instanceOnPage) const;
    TDrawCommandEvent OnCreateDrawCommand;

    void PageStart() override;

protected:
    // The background setting for the instance (Background, or the detail band's alternation).
    virtual const TppBandBackgroundSettings *BackgroundFor(int32_t instanceOnPage) const;
    // The height a background covers: the space used for a dynamic band, else the height.
    virtual int32_t BackgroundHeight() const;
    void DrawCommandCreated(TppCommunicator *drawCommand) override { FDrawCommands.push_back(drawCommand); }
    // Backgrounds are owned by the classes that publish them and report here on change.
    void WatchBackground(TppBandBackgroundSettings &background);
    // Flags of a band kind kept with its resume state in the state cache.
    virtual uint8_t GetCacheFlags() const { return 0; }
    virtual void SetCacheFlags(uint8_t flags) { (void)flags; }

private:
    bool FAllObjectsPrinted = false;
    int32_t FCount = 0;
    int32_t FCurrentPosition = 0;
    int32_t FCumulativeCurrentPosition = 0;
    bool FGenerating = false;
    bool FGenerationComplete = false;
    TppComponent *FMaxStretchable = nullptr;
    int32_t FObjectListIndex = 0;
    int32_t FObjectIndex = 0;
    bool FOutOfSpace = false;
    bool FOverFlow = false;
    int32_t FPageBottom = 0;
    bool FPartialGeneration = false;
    int32_t FPartialAdjustment = 0;
    bool FPrintingSection = false;
    bool FPrintPositionBreak = false;
    TppRect FPrintPosRect;
    int32_t FSpaceUsed = 0;
    int32_t FStartingPosition = 0;
    std::vector<TppCommunicator *> FDrawCommands;
    std::unique_ptr<TppBandEngine> FBandEngine;
};

// Bands whose description is a library string, with one background.
class TppBasicBand : public TppCustomBand {
public:
    explicit TppBasicBand(plat::Component *owner = nullptr);
    QString GetDescription() const override;
    TppBandBackgroundSettings &Background() { return FBackground; }
    const TppBandBackgroundSettings &Background() const { return FBackground; }
    void SetBackground(const TppBandBackgroundSettings &background) { FBackground.Assign(background); }

protected:
    const TppBandBackgroundSettings *BackgroundFor(int32_t) const override { return &FBackground; }

private:
    TppBandBackgroundSettings FBackground;
};

// Header and footer: they may be left off the first or the last page.
class TppPageBand : public TppBasicBand {
public:
    explicit TppPageBand(plat::Component *owner = nullptr);
    bool GetPrintOnFirstPage() const { return FPrintOnFirstPage; }
    bool GetPrintOnLastPage() const { return FPrintOnLastPage; }
    // Stored whether or not the band belongs to a report yet; only a report is reset.
    void SetPrintOnFirstPage(bool value);
    void SetPrintOnLastPage(bool value);

    // Whether the band prints on the page the engine is starting, from the page number, whether
    // the page is known to be the last (second pass: page number equals page count), whether the
    // engine is in its second pass, whether the report's last band has been generated and
    // whether the summary band is printing. A band without report never prints.
    struct PageState {
        int32_t PageNo = 1;
        int32_t PageCount = 0;
        bool SecondPass = false;
        bool LastBandGenerated = false;
        bool SummaryPrinting = false;
    };
    bool PrintsOnPage(const PageState &state) const;
    bool SkipsPage(const TppEngineHost &engine) const override;

private:
    bool FPrintOnFirstPage = true;
    bool FPrintOnLastPage = true;
};

class TppHeaderBand : public TppPageBand {
public:
    explicit TppHeaderBand(plat::Component *owner = nullptr);
    QString GetRank() const override { return RankField(2); }
    TppPrintConditions GetPrintCondition() const override { return pppcStartOfPage; }
    bool SynchronizesData() const override { return true; }

protected:
    QString FixedUserName() const override { return QStringLiteral("Header"); }
};

class TppFooterBand : public TppPageBand {
public:
    explicit TppFooterBand(plat::Component *owner = nullptr);
    QString GetRank() const override { return RankField(8); }
    TppPrintConditions GetPrintCondition() const override { return pppcEndOfPage; }
    // Always static.
    void SetPrintHeight(TppPrintHeightType) override {}
    // The bottom of the paper's printable area, whatever the engine has used.
    int32_t CalcPageBottom(int32_t enginePageBottom) const override;
    bool PlacedAtPageBottom() const override { return true; }

protected:
    QString FixedUserName() const override { return QStringLiteral("Footer"); }
};

// Title and summary: printed once per report, optionally on a page of their own.
class TppReportBand : public TppBasicBand {
public:
    explicit TppReportBand(plat::Component *owner = nullptr) : TppBasicBand(owner) {}
    bool GetNewPage() const { return FNewPage; }
    void SetNewPage(bool value);

private:
    bool FNewPage = false;
};

class TppTitleBand : public TppReportBand {
public:
    explicit TppTitleBand(plat::Component *owner = nullptr);
    QString GetRank() const override { return RankField(1); }
    TppPrintConditions GetPrintCondition() const override { return pppcStartOfReport; }
    bool SynchronizesData() const override { return true; }

protected:
    QString FixedUserName() const override { return QStringLiteral("Title"); }
};

class TppSummaryBand : public TppReportBand {
public:
    explicit TppSummaryBand(plat::Component *owner = nullptr);
    QString GetRank() const override { return RankField(9); }
    TppPrintConditions GetPrintCondition() const override { return pppcEndOfReport; }
    bool GetAlignToBottom() const { return FAlignToBottom; }
    void SetAlignToBottom(bool value);

protected:
    QString FixedUserName() const override { return QStringLiteral("Summary"); }

private:
    bool FAlignToBottom = false;
};

class TppColumnHeaderBand : public TppBasicBand {
public:
    explicit TppColumnHeaderBand(plat::Component *owner = nullptr);
    QString GetRank() const override { return RankField(3); }
    TppPrintConditions GetPrintCondition() const override { return pppcStartOfColumn; }
    bool IsColumnar() const override { return true; }
    bool SynchronizesData() const override { return true; }

protected:
    QString FixedUserName() const override { return QStringLiteral("ColumnHeader"); }
};

class TppColumnFooterBand : public TppBasicBand {
public:
    explicit TppColumnFooterBand(plat::Component *owner = nullptr);
    QString GetRank() const override { return RankField(7); }
    TppPrintConditions GetPrintCondition() const override { return pppcEndOfColumn; }
    bool IsColumnar() const override { return true; }
    // Always static.
    void SetPrintHeight(TppPrintHeightType) override {}
    bool GetAlignToBottom() const { return FAlignToBottom; }
    void SetAlignToBottom(bool value);
    // Where the band starts: the engine's page bottom when aligned to the bottom, else the
    // engine's current print position.
    int32_t StartingPositionFor(int32_t enginePageBottom, int32_t enginePrintPosition) const
    {
        return FAlignToBottom ? enginePageBottom : enginePrintPosition;
    }

protected:
    QString FixedUserName() const override { return QStringLiteral("ColumnFooter"); }

private:
    bool FAlignToBottom = false;
};

class TppDetailBand : public TppBasicBand {
public:
    explicit TppDetailBand(plat::Component *owner = nullptr);
    ~TppDetailBand() override;
    QString GetRank() const override { return RankField(5); }
    TppPrintConditions GetPrintCondition() const override { return pppcOnTraversal; }
    TppPrintTimesType GetDefaultPrintTimes() const override { return ptRepeat; }
    bool IsColumnar() const override { return true; }

    // Refuses phDynamic while the columns are filled left to right.
    void SetPrintHeight(TppPrintHeightType value) override;
    int32_t GetBandsPerRecord() const { return FBandsPerRecord; }
    // Values below 1 become 1.
    void SetBandsPerRecord(int32_t value);
    bool GetColumnBalancing() const { return FColumnBalancing; }
    void SetColumnBalancing(bool value);
    TppColumnTraversalType GetColumnTraversal() const { return FColumnTraversal; }
    void SetColumnTraversal(TppColumnTraversalType value);

    // The band's own pipeline, none when it uses the report's. Setting the report's pipeline
    // has no effect; a data change of its own pipeline resets the report.
    TppDataPipeline *GetDataPipeline() const { return FDataPipeline; }
    void SetDataPipeline(TppDataPipeline *pipeline);
    const QString &GetDataPipelineName() const { return FDataPipelineName; }
    void SetDataPipelineName(const QString &name) { FDataPipelineName = name; }
    TppDataPipeline *GetADataPipeline() const override;
    void Notify(TppCommunicator *sender, TppOperationType operation) override;

    TppBandBackgroundSettings &Background1() { return FBackground1; }
    TppBandBackgroundSettings &Background2() { return FBackground2; }
    void SetBackground1(const TppBandBackgroundSettings &background) { FBackground1.Assign(background); }
    void SetBackground2(const TppBandBackgroundSettings &background) { FBackground2.Assign(background); }

protected:
    QString FixedUserName() const override { return QStringLiteral("Detail"); }
    const TppBandBackgroundSettings *BackgroundFor(int32_t instanceOnPage) const override;

private:
    int32_t FBandsPerRecord = 1;
    bool FColumnBalancing = false;
    TppColumnTraversalType FColumnTraversal = ctTopToBottom;
    TppBandBackgroundSettings FBackground1;
    TppBandBackgroundSettings FBackground2;
    TppDataPipeline *FDataPipeline = nullptr;
    QString FDataPipelineName;
};

// Prints behind the other bands at the start of the pages its selection covers.
class TppPageStyle : public TppBasicBand {
public:
    explicit TppPageStyle(plat::Component *owner = nullptr);
    // Sorts first while the report prints, so it is generated before the other bands.
    QString GetRank() const override;
    TppPrintConditions GetPrintCondition() const override { return pppcStartOfPage; }
    bool SynchronizesData() const override { return true; }

    // The selection cannot change while the report prints; a change resets the report.
    TppPageSettingType GetPageSetting() const { return FPageSetting; }
    void SetPageSetting(TppPageSettingType value);
    const QStringList &GetPageList() const { return FPageList; }
    void SetPageList(const QStringList &value);
    int32_t GetSinglePage() const { return FSinglePage; }
    void SetSinglePage(int32_t value);
    int32_t GetStartPage() const { return FStartPage; }
    void SetStartPage(int32_t value);
    int32_t GetEndPage() const { return FEndPage; }
    void SetEndPage(int32_t value);
    const QString &GetValidPages() const { return FValidPages; }
    // Fills PageList from a text like "1, 3-5" (ascending, each page once) and selects psPageList.
    // EFolvaneError, with nothing changed, when the text names more than kMaxValidPages pages.
    void SetValidPages(const QString &value);
    static constexpr int64_t kMaxValidPages = 100000;

    // Whether the band prints on absolute page p of the main report.
    bool PrintsOnPage(int32_t pageNo, bool firstPassComplete, int32_t pageCount) const;

protected:
    QString FixedUserName() const override { return QStringLiteral("PageStyle"); }

private:
    bool changeAllowed() const;

    TppPageSettingType FPageSetting = psAll;
    QStringList FPageList;
    int32_t FSinglePage = 0;
    int32_t FStartPage = 0;
    int32_t FEndPage = 0;
    QString FValidPages;
};

// Group header and footer bands, linked to a group of the report.
class TppGroupBand : public TppCustomBand {
public:
    explicit TppGroupBand(plat::Component *owner = nullptr);
    // The group the band belongs to and its number among the report's groups (the group sets
    // both); -1 without group.
    TppGroup *GetGroup() const { return FGroup; }
    void SetGroup(TppGroup *group, int32_t groupNo);
    int32_t GetGroupNo() const { return FGroupNo; }
    bool IsColumnar() const override { return true; }
    TppBandBackgroundSettings &Background() { return FBackground; }

    // The band has a group occurrence to print (a break was forced, or the run started).
    bool GetGeneration() const { return FGeneration; }
    void SetGeneration(bool value) { FGeneration = value; }
    // Scratch for the engine while it reprints headers over an orphaned footer.
    bool GetSaveGeneration() const { return FSaveGeneration; }
    void SetSaveGeneration(bool value) { FSaveGeneration = value; }

protected:
    // The description string, "[", the group number, "]: " and what names the group's break.
    QString GroupDescription() const;
    int32_t BandGroupNo() const override { return GetGroupNo(); }
    const TppBandBackgroundSettings *BackgroundFor(int32_t) const override { return &FBackground; }
    uint8_t GetCacheFlags() const override { return FGeneration ? 1 : 0; }
    void SetCacheFlags(uint8_t flags) override { FGeneration = flags & 1; }

private:
    TppGroup *FGroup = nullptr;
    int32_t FGroupNo = -1;
    TppBandBackgroundSettings FBackground;
    bool FGeneration = false;
    bool FSaveGeneration = false;
};

class TppGroupHeaderBand : public TppGroupBand {
public:
    explicit TppGroupHeaderBand(plat::Component *owner = nullptr);
    QString GetRank() const override { return RankField(4) + RankField(GetGroupNo()); }
    // The start of its group, and the start of a page (column) when the group reprints its
    // header there.
    TppPrintConditions GetPrintCondition() const override;
    QString GetDescription() const override;

    // Per run: the first group prints without a break of its own; the page bands' visibility is
    // remembered for the filler pages of StartOnOddPage.
    void Init() override;
    // Clears the page's new-job mark; a group due on an even page makes that page a filler page
    // without page header, footer and page style.
    void PageStart() override;

    // The page (column) break the header asked for has happened.
    bool GetAlreadyPageBreak() const { return FAlreadyPageBreak; }
    void SetAlreadyPageBreak(bool value) { FAlreadyPageBreak = value; }
    bool GetAlreadyColumnBreak() const { return FAlreadyColumnBreak; }
    void SetAlreadyColumnBreak(bool value) { FAlreadyColumnBreak = value; }

protected:
    uint8_t GetCacheFlags() const override;
    void SetCacheFlags(uint8_t flags) override;

private:
    TppBand *pageBand(TppBandType type) const;

    bool FAlreadyColumnBreak = false;
    bool FAlreadyPageBreak = false;
    bool FPageFooterVisible = true;
    bool FPageHeaderVisible = true;
    bool FPageStyleVisible = true;
};

class TppGroupFooterBand : public TppGroupBand {
public:
    explicit TppGroupFooterBand(plat::Component *owner = nullptr);
    QString GetRank() const override { return RankField(6) + RankField(99999998 - int64_t(GetGroupNo())); }
    TppPrintConditions GetPrintCondition() const override { return pppcEndOfGroup; }
    QString GetDescription() const override;
    // The footer of a group with a single detail is left out.
    bool GetHideWhenOneDetail() const { return FHideWhenOneDetail; }
    void SetHideWhenOneDetail(bool value);

private:
    bool FHideWhenOneDetail = false;
};

// A new band of the kind (owned by the caller), or none for btNotKnown.
std::unique_ptr<TppBand> ppCreateBand(TppBandType type, plat::Component *owner);

// Registers every band class, once.
void ppRegisterBandClasses();
