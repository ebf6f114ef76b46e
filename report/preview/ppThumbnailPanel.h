// The preview window's left accessory panel: a strip of small pages, one per page laid out, the
// current one marked. Only the thumbnails in view are drawn (TppThumbnailMaker, off the window's
// thread), as they come into view; a click goes to the page. Shown and hidden from the tool bar;
// it works with the scrollable device, whose page cache holds the pages.
// It belongs to report/preview: it uses the layers below it only.
#pragma once

#include <QListWidget>

#include <memory>

class QTimer;
class TppScrollableScreenDevice;
class TppThumbnailMaker;
class TppViewer;

class TppThumbnailPanel : public QListWidget {
public:
    // The panel's width, in logical pixels.
    static constexpr int PanelWidth = 125;

    TppThumbnailPanel(QWidget *aParent, TppViewer *aViewer);
    ~TppThumbnailPanel() override;

    // For one preview run; none without the scrollable device.
    void Bind();
    void Unbind();
    bool Available() const { return static_cast<bool>(FMaker); }
    // The pages were made afresh: every thumbnail is drawn again.
    void PagesReset();
    // Follows the pages laid out and the page shown, and asks for the thumbnails in view.
    void Refresh();
    TppThumbnailMaker *Maker() const { return FMaker.get(); }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void wantVisible();
    void drawn(int32_t aPageNo);
    TppScrollableScreenDevice *device() const;

    TppViewer *FViewer;
    std::unique_ptr<TppThumbnailMaker> FMaker;
    QTimer *FFollow;
    QIcon FBlank;
};
