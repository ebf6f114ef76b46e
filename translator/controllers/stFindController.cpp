#include "translator/controllers/stFindController.h"

#include "translator/stStringFind.h"

namespace {

// The hit to go to from `index` (the last hit gone to) or from the current string when it is a
// hit, one step in `direction`, wrapping at both ends.
int stepHit(const QList<int32_t> &hits, int index, const QVariant &currentIDNo, int direction)
{
    const auto count = static_cast<int>(hits.size());
    const int at = currentIDNo.isNull() ? -1 : static_cast<int>(hits.indexOf(currentIDNo.toInt()));
    if (at >= 0)
        index = at;
    else if (index < 0 || index >= count)
        return direction > 0 ? 0 : count - 1;
    return (index + direction + count) % count;
}

} // namespace

TstFindController::TstFindController(TstSession &session, TstSelectionController &selection)
    : FSession(session), FSelection(selection)
{
}

QList<int32_t> TstFindController::findHits(const QString &text) const
{
    if (!FSession.tblTranslation->active() || text.isEmpty())
        return {};
    return FindStrings(*FSession.ADOConnection1, FSelection.StringSet(), FSession.tblTranslation->filter(),
                       FSelection.Order() == 0 ? soIDNo : soString, text);
}

void TstFindController::goToHit()
{
    FSession.tblTranslation->locate(QStringLiteral("IDNo"), FHits.at(FIndex));
    if (OnHitReached)
        OnHitReached();
}

void TstFindController::FindText(const QString &text)
{
    FText = text;
    FSession.PostPendingEdit();
    FHits = findHits(text);
    FIndex = FHits.isEmpty() ? -1 : 0;
    if (!FHits.isEmpty())
        goToHit();
    ShowCount();
}

void TstFindController::step(int direction)
{
    if (FText.isEmpty()) {
        if (OnTextWanted)
            OnTextWanted();
        return;
    }
    if (!FSession.tblTranslation->active())
        return;
    FSession.PostPendingEdit();
    // The hits are asked again: the view, its filter or the texts may have changed since.
    FHits = findHits(FText);
    if (FHits.isEmpty()) {
        FIndex = -1;
    } else {
        FIndex = stepHit(FHits, FIndex, FSession.CurrentIDNo(), direction);
        goToHit();
    }
    ShowCount();
}

void TstFindController::FindNext()
{
    step(1);
}

void TstFindController::FindPrevious()
{
    step(-1);
}

void TstFindController::Refresh()
{
    FHits = findHits(FText);
    const QVariant current = FSession.CurrentIDNo();
    FIndex = current.isNull() ? -1 : static_cast<int>(FHits.indexOf(current.toInt()));
    ShowCount();
}

QString TstFindController::CountText() const
{
    if (FText.isEmpty())
        return {};
    if (FHits.isEmpty())
        return QStringLiteral("No matches");
    // "n of m" while the current string is hit n; the translator may have moved elsewhere.
    const QVariant current = FSession.CurrentIDNo();
    const qsizetype at = current.isNull() ? -1 : FHits.indexOf(current.toInt());
    if (at < 0)
        return FHits.size() == 1 ? QStringLiteral("1 match") : QStringLiteral("%1 matches").arg(FHits.size());
    return QStringLiteral("%1 of %2").arg(at + 1).arg(FHits.size());
}

void TstFindController::ShowCount()
{
    if (OnCountChanged)
        OnCountChanged(CountText());
}
