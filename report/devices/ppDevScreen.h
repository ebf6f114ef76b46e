// The screen devices behind the preview's viewer, without any widget: they receive pages, work
// out the zoom and what is visible, and paint the viewer's image, which the viewer only copies
// to the screen.
//
// TppScrollableScreenDevice lays the pages out on an endless sheet (TppPageGrid) and has the
// report generate them in batches on a worker thread into a disk page cache
// (TppThreadedPageCache); it asks for the next batch when the screen nears the end of what is
// there. TppScreenDevice shows one page at a time and has the report make each page as it is
// asked for, on the user-interface thread.
// It belongs to report/devices: it uses the layers below it only.
#pragma once

#include "report/devices/ppGraphicsDevice.h"
#include "report/devices/ppPageCacheThread.h"
#include "report/devices/ppPageGrid.h"
#include "report/devices/ppPageRenderer.h"

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QSize>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class TppDrawCommand;
class TppPage;
class QPainter;
class QThread;
class TppProducer;

class TppCustomScreenDevice : public TppGraphicsDevice {
public:
    using TNotifyEvent = std::function<void(TppCustomScreenDevice *sender)>;

    explicit TppCustomScreenDevice(plat::Component *owner = nullptr);
    ~TppCustomScreenDevice() override;

    QString DeviceName() const override { return QStringLiteral("Screen"); }

    // The report whose pages are shown (not owned); the device attaches to its publisher.
    TppProducer *GetReport() const { return FReport; }
    virtual void SetReport(TppProducer *aReport);

    // The viewer's client size in logical pixels and its device pixel ratio.
    QSize GetViewerSize() const { return FViewerSize; }
    void SetViewerSize(QSize aSize);
    double GetDevicePixelRatio() const { return FPixelRatio; }
    void SetDevicePixelRatio(double ratio);

    TppZoomSettingType GetZoomSetting() const { return FZoomSetting; }
    void SetZoomSetting(TppZoomSettingType setting);
    int32_t GetZoomPercentage() const { return FZoomPercentage; }
    void SetZoomPercentage(int32_t percentage);
    // The zoom in whole percent, -1 until computed.
    int32_t GetCalculatedZoom() const { return FCalculatedZoom; }
    virtual void CalculateZoom() = 0;

    // Navigation; GotoPage takes an absolute page number, clamped to the report.
    virtual void FirstPage() = 0;
    virtual void PriorPage() = 0;
    virtual void NextPage() = 0;
    virtual void LastPage() = 0;
    virtual void GotoPage(int32_t aPageNo) = 0;
    virtual int32_t AbsolutePageNo() const = 0;

    // The whole scrollable extent and the scroll position (kept within it), logical pixels.
    virtual QSize ContentSize() const = 0;
    QPoint GetScrollPos() const { return FScrollPos; }
    void SetScrollPos(QPoint aPos);
    // The viewer's image at the scroll position, at the device pixel ratio.
    virtual QImage PageImage() = 0;
    // The same painted onto a painter of the viewer (the viewer's paint).
    virtual void Paint(QPainter &aPainter) = 0;
    // The clickable command under a point of the viewer, or none; aPage tells whose it is.
    virtual TppDrawCommand *FindClickableDrawCommand(QPoint aViewerPos) = 0;
    // A clicked command marked for expansion (ppMarkedForExpansion), on a page shown: that page is
    // made again so the report can open or close the section behind it. The command, and the
    // page it is on, are gone afterwards.
    virtual void Expand(TppDrawCommand &aCommand) = 0;

    bool GetShowStatus() const { return FShowStatus; }
    void SetShowStatus(bool value) { FShowStatus = value; }
    void SetStatus(const QString &value) override;
    // Pages of a batch or of the report are being made.
    virtual bool GetGenerating() const { return GetBusy(); }

    plat::Color GetBackground() const { return FBackground; }
    void SetBackground(plat::Color color) { FBackground = color; }

    // The shown page changed; the status text changed; the image or the extent changed.
    TNotifyEvent OnPageChange, OnStatusChange, OnUpdate;
    // Marks drawn over a page, such as the texts a search found: boxes in microns from the paper's
    // corner; the current one is drawn stronger. Asked for each page painted.
    struct TMark {
        QRect Box;
        bool Current = false;
    };
    std::function<std::vector<TMark>(int32_t aPageNo)> OnMarks;
    // Generation failed: the error, once, on the user-interface thread.
    std::function<void(TppCustomScreenDevice *sender, std::exception_ptr aError)> OnError;

protected:
    void changed();
    virtual void pageChanged();
    // Keeps the scroll position inside the extent.
    void clampScrollPos();
    // Draws the marks of the pages painted at the zoom's scale (1.0 is 100 %).
    void paintMarks(QPainter &aPainter, const std::vector<TppVisiblePage> &aPages, double aScale) const;

    TppProducer *FReport = nullptr;
    QSize FViewerSize{320, 120};
    double FPixelRatio = 1.0;
    TppZoomSettingType FZoomSetting = zsWholePage;
    int32_t FZoomPercentage = 100;
    int32_t FCalculatedZoom = -1;
    QPoint FScrollPos;
    bool FShowStatus = true;
    plat::Color FBackground = 0x808080;
};

class TppScrollableScreenDevice : public TppCustomScreenDevice {
public:
    explicit TppScrollableScreenDevice(plat::Component *owner = nullptr,
                                       TppPageBatchRunner runner = ppReportBatchRunner());
    ~TppScrollableScreenDevice() override;

    // The report's own job only frames the run: the pages come through the threaded cache. The
    // device stays on the report's publisher while batches run there on the worker, so the
    // publisher's calls from the worker's thread are not for it and are ignored.
    void StartJob() override;
    void EndJob() override;
    void CancelJob() override;
    void Reset() override;
    void ReceivePage(TppPage &aPage) override;
    void SetReport(TppProducer *aReport) override;

    TppPageDisplayType GetPageDisplay() const { return FGrid.GetPageDisplay(); }
    void SetPageDisplay(TppPageDisplayType display);
    // Pages per batch, 1..10,000.
    int32_t GetPageIncrement() const { return FPageIncrement; }
    void SetPageIncrement(int32_t increment);
    int32_t GetDeadSpace() const { return FDeadSpace; }
    void SetDeadSpace(int32_t deadSpace);

    // Asks for the next batch (once the report's job has ended, or the user regenerating after an
    // error).
    void RequestPages();
    // Has the pages from aPageNo on made in the background, for a reader that goes through the
    // report page by page (a search): every remaining page once the report has counted its pages,
    // else the next batch. Nothing while a batch runs, after a failure, or once every page is made.
    void MakePagesFrom(int32_t aPageNo);
    // Told by whoever ran the report's job that it has returned: the batch its end left to be
    // asked for is asked for now, rather than at the event loop's next turn (after the window
    // system's events). Nothing when none waits.
    void JobReturned();
    // Stops the batch and waits for the worker, so the report may be driven here.
    void StopGenerating();
    // Carries on after StopGenerating: a navigation still waiting asks for its page again, else
    // the next batch is asked for.
    void ResumeGenerating();
    // Stops the batch and waits for the worker; a navigation waiting for a page stops waiting, and
    // no batch is asked for on its own until the user goes to a page not made yet or the pages
    // are asked for again.
    void CancelGenerating();

    void CalculateZoom() override;
    void FirstPage() override;
    void PriorPage() override;
    void NextPage() override;
    void LastPage() override;
    void GotoPage(int32_t aPageNo) override;
    // The page shown; 0 while no page is laid out yet.
    int32_t AbsolutePageNo() const override { return knownCount() > 0 ? FCurrentPageNo : 0; }
    // The report's page count once it is known (its first pass counted the pages, or its last
    // page came), else 0; the cache may hold fewer pages.
    int32_t GetPageCount() const { return FLastPageNo; }
    // The last batch failed; nothing is made until the pages are asked for again.
    bool GetFailed() const { return FFailed; }
    QSize ContentSize() const override;
    QImage PageImage() override;
    void Paint(QPainter &aPainter) override;
    TppDrawCommand *FindClickableDrawCommand(QPoint aViewerPos) override;
    // The pages are made afresh: the batch is stopped and waited for, the report reset, and the
    // page shown is gone to again, which asks for the pages up to it.
    void Expand(TppDrawCommand &aCommand) override;
    bool GetGenerating() const override { return FCache.Busy(); }

    // A navigation waits for its page: the number it waits for, 0 when none.
    int32_t GetPendingPageNo() const { return FPendingPageNo; }
    TppThreadedPageCache &Cache() { return FCache; }
    const TppPageGrid &Grid() const { return FGrid; }
    TppPageRenderer &Renderer() { return FRenderer; }
    // What the last image showed.
    const TppScreenInfo &ScreenInfo() const { return FScreenInfo; }

protected:
    // The status follows the page the screen calls current.
    void pageChanged() override;

private:
    // "Page 3", or "Page 3 of 12" once the report has counted its pages; before the first final
    // page, the status as it is.
    QString pageStatus() const;
    void pageReceived(const TppCachedPageInfo &aInfo);
    // A page the worker drew: held for the screen when drawn as the screen draws now.
    void pageDrawn(int32_t aPageNo, const TppDrawnPage &aDrawn);
    // The copy of a visible page, read from the cache on first use and kept while visible; none
    // for a page not stored yet.
    const TppPage *pageCopy(int32_t aPageNo);
    void provisionalPage(const TppPage &aPage);
    void batchComplete(std::exception_ptr aError);
    // Lays out again every page the grid takes (after a display or row change).
    void rebuildGrid();
    void layout();
    // The batches asked for next have the worker draw the screenful from aFirstPage (0: from each
    // batch's first page) as the screen draws now.
    void drawAhead(int32_t aFirstPage);
    // Before any page is laid out: the zoom the first page will get on the paper the report is
    // set up for, so the worker draws it for the screen as it makes it. A first page on other
    // paper is drawn when shown, as when nothing is drawn ahead.
    void drawFirstPageAhead();
    // Before any page is made: notes the paper the report is set up for (none without one).
    void expectFirstPage();
    // The first page laid out on that paper at the zoom it will get (its grid scaled, with its
    // margins); none while the paper is not known.
    struct ExpectedLayout {
        TppPageGrid Grid;
        int32_t Zoom = 0;
    };
    std::optional<ExpectedLayout> expectedLayout() const;
    // The pages on screen at the scroll position; refreshes the page copies and the current page.
    std::vector<TppVisiblePage> visiblePages();
    // The page the screen stands on among the visible ones (sorted by page number).
    int32_t pageInView(const std::vector<TppVisiblePage> &aVisible) const;
    // At least half of the page's row shows, or it fills at least half the screen.
    bool wellInView(int32_t aPageNo) const;
    void scrollToPage(int32_t aPageNo);
    void askForPagesUpTo(int32_t aPageNo);
    // Near the end of what is laid out, or a page on screen not made yet: the batch for it.
    void askForVisiblePages();
    // The pages one screen shows (at least one row).
    int32_t pagesOnScreen() const;
    // Once the report's length is known: the screenful that shows the page, from it on or ending
    // with the last page; supersedes a running batch.
    void askAround(int32_t aPageNo);
    // The report's page count became known: every page is laid out, the ones not made yet with the
    // paper of the first page.
    void layOutUpTo(int32_t aPageCount);
    void resolvePending();
    QRect paperRect(int32_t aPageNo) const;
    // A page's paper in screen pixels; empty for a page not made yet.
    QSize paperSize(int32_t aPageNo) const;
    // What the grid gives the page: its paper, or the first page's for a page not made yet.
    QSize layoutSize(int32_t aPageNo) const;
    void clearPages();
    // Everything a paint does before the pages are drawn: the visible pages.
    std::vector<TppVisiblePage> preparePaint();
    // The pages laid out: those this thread has been told of, and once the report's page count is
    // known, every page (the cache may hold more already).
    int32_t knownCount() const { return static_cast<int32_t>(FPaperSizes.size()); }

    TppThreadedPageCache FCache;
    TppPageGrid FGrid;
    TppPageRenderer FRenderer;
    std::unique_ptr<QObject> FTimerContext; // posted page requests die with the device
    std::vector<QSize> FPaperSizes;         // page n's paper in screen pixels at [n - 1], empty until made
    std::map<int32_t, std::unique_ptr<TppPage>> FPages; // copies of visible pages, read when needed
    std::unique_ptr<TppPage> FProvisionalPage;
    TppScreenInfo FScreenInfo;
    int32_t FPageIncrement = 100;
    int32_t FDeadSpace = 30;
    int32_t FCurrentPageNo = 1;
    int32_t FRelativePageNo = 1;
    int32_t FPendingPageNo = 0;
    bool FNavigating = false;
    int32_t FLastPageNo = 0; // the report's last page, once a page told it
    int32_t FFirstMissing = 0; // the first page on screen that is not made yet, 0 for none
    int32_t FStoredAtRequest = 0; // pages stored when the last batch was asked for
    QSize FPlaceholder; // the paper of the first page made, for pages not made yet
    QSize FExpectedPaper; // before the first page: the report's paper, in screen pixels
    bool FFailed = false; // the last batch failed: no batch until the pages are asked for again
    bool FHalted = false; // cancelled: no batch until the user goes to a page not made yet
    bool FRequestAfterJob = false; // the report's job ended: the next batch waits for it to return
    bool FReaderBatch = false; // the batch running was asked for by MakePagesFrom
    QThread *FOwnerThread;
};

class TppScreenDevice : public TppCustomScreenDevice {
public:
    explicit TppScreenDevice(plat::Component *owner = nullptr);
    ~TppScreenDevice() override;

    bool FinalPagesOnly() const override { return false; }
    void StartJob() override;
    void EndJob() override;
    void ReceivePage(TppPage &aPage) override;

    void CalculateZoom() override;
    void FirstPage() override;
    void PriorPage() override;
    void NextPage() override;
    void LastPage() override;
    void GotoPage(int32_t aPageNo) override;
    int32_t AbsolutePageNo() const override;
    QSize ContentSize() const override;
    QImage PageImage() override;
    void Paint(QPainter &aPainter) override;
    TppDrawCommand *FindClickableDrawCommand(QPoint aViewerPos) override;
    // Asks for the page shown again, the request naming the command by its expansion key and
    // its index among the page's commands; later requests name none. Ignored while a page is
    // being made.
    void Expand(TppDrawCommand &aCommand) override;

private:
    void request(TppPageSettingType aSetting, int32_t aPageNo);
    std::vector<TppVisiblePage> preparePaint();
    QRect paperRect() const;

    TppPageRenderer FRenderer;
    std::unique_ptr<TppPage> FShown;
    TppSinglePageZoom FZoom;
    int32_t FPageCount = 0;
};

// Registers the single-page screen device under "Screen" (once), the device name a report previews
// with; a report's DeviceType can only be set to a registered name.
void ppRegisterScreenDevice();

// The clickable command of a page under a point given in microns from the paper's corner, or none
// (the last one drawn wins, as it lies on top).
TppDrawCommand *ppClickableAt(const TppPage &aPage, QPoint aMicrons);

// A click on the command asks for its page again: it carries an expansion key, or its click
// handler set RedrawPage.
bool ppMarkedForExpansion(const TppDrawCommand &aCommand);
