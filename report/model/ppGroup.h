// Groups: a group divides the records that drive a report into runs that share a break value (the
// text of a pipeline field, or of a text component) and frames each run with its group header and
// group footer band. The engine asks each group for breaks as it moves through the data; the group
// bands ask their group whether to generate, whether to break the page first and when a group is
// complete. A group can go back to a snapshot of the whole generation state to move itself to the
// next page (keep-together, orphan control), numbers pages per group, and stamps the first page of
// each group with a file suffix so file devices can start a new file.
//
// Ownership: a report holds its groups in its TppGroupList (outermost first); the report owns the
// group's header and footer bands as it owns all its bands, and the group owns them while it
// belongs to no report. Destroying a group destroys both bands.
#pragma once

#include "report/base/ppCache.h"
#include "report/model/ppBands.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TppComponent;
class TppCustomText;
class TppDataPipeline;
class TppEmailSettings;
class TppEngineHost;
class TppGroupSnapshot;
class TppPage;
class TppReportHost;

enum TppBreakType : int32_t { btDataField = 0, btCustomField = 1 };

// A new output file (and optionally an e-mail) per group.
struct TppGroupFileSettings {
    bool NewFile = false;
    bool EmailFile = false;
    QString EmailField; // alias of the report pipeline's field holding a recipient
};

class TppGroup : public TppCacheable {
public:
    using TNotifyEvent = std::function<void(TppGroup *sender)>;
    using TBreakValueEvent = std::function<void(TppGroup *sender, QString &value)>;
    using TFileSuffixEvent = std::function<void(TppGroupHeaderBand *sender, QString &suffix)>;
    using TEmailSettingsEvent = std::function<void(TppGroup *sender, TppEmailSettings &settings)>;

    // A new group comes with its header and footer band.
    explicit TppGroup(plat::Component *owner = nullptr);
    ~TppGroup() override;

    TppReportHost *GetReport() const { return FReport; }
    // Position in the report's group list (0 is the outermost), -1 without a report.
    int32_t GetGroupNo() const;
    int32_t GetIndex() const { return GetGroupNo(); }
    TppGroupHeaderBand *GetHeaderBand() const { return FHeaderBand; }
    TppGroupFooterBand *GetFooterBand() const { return FFooterBand; }
    // "<string 331> [n]: " and the break component's description or the break field's alias.
    QString GetDescription() const;
    // What names the break in the band captions: the field's alias, else the break name.
    QString GetBreakAlias() const;

    // Break settings. Changing BreakType is refused while the report prints.
    TppBreakType GetBreakType() const { return FBreakType; }
    void SetBreakType(TppBreakType value);
    const QString &GetBreakName() const { return FBreakName; }
    // For btCustomField the component of that platform name (first in band order, then object
    // order, letter case counting) becomes the break component; a name that names no text
    // component is cleared.
    void SetBreakName(const QString &name);
    TppComponent *GetBreakComponent() const { return FBreakComponent; }
    TppDataPipeline *GetDataPipeline() const { return FDataPipeline; }
    void SetDataPipeline(TppDataPipeline *pipeline);

    // Layout options. KeepTogether, NewPage/NewColumn and PreventOrphans exclude each other (the
    // one switched on wins); StartOnOddPage implies NewPage.
    bool GetKeepTogether() const { return FKeepTogether; }
    void SetKeepTogether(bool value);
    bool GetNewPage() const { return FNewPage; }
    void SetNewPage(bool value);
    bool GetNewColumn() const { return FNewColumn; }
    void SetNewColumn(bool value);
    bool GetPreventOrphans() const { return FPreventOrphans; }
    void SetPreventOrphans(bool value);
    bool GetStartOnOddPage() const { return FStartOnOddPage; }
    void SetStartOnOddPage(bool value);
    // Microns left below the header's start under which the group starts on the next page
    // (column).
    int32_t GetmmNewPageThreshold() const { return FNewPageThreshold; }
    void SetmmNewPageThreshold(int32_t value);
    int32_t GetmmNewColumnThreshold() const { return FNewColumnThreshold; }
    void SetmmNewColumnThreshold(int32_t value);
    bool GetReprintOnSubsequentPage() const { return FReprintOnSubsequentPage; }
    void SetReprintOnSubsequentPage(bool value);
    bool GetReprintOnSubsequentColumn() const { return FReprintOnSubsequentColumn; }
    void SetReprintOnSubsequentColumn(bool value);
    bool GetResetPageNo() const { return FResetPageNo; }
    void SetResetPageNo(bool value);
    bool GetHeaderForOrphanedFooter() const { return FHeaderForOrphanedFooter; }
    void SetHeaderForOrphanedFooter(bool value) { FHeaderForOrphanedFooter = value; }
    TppGroupFileSettings &GroupFileSettings() { return FGroupFileSettings; }
    int32_t GetTag() const { return FTag; }
    void SetTag(int32_t value) { FTag = value; }

    // Run state.
    const QString &GetBreakValue() const { return FBreakValue; }
    const QString &GetPriorValue() const { return FPriorValue; }
    bool GetBreaking() const { return FBreaking; }
    void SetBreaking(bool value) { FBreaking = value; }
    int32_t GetBreakNo() const { return FBreakNo; }
    int32_t GetDetailCount() const { return FDetailCount; }
    int32_t GetFirstPageNo() const { return FFirstPageNo; }
    void SetFirstPageNo(int32_t value) { FFirstPageNo = value; }
    int32_t GetLastPageNo() const { return FLastPageNo; }
    void SetLastPageNo(int32_t value) { FLastPageNo = value; }
    int32_t GetFirstColumn() const { return FFirstColumn; }
    void SetFirstColumn(int32_t value) { FFirstColumn = value; }
    bool GetKeptTogether() const { return FKeptTogether; }
    // The engine generating the report, while it runs.
    TppEngineHost *GetEngine() const { return FEngine; }

    // The value the records are compared by: the field's text or the component's text, then
    // OnGetBreakValue and event 31 may change it.
    QString GetCurrentValue();

    // Engine calls.
    void Init(TppEngineHost &engine);
    // After the engine moved to a record: true when the break value changed (or the pipeline has
    // no records) and a break was forced.
    bool CheckForBreak();
    void ForceBreak();
    void RefreshBreakValues();
    void Clear();
    // The first pass opened a new page of this group: the group's cached records of the pages
    // it covers learn the new last page.
    void UpdatePageCount(int32_t absolutePageNo);
    // A band ran out of space: keep-together and orphan control may go back to the snapshot.
    void DetailOutOfSpace(const TppBand *band);
    int32_t GetPageNo(int32_t absolutePageNo) const { return absolutePageNo - FFirstPageNo + 1; }
    int32_t GetPageCount() const { return FLastPageNo - FFirstPageNo + 1; }
    bool FirstPage(int32_t absolutePageNo) const { return absolutePageNo == FFirstPageNo; }

    // Group band hooks.
    void GroupHeaderBeforeGenerate();
    void DoBeforeGroupBreak();
    void DoAfterGroupBreak();
    void BeforeHeader();
    void BeforeFooter();
    void GroupFooterAfterPrint();
    // The header of a new group starts on a fresh page of a NewFile group: the page gets the
    // group's file suffix (and e-mail settings) and starts a new job.
    void ProcessNewFile();

    // Snapshots: the whole generation state and the working page, and going back to them.
    void SavePage();
    void RestorePage();

    void SaveToCache(int32_t aPageNo) override;
    void RestoreFromCache(int32_t aPageNo) override;
    void FreeCache(int32_t aPageNo) override;
    void EventNotify(TppCommunicator *sender, int eventID, TppParameterList *params) override;
    void Notify(TppCommunicator *sender, TppOperationType operation) override;

    TNotifyEvent AfterGroupBreak, BeforeGroupBreak;
    TBreakValueEvent OnGetBreakValue;
    TFileSuffixEvent OnGetFileSuffix;
    TEmailSettingsEvent OnGetEmailSettings;

protected:
    void Destroying() override;

private:
    friend class TppGroupList;
    // Called by the report's group list.
    void joinReport(TppReportHost *report);
    void leaveReport();
    void refreshBands();
    void resetReport();
    void lookupBreakComponent();
    bool isKeepTogetherControl() const;
    bool isOrphanControl() const;
    bool isOwnOrInnerBand(const TppBand *band) const;

    TppReportHost *FReport = nullptr;
    TppEngineHost *FEngine = nullptr;
    TppGroupHeaderBand *FHeaderBand = nullptr;
    TppGroupFooterBand *FFooterBand = nullptr;
    // The bands while the group belongs to no report.
    std::unique_ptr<TppRelative> FOwnedHeader;
    std::unique_ptr<TppRelative> FOwnedFooter;

    TppComponent *FBreakComponent = nullptr;
    TppBreakType FBreakType = btDataField;
    QString FBreakName;
    QString FBreakValue;
    QString FPriorValue;
    TppDataPipeline *FDataPipeline = nullptr;
    bool FBreaking = false;
    int32_t FBreakNo = 0;
    int32_t FDetailCount = 0;
    int32_t FFirstColumn = 0;
    int32_t FFirstPageNo = 0;
    int32_t FLastPageNo = 0;
    TppGroupFileSettings FGroupFileSettings;
    bool FHeaderForOrphanedFooter = true;
    bool FKeepTogether = false;
    bool FKeptTogether = false;
    bool FNewColumn = false;
    bool FNewPage = false;
    int32_t FNewColumnThreshold = 0;
    int32_t FNewPageThreshold = 0;
    bool FPreventOrphans = false;
    bool FReprintOnSubsequentColumn = true;
    bool FReprintOnSubsequentPage = true;
    bool FResetPageNo = false;
    bool FResettingCache = false;
    bool FStartOnOddPage = false;
    int32_t FTag = 0;
    std::unique_ptr<TppGroupSnapshot> FSnapshot;
    std::unique_ptr<TppPage> FPage; // the working page as it was at the snapshot
};

// A report's groups, outermost first; owns them. Adding or removing a group renumbers the groups
// and their bands (the bands' ranks follow).
class TppGroupList {
public:
    explicit TppGroupList(TppReportHost &report) : FReport(report) {}
    ~TppGroupList();
    TppGroupList(const TppGroupList &) = delete;
    TppGroupList &operator=(const TppGroupList &) = delete;

    int GetGroupCount() const { return static_cast<int>(FGroups.size()); }
    TppGroup *GetGroup(int index) const;
    int IndexOf(const TppGroup *group) const;
    // Appends the group (the innermost so far) and attaches its bands to the report.
    TppGroup *Add(std::unique_ptr<TppGroup> group);
    // Hands the group back with its bands detached from the report; none when not in the list.
    std::unique_ptr<TppGroup> Remove(TppGroup *group);
    // Destroys every group (and so their bands).
    void Clear();

private:
    void renumber();

    TppReportHost &FReport;
    std::vector<std::unique_ptr<TppGroup>> FGroups;
};
