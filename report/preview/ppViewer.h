// TppViewer: the control that shows a report's pages on screen, the heart of the preview window.
// It owns a screen device (the scrollable one, or the single-page one with SinglePageOnly) that
// does the work without widgets; the viewer hands it its size, pixel ratio and scroll position,
// paints the image the device composes, and turns scroll bars, the wheel (Ctrl zooms; touchpads
// scroll by pixels), dragging, keys and clicks into the device's navigation.
//
// Links: a click on a text with a hyperlink fires OnHyperlinkClick; unless it handles the link,
// only http, https and mailto addresses (and "www." ones, as http) are handed to the opener; any
// other scheme (file:, javascript:, ...) is refused.
// It belongs to report/preview: it uses the layers below it only.
#pragma once

#include "report/devices/ppDevScreen.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QPoint>
#include <QUrl>

#include <exception>
#include <functional>
#include <memory>

class TppProducer;

enum TppDirectionType : int32_t { dtUp = 0, dtDown = 1, dtLeft = 2, dtRight = 3 };

// The address a link opens, or an empty URL when it may not be opened.
QUrl ppHyperlinkUrl(const QString &aAddress);

class TppViewer : public QAbstractScrollArea {
public:
    using TNotifyEvent = std::function<void(TppViewer *sender)>;
    using THyperlinkEvent = std::function<void(TppViewer *sender, QString &aUrl, bool &aHandled)>;
    // Opens an allowed link; answers whether it did.
    using TOpener = std::function<bool(const QUrl &aUrl)>;

    // The runner makes the scrollable device's pages (the report's own generation by default).
    explicit TppViewer(QWidget *parent = nullptr, TppPageBatchRunner runner = ppReportBatchRunner());
    ~TppViewer() override;

    TppProducer *GetReport() const { return FReport; }
    void SetReport(TppProducer *aReport);

    TppZoomSettingType GetZoomSetting() const { return FDevice->GetZoomSetting(); }
    void SetZoomSetting(TppZoomSettingType setting);
    int32_t GetZoomPercentage() const { return FDevice->GetZoomPercentage(); }
    // Clamped to 25..250; switches the setting to zsPercentage.
    void SetZoomPercentage(int32_t percentage);
    TppPageDisplayType GetPageDisplay() const { return FPageDisplay; }
    void SetPageDisplay(TppPageDisplayType display);
    int32_t GetPageIncrement() const { return FPageIncrement; }
    void SetPageIncrement(int32_t increment);
    bool GetSinglePageOnly() const { return FSinglePageOnly; }
    // Makes the device anew.
    void SetSinglePageOnly(bool value);
    int32_t GetDeadSpace() const { return FDeadSpace; }
    void SetDeadSpace(int32_t deadSpace);
    QColor GetPageColor() const { return FPageColor; }
    void SetPageColor(const QColor &color);

    int32_t AbsolutePageNo() const { return FDevice->AbsolutePageNo(); }
    int32_t GetCalculatedZoom() const { return FDevice->GetCalculatedZoom(); }
    QString GetStatus() const { return FDevice->GetStatus(); }
    bool GetBusy() const { return FDevice->GetGenerating(); }
    TppCustomScreenDevice *ScreenDevice() const { return FDevice.get(); }

    void FirstPage();
    void PriorPage();
    void NextPage();
    void LastPage();
    void GotoPage(int32_t aPageNo);
    // One client height or width in the direction; past the foot or the head of a page shown on
    // its own (single and two-up displays), the next or the prior page.
    void Scroll(TppDirectionType aDirection);
    // Prints the report as it is previewed: the report's print run with its device type set to the
    // printer, from the page shown. A batch running on the worker is stopped and waited for first
    // and resumed afterwards; the screen device is off the publisher while the report prints. When
    // the run changed the report's printer setup (the print dialog chose other paper), the pages
    // are made again in the new layout. Ignored without a report, while the single-page device
    // makes a page, and from inside its own run.
    void Print();
    // Stops the report's generation. The scrollable device's batch is stopped and waited for, a
    // navigation waiting for a page gives up, and nothing is generated until the user goes to a
    // page not made yet.
    void Cancel();
    // Resets the device and asks for the pages again; OnReset fires first. A running batch is
    // stopped and waited for first; while the single-page device makes a page it is ignored.
    void RegenerateReport();
    // The report's paper into the device, the device emptied; OnReset fires.
    void Reset();
    void RefreshPage();

    TNotifyEvent OnPageChange, OnStatusChange, OnPrintStateChange, OnReset;
    // The zoom drawn or its setting changed, whatever changed it (Ctrl+wheel, a resize at whole
    // page or page width, a zoom asked for).
    TNotifyEvent OnZoomChange;
    THyperlinkEvent OnHyperlinkClick;
    // Where allowed links go; the desktop's handler by default.
    void SetOpener(TOpener opener) { FOpener = std::move(opener); }

    // Follows a link as a click on it does: OnHyperlinkClick, then the opener when allowed.
    // Answers whether it was opened.
    bool FollowHyperlink(const QString &aAddress);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // Focus shows, if anywhere, on the frame: only the frame is repainted when it comes and goes,
    // not the bars and what lies beneath them (the page area is opaque and shows no focus).
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void createDevice();
    // Pages are shown on their own, not on one sheet: scrolling past one turns to the next.
    bool turnsPages() const;
    // Resets the device and the report and asks for the pages again.
    void regenerate();
    void deviceChanged();
    void followGenerating();
    void followZoom();
    void syncScrollBars();
    void showError(std::exception_ptr aError);
    // A click on the page: the command's click event, its link, and a command marked for
    // expansion has its page made again.
    void click(QPoint aPos);
    // The pointing hand over a clickable command, else the arrow.
    void updateCursor(QPoint aPos);

    TppPageBatchRunner FRunner;
    std::unique_ptr<TppCustomScreenDevice> FDevice;
    TppProducer *FReport = nullptr;
    TppPageDisplayType FPageDisplay = pdSingle;
    int32_t FPageIncrement = 100;
    int32_t FDeadSpace = 30;
    bool FSinglePageOnly = false;
    QColor FPageColor = Qt::white;
    TOpener FOpener;
    bool FSyncing = false;
    bool FPrinting = false;
    bool FDragging = false;
    bool FDragged = false;
    bool FCursorStale = false; // an expanded page is being made again under the mouse
    bool FGenerating = false;  // the device's state as last told (OnPrintStateChange)
    QPoint FLastMouse;
    int32_t FToldZoom = -1; // the zoom and its setting as last told (OnZoomChange)
    TppZoomSettingType FToldZoomSetting = zsWholePage;
    int FWheelTurn = 0; // wheel travel not yet turned into a page, while there is nothing to scroll
};
