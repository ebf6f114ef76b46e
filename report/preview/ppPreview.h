// The preview window's controller. The form (ppPrvDlg) only hosts it: TppPreview builds the tool
// bar, the viewer and the status bar inside the form, turns buttons, edits and keys into preview
// actions, and keeps the controls in step with the viewer (page, zoom, busy, cancelled).
//
// States: preparing (BeforePreview), generating (the report's job or a background batch runs:
// Busy), idle, cancelled (after Cancel, until pages are asked for again). Pages made before a
// cancel stay reachable at once (the page a navigation waited for is given up, and nothing is
// generated again on its own); going past them asks for more and leaves the cancelled state.
// Before the first page no navigation button works; a run that failed before its first page
// leaves only Close.
//
// The one Cancel / Close button does what its caption read when it was pressed, and a press
// landing just after it turned to Close is ignored: the run may end under the mouse.
//
// Closing is asked for (RequestClose) and happens only once no generation is on the way: a
// background batch is stopped and waited for at once; a page being made on this thread (the
// single-page device) is cancelled and the close follows once its generation has unwound.
// OnClose fires then, and the form closes itself.
//
// Another controller class can be registered through TppPreviewPlugIn; the library's is TppPreview.
// It belongs to report/preview: it uses the layers below it only.
#pragma once

#include "report/devices/ppPageCacheThread.h"
#include "report/devices/ppPageGrid.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QActionGroup;
class QLabel;
class QLineEdit;
class QStatusBar;
class QTemporaryDir;
class QTimer;
class QToolBar;
class QWidget;
class TppPreviewFind;
class TppPreviewSave;
class TppThumbnailPanel;
struct TppSaveRequest;
class TppProducer;
class TppViewer;

// The actions of the window, numbered from 0 in this order; each tool bar action carries its number.
enum TppPreviewActionType : int32_t {
    paPrint = 0,
    paEmail,
    paAutoSearch,
    paTextSearch,
    paWholePage,
    paPageWidth,
    pa100Percent,
    paFirst,
    paPrior,
    paNext,
    paLast,
    paCancel,
    paClose,
    paGoToPage,
    paSingle,
    paTwoUp,
    paContinuous,
    paContinuousTwoUp,
    // Beyond the library's own actions: saving what is previewed, and the strip of small pages.
    paSaveAs,
    paThumbnails,
};
inline constexpr int32_t ppPreviewActionCount = paThumbnails + 1;

class TppCustomPreview {
public:
    using TNotifyEvent = std::function<void(TppCustomPreview *sender)>;

    // Builds nothing yet: the viewer is made here (its pages come through `runner`), the
    // controls in the derived controller. aParent is the form; the controls are its children.
    TppCustomPreview(QWidget *aParent, TppPageBatchRunner runner);
    virtual ~TppCustomPreview();
    TppCustomPreview(const TppCustomPreview &) = delete;
    TppCustomPreview &operator=(const TppCustomPreview &) = delete;

    QWidget *GetParent() const { return FParent; }
    TppViewer *GetViewer() const { return FViewer; }
    // The report while previewing, none before and after.
    TppProducer *GetReport() const { return FReport; }
    QStatusBar *GetStatusBar() const { return FStatusBar; }

    // Binds to the viewer's report, applies its settings and makes the controls ready.
    virtual void BeforePreview();
    // Lets go of the report.
    virtual void AfterPreview();
    virtual void PerformPreviewAction(TppPreviewActionType aAction);
    // The window's keys; answers whether the key was one of them.
    virtual bool KeyDown(int aKey, Qt::KeyboardModifiers aShift);
    virtual void Print();
    virtual void Cancel();
    virtual void Zoom(TppZoomSettingType aSetting);
    virtual void ZoomToPercentage(int32_t aPercentage);
    virtual void GotoPage(int32_t aPageNo);
    // Reloads every text of the window.
    virtual void LanguageChanged() = 0;

    // Generating: the report's job or a background batch is running.
    bool GetBusy() const;
    bool GetCancelled() const { return FCancelled; }
    // Nothing is generating: the form may close now.
    bool ReadyToClose() const;
    // Closes now when nothing is generating; otherwise stops generation and closes once it unwound.
    void RequestClose();

    TNotifyEvent OnClose, OnPageChange, BeforePrint, AfterPrint;

protected:
    // The viewer's events, and the print state (busy or idle) as it changes.
    virtual void PageChange();
    virtual void PrintStateChange();
    virtual void StatusChange();
    // The viewer's zoom or zoom setting changed (also by the wheel or a resize).
    virtual void ZoomChange();
    // Enters the cancelled state.
    virtual void ApplyCancelled();
    // The Print button's work: the report goes to the printer and back to the screen.
    void printFromViewer();
    // Whether the viewer shows the report's first or last page.
    bool onFirstPage() const;
    bool onLastPage() const;

    QWidget *FParent;
    TppViewer *FViewer;       // a child of FParent
    QStatusBar *FStatusBar = nullptr;
    TppProducer *FReport = nullptr;
    bool FCancelled = false;
    bool FBeforePreview = false;

private:
    void followBusy();
    void closeWhenIdle();
    void continueAfterCancel();

    QTimer *FBusyTimer;      // background batches have no event of their own: this follows them
    bool FLastBusy = false;
    bool FLastFailed = false; // the scrollable device's last run failed
    bool FCloseWhenIdle = false;
    bool FClosing = false;
};

class TppPreview : public TppCustomPreview {
public:
    TppPreview(QWidget *aParent, TppPageBatchRunner runner);
    ~TppPreview() override;

    void BeforePreview() override;
    void AfterPreview() override;
    void PerformPreviewAction(TppPreviewActionType aAction) override;
    bool KeyDown(int aKey, Qt::KeyboardModifiers aShift) override;
    void LanguageChanged() override;

    // The find bar and its search (none without the scrollable device or when the report offers
    // no text search).
    TppPreviewFind &Find() const { return *FFind; }
    // Save As: asks what and where through the Save As dialog, then saves. Save does the saving:
    // the outcome is shown (an error in an error box, a file written in the status bar) and told
    // to OnSaved. Only with the scrollable device, whose page cache holds the pages.
    // The strip of small pages on the left (hidden until the tool bar shows it).
    TppThumbnailPanel *Thumbnails() const { return FThumbnails; }
    void SaveAs();
    void Save(const TppSaveRequest &aRequest);
    bool Saving() const;
    std::function<void(const QString &aError)> OnSaved;
    // E-mail: the report as a PDF attachment of a new message of the desktop's mail program,
    // opened through the mail helper (xdg-email --attach); the PDF is made as Save As makes it,
    // into a temporary folder that goes when the window closes. Without a mail program the user
    // is told so.
    void Email();
    // The mail helper's command (xdg-email by default), found on the program path.
    void SetMailProgram(const QString &aProgram) { FMailProgram = aProgram; }

    // The tool bar's action for a preview action (the edits are not actions).
    QAction *Action(TppPreviewActionType aAction) const { return FActions[aAction]; }
    QToolBar *ToolBar() const { return FToolBar; }
    QLineEdit *PageEdit() const { return FPageEdit; }
    QLineEdit *ZoomEdit() const { return FZoomEdit; }
    // The window's keyboard actions (shortcuts), for the form to add to itself.
    const std::vector<QAction *> &KeyActions() const { return FKeyActions; }

    // The typed text of the page or zoom edit taken as if Enter was pressed.
    void PageEditAccept();
    void ZoomEditAccept();

protected:
    void PageChange() override;
    void PrintStateChange() override;
    void StatusChange() override;
    void ZoomChange() override;
    void ApplyCancelled() override;

private:
    void createToolBar();
    void createKeyActions();
    void createStatusBar();
    QAction *addButton(TppPreviewActionType aAction, const char *aName, const QString &aThemeIcon);
    void updateZoomButtons();
    // The zoom buttons pressed as the viewer's zoom setting says.
    void pressZoomButton();
    void updateDisplayButtons();
    void updateNavigation();
    // A run that failed before its first page leaves nothing to print, zoom or go to: only Close.
    void updateOffer();
    void showZoom();
    // The Cancel / Close button: pressed, and clicked. A click does what the caption read when it
    // was pressed; a press landing just after the caption turned to Close is not taken for either.
    void cancelPressed();
    void cancelClicked();
    void showCancelCaption(bool aBusy);
    void giveFocusToViewer();
    void setCaption(TppPreviewActionType aAction, const QString &aText);
    void save(const TppSaveRequest &aRequest, std::function<void()> aThen);
    void sendMail(const QString &aProgram, const QString &aFile);
    // The report's document name, "Report" when it has none.
    QString documentName() const;
    // The Find Text button: pressed while the find bar shows, its hint saying what a click does.
    void showFindButton();
    // The least size of the tool bar and the viewer, from the buttons shown and their texts.
    void keepToolBarWhole();

    QToolBar *FToolBar = nullptr;
    QAction *FActions[ppPreviewActionCount] = {};
    QAction *FZoomEditItem = nullptr;
    QAction *FPageEditItem = nullptr;
    QLineEdit *FPageEdit = nullptr;
    QLineEdit *FZoomEdit = nullptr;
    QActionGroup *FZoomGroup = nullptr;
    QActionGroup *FDisplayGroup = nullptr;
    QLabel *FStatusPanel = nullptr;
    QLabel *FSecondPanel = nullptr;
    std::vector<QAction *> FKeyActions;
    enum class TCancelPress { None, Cancel, Close, TooSoon };
    TCancelPress FCancelPress = TCancelPress::None;
    QElapsedTimer FCloseShown; // since the Cancel / Close button last turned to Close
    std::unique_ptr<TppPreviewFind> FFind;
    std::unique_ptr<TppPreviewSave> FSave;
    TppThumbnailPanel *FThumbnails = nullptr; // a child of the form
    QString FSaveMessage; // the last save's outcome, in the status bar's second panel
    QString FMailProgram = QStringLiteral("xdg-email");
    std::vector<std::unique_ptr<QTemporaryDir>> FMailFolders; // the attachments mailed from this window
};

// The controller class a preview form makes.
class TppPreviewPlugIn {
public:
    using TPreviewClass = std::function<std::unique_ptr<TppCustomPreview>(QWidget *aParent, TppPageBatchRunner runner)>;

    // Replaces the registered class; an empty one goes back to TppPreview.
    static void Register(TPreviewClass aPreviewClass);
    // An instance of the registered class (TppPreview when none is registered).
    static std::unique_ptr<TppCustomPreview> CreatePreviewPlugin(QWidget *aParent,
                                                                 TppPageBatchRunner runner = ppReportBatchRunner());
    static TPreviewClass GetPreviewClass();
};
