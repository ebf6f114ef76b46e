#pragma once
// Finding strings in the current view: the database finds the strings whose translation,
// English text or number match the text typed (letter case and accents ignored); next and
// previous go from hit to hit, wrapping at the ends. The hits are asked again whenever the view
// changed, so they always belong to the rows the grid shows.
//
// The controller keeps the text and the hits; whoever shows them learns through its events
// what to show ("n of m", "No matches") and when a hit was gone to.

#include "translator/controllers/stSelectionController.h"
#include "translator/stSession.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

class TstFindController {
public:
    TstFindController(TstSession &session, TstSelectionController &selection);

    // The text typed, kept without searching (a find bar cleared, or filled by a program).
    void SetText(const QString &text) { FText = text; }
    QString Text() const { return FText; }
    // The hits of `text` in the current view; moves to the first one.
    void FindText(const QString &text);
    // One hit on or back, from the current string when it is a hit, else from the last hit
    // gone to. Without a text OnTextWanted runs instead.
    void FindNext();
    void FindPrevious();
    // The hits asked again for the view as it is now, without moving.
    void Refresh();
    // The count shown again for the current string (the translator may have moved).
    void ShowCount();

    // IDNo of the hits, in the view's order; the index of the last hit gone to (-1 for none).
    const QList<int32_t> &Hits() const { return FHits; }
    int HitIndex() const { return FIndex; }
    // "n of m" while the current string is hit n, "m matches" elsewhere, "No matches"; empty
    // without a text.
    QString CountText() const;

    // ---- events (each may be empty)
    std::function<void(const QString &count)> OnCountChanged;
    // The cursor went to a hit: the grid shows it whole.
    std::function<void()> OnHitReached;
    // A step was asked with no text: the find bar is wanted.
    std::function<void()> OnTextWanted;

private:
    QList<int32_t> findHits(const QString &text) const;
    void step(int direction);
    void goToHit();

    TstSession &FSession;
    TstSelectionController &FSelection;
    QString FText;
    QList<int32_t> FHits;
    int FIndex = -1;
};
