// TppPrintPreview: the preview window a report opens for the device "Screen", registered for the
// abstract form TppCustomPreviewer. The form hosts the controller (TppPreview, or the class
// registered with TppPreviewPlugIn) that builds its tool bar, viewer and status bar.
//
// Prepare builds the window before it is needed (its controls polished and laid out at the
// opening size, the native window and its pixel buffer made), so a window the report took
// ready-made only maps.
// Init binds the viewer to the report and applies the report's PreviewFormSettings (single page
// only, page display, page increment, zoom, window state); a stored minimised state is not
// applied to a modal window, which could not be reached again. The window opens centred, at
// least at a size a page can be read in.
//
// The user's last zoom, page display, strip of pages and place are restored where the report
// leaves them to the user, and kept again when the window closes (ppPreviewSettings).
//
// Closing (Esc, the title bar, Close) while pages are generated stops the generation and closes
// once it has unwound; the report then hears OnClose. The report owns the form and frees it.
// It belongs to report/preview: it uses the layers below it only.
#pragma once

#include "report/devices/ppPageCacheThread.h"
#include "report/publish/ppForms.h"

#include <QDialog>
#include <QRect>

#include <memory>

class TppCustomPreview;
class TppCustomReport;
class TppViewer;

class TppPrintPreview : public QDialog, public TppCustomPreviewer {
public:
    // The viewer's pages come through `runner` (the report's own generation by default).
    explicit TppPrintPreview(TppPageBatchRunner runner = ppReportBatchRunner(), QWidget *parent = nullptr);
    ~TppPrintPreview() override;

    void Prepare() override;
    void Init() override;
    TppViewer *Viewer() const;
    TppCustomPreview *Preview() const { return FPreview.get(); }

    void Show() override;
    TppModalResult ShowModal() override;
    void Close() override;
    void SetModalResult(TppModalResult result) override;

    // Every way of closing ends here: deferred while pages are generated.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    // The window's first exposure: the pages made by then are taken before it is painted.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void activate();
    // The choices the user made in the last preview, where the report leaves them to the user
    // (ppPreviewSettings), and keeping this window's for the next one.
    void applyUserChoices(TppCustomReport *aReport);
    void keepUserChoices();
    void placeForOpening();
    void finishClose();

    std::unique_ptr<TppCustomPreview> FPreview;
    TppModalResult FModalResult = mrOK;
    bool FActivated = false;
    bool FFirstExposure = false; // shown and not painted yet
    bool FClosed = false;
    bool FMaximized = false;
    QRect FStoredPlace; // where the last preview was left, none when not stored
};

// Registers TppPrintPreview for TppCustomPreviewer.
void ppRegisterPrintPreview();
