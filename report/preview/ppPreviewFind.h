// The preview window's find bar: a text box, prior and next buttons, the hit count ("hit 3 of
// 120") and a close button, shown under the tool bar. Enter (or F3) searches the report from the
// page shown, or goes to the next hit of the text already searched; Shift+Enter (Shift+F3) to
// the prior one; Esc hides the bar. Every hit on the pages shown is marked, the current one
// stronger. The search reads the pages as the scrollable device's cache makes them
// (TppTextSearch), so the first hit shows as soon as its page is made and the count grows until
// every page is searched. The single-page device has no page cache: there is no find then.
// It belongs to report/preview: it uses the layers below it only.
#pragma once

#include <QString>

#include <memory>

class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;
class TppTextSearch;
class TppViewer;

class TppPreviewFind {
public:
    // The bar is a child of aParent; the viewer is searched and shows the hits.
    TppPreviewFind(QWidget *aParent, TppViewer *aViewer);
    ~TppPreviewFind();
    TppPreviewFind(const TppPreviewFind &) = delete;
    TppPreviewFind &operator=(const TppPreviewFind &) = delete;

    QWidget *Bar() const { return FBar; }
    QLineEdit *Edit() const { return FEdit; }
    QLabel *CountLabel() const { return FCount; }
    TppTextSearch *Search() const { return FSearch.get(); }

    // Binds to the viewer's screen device for one preview run; Unbind lets go of it. aEnabled
    // says whether the report offers text search; aDefaultText is shown in the empty box.
    void Bind(bool aEnabled, const QString &aDefaultText);
    void Unbind();
    // Whether there is a find in this run (the report offers it, on the scrollable device).
    bool Available() const { return static_cast<bool>(FSearch); }

    void ShowBar();
    void HideBar();
    bool BarVisible() const;
    // A new text in the box is searched from the page shown; the same text goes to the next or
    // prior hit.
    void FindNext();
    void FindPrior();
    // Generation was cancelled: the search stops at the pages made until the next search.
    void Cancelled();
    // The pages were made afresh: the same text is searched again.
    void PagesReset();

    // The text the count label shows, for the hits as they stand.
    QString CountText() const;

private:
    void step(bool aForward);
    void showCount();
    void searchChanged();

    QWidget *FBar;
    QLineEdit *FEdit;
    QLabel *FCount;
    QToolButton *FPrior;
    QToolButton *FNext;
    TppViewer *FViewer;
    std::unique_ptr<TppTextSearch> FSearch;
};
