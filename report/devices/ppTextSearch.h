// Finding a text in a previewed report. ppFindOnPage looks through the texts of one page's draw
// commands: letter case and accents are ignored (the folding the string database searches with),
// runs of blanks count as one, and the texts of one line are read together, left to right, so a
// text split over two draw commands of a line is found (commands whose boxes touch are joined as
// they are, others with a blank between them). A hit gives the boxes it covers on the paper.
//
// TppTextSearch runs a search over the scrollable screen device's page cache while the preview
// stays usable: from the page the search started on to the report's end and then from page 1,
// a slice of work at a time from the event loop, it has the pages not made yet made in the
// background as it comes to them, never laying out the whole report first. A page made after the
// search started is searched on the cache's worker as it is made (the page is at hand there); a
// page made before is read back from the cache. The hits known grow as pages are searched; once
// every page is searched the count is final.
// It belongs to report/devices: it uses the layers below it only.
#pragma once

#include <QObject>
#include <QRect>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class QTimer;
class TppPage;
class TppScrollableScreenDevice;

// One hit: the page and the boxes (microns from the paper's corner) of the text it covers, one per
// draw command it runs over.
struct TppTextHit {
    int32_t PageNo = 0;
    std::vector<QRect> Boxes;
};

// The folded form a search compares: case folded, accents dropped, blanks collapsed and trimmed.
QString ppFoldForFind(const QString &aText);

// The hits of an already folded text on a page, in reading order (lines top to bottom, each left
// to right). An empty text finds nothing.
std::vector<TppTextHit> ppFindOnPage(const TppPage &aPage, const QString &aFolded);

class TppTextSearch {
public:
    // How long one slice of work may keep the event loop.
    static constexpr std::chrono::milliseconds SliceBudget{8};

    // The search reads the device's cache and asks it for pages; the device outlives it.
    explicit TppTextSearch(TppScrollableScreenDevice &aDevice);
    ~TppTextSearch();
    TppTextSearch(const TppTextSearch &) = delete;
    TppTextSearch &operator=(const TppTextSearch &) = delete;

    // Starts a search for the text from page aFromPage (forgetting the last one); the first hit
    // found from there becomes the current one. An empty text only ends the search.
    void Start(const QString &aText, int32_t aFromPage);
    // Forgets the search and its hits.
    void Clear();
    // Searches the same text again from the start page (the pages were made afresh).
    void Restart();
    const QString &GetText() const { return FText; }
    bool Active() const { return !FFolded.isEmpty(); }

    // Whether pages not made yet are asked for. Off stops the search at the pages made (after the
    // user cancelled generation); On goes on with the pages not made.
    void SetGenerate(bool aGenerate);

    // The hits found so far, and whether every page of the report has been searched.
    int32_t HitCount() const { return FHitCount; }
    bool Final() const { return FFinal; }
    // The current hit's place among the hits in page order, from 1; 0 while there is none.
    int32_t CurrentNumber() const;
    const TppTextHit *Current() const;
    // The next or prior hit in page order, wrapping at the ends once the pages there are searched;
    // a hit still to be found after the current one is gone to when it is found. Answers whether
    // the current hit moved now.
    bool Next();
    bool Prior();
    // The hits on a page and the place of the current one among them (-1 when elsewhere).
    const std::vector<TppTextHit> &HitsOn(int32_t aPageNo) const;
    int CurrentOn(int32_t aPageNo) const { return aPageNo == FCurrentPage ? FCurrentIndex : -1; }

    // Searches for at most aBudget; answers whether work remains (pages to search or to wait for).
    // The search's own timer calls it; tests call it directly.
    bool Step(std::chrono::milliseconds aBudget = SliceBudget);

    // The hits or the count changed (also when the count became final).
    std::function<void()> OnChange;
    // The current hit changed: the window shows its page.
    std::function<void(const TppTextHit &aHit)> OnCurrent;

private:
    void setCurrent(int32_t aPageNo, int aIndex);
    void searchPage(int32_t aPageNo, const TppPage &aPage);
    // A page searched: its hits join the ones found.
    void found(int32_t aPageNo, std::vector<TppTextHit> aHits);
    void advance();
    // Every page from the start page to the report's end and from page 1 to it is searched.
    bool finished() const;
    // The count is final.
    void finish();
    void schedule();

    TppScrollableScreenDevice &FDevice;
    QString FText;
    QString FFolded;
    int32_t FStartPage = 1;
    int32_t FNextPage = 1;   // the next page to search
    bool FWrapped = false;   // the search went past the last page back to page 1
    bool FFinal = false;
    bool FGenerate = true;
    bool FWaiting = false;   // the last slice stopped at a page not made yet
    bool FWantNext = false;  // Next found no hit after the current one yet: the next found is gone to
    std::map<int32_t, std::vector<TppTextHit>> FHits; // pages with hits
    std::vector<bool> FSearched; // page n searched at [n - 1]
    int32_t FHitCount = 0;
    int32_t FCurrentPage = 0;
    int FCurrentIndex = -1;
    // What the cache's worker found on the pages it made since the search started.
    struct TWorkerHits;
    std::shared_ptr<TWorkerHits> FWorkerHits;
    std::unique_ptr<QObject> FContext; // the timer's slices die with the search
    QTimer *FTimer;
};
