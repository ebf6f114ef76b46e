#include "translator/controllers/stBrowseController.h"

#include "translator/stLanguageStore.h"
#include "translator/stStringFilter.h"

#include "platform/ui/Dialogs.h"

#include <QScopeGuard>

namespace {

const QString idNoField = QStringLiteral("IDNo");

} // namespace

TstBrowseController::TstBrowseController(TstSession &session, TstSelectionController &selection)
    : FSession(session), FSelection(selection)
{
    FSession.tblTranslation->OnPostError = [this](const plat::db::DbError &error) { return PostError(error); };
}

TstBrowseController::~TstBrowseController()
{
    FSession.tblTranslation->OnPostError = nullptr;
}

bool TstBrowseController::KeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    plat::db::TableView &view = *FSession.tblTranslation;
    if (!view.active())
        return false;
    const bool ctrl = modifiers & Qt::ControlModifier;
    switch (key) {
    case Qt::Key_PageUp: view.prior(); return true;
    case Qt::Key_PageDown: view.next(); return true;
    case Qt::Key_End:
        if (!ctrl)
            return false;
        view.last();
        return true;
    case Qt::Key_Home:
        if (!ctrl)
            return false;
        view.first();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
        if (ctrl)
            return false;
        view.next();
        return true;
    case Qt::Key_Up:
        if (ctrl)
            return false;
        view.prior();
        return true;
    default: return false;
    }
}

bool TstBrowseController::CanMark() const
{
    const plat::db::TableView &view = *FSession.tblTranslation;
    return view.active() && !view.eof() && !FSession.ADOConnection1->isReadOnly();
}

QString TstBrowseController::MarkCaption() const
{
    const plat::db::TableView &view = *FSession.tblTranslation;
    const bool marked = view.active() && !view.isEmpty() && view.fieldByName(QStringLiteral("Translated")).asBoolean();
    return marked ? QStringLiteral("UnMark String") : QStringLiteral("Mark String");
}

void TstBrowseController::MarkString()
{
    plat::db::TableView &view = *FSession.tblTranslation;
    if (!view.active() || view.eof())
        return;
    const TstMarkPlace place = rememberMarkPlace();
    const bool typing = view.state() != plat::db::DatasetState::Browse;
    view.edit();
    plat::db::Field &translated = view.fieldByName(QStringLiteral("Translated"));
    const bool marking = !translated.asBoolean(); // empty counts as false
    translated.setAsBoolean(marking);
    // A mark says that the text in the window is translated: the post must find that text still
    // stored, or it asks whose text to keep, as for a typed translation (PostError); never is
    // another translator's unseen text marked. Unmarking claims nothing about the text.
    if (marking) {
        plat::db::Field &text = view.fieldByName(QStringLiteral("String"));
        text.setValue(text.value());
    }
    FMarking = marking;
    const auto posted = qScopeGuard([this] { FMarking = false; });
    try {
        view.post();
    } catch (...) {
        // A refused mark (the row changed or went meanwhile) is not left pending as if typed;
        // a translation being typed stays, for the user to store or drop.
        if (!typing)
            view.cancel();
        throw;
    }
    keepPlaceAfterMark(place);
}

TstBrowseController::TstMarkPlace TstBrowseController::rememberMarkPlace() const
{
    const plat::db::TableView &view = *FSession.tblTranslation;
    TstMarkPlace place;
    const plat::db::Field &idNo = view.fieldByName(idNoField);
    const int row = view.recNo() - 1;
    place.Current = idNo.value();
    if (row + 1 < view.recordCount())
        place.Next = view.valueAt(row + 1, idNo.index());
    if (row > 0)
        place.Prior = view.valueAt(row - 1, idNo.index());
    return place;
}

void TstBrowseController::keepPlaceAfterMark(const TstMarkPlace &place)
{
    // Only the "Not marked translated" filter depends on the mark: there the marked string
    // leaves the view, and the translator goes on with the string that followed it.
    if (FSelection.Filter() == sfNotMarked) {
        plat::db::TableView &view = *FSession.tblTranslation;
        view.setFilter(FSelection.TranslationFilter(FSelection.Language()));
        for (const QVariant &idNo : {place.Current, place.Next, place.Prior}) {
            if (!idNo.isNull() && view.locate(idNoField, idNo))
                break;
        }
    }
    if (OnMarked)
        OnMarked();
}

void TstBrowseController::statusMessage(const QString &message)
{
    if (OnStatusMessage)
        OnStatusMessage(message);
}

void TstBrowseController::NextUnmarked()
{
    plat::db::TableView &view = *FSession.tblTranslation;
    if (!view.active() || view.isEmpty())
        return;
    FSession.PostPendingEdit();
    const int translated = view.fieldByName(QStringLiteral("Translated")).index();
    const int count = view.recordCount();
    const int from = view.recNo() - 1;
    // The rows after the current one, then from the top up to it: the snapshot in memory,
    // without moving the cursor until the string is found.
    for (int step = 1; step <= count; ++step) {
        const int row = (from + step) % count;
        if (view.valueAt(row, translated).toBool())
            continue;
        if (row == from)
            statusMessage(QStringLiteral("This is the only string shown that is not marked translated."));
        else if (row < from)
            statusMessage(QStringLiteral("Wrapped to the top: no string after this one is left to mark."));
        view.setRecNo(row + 1);
        return;
    }
    statusMessage(QStringLiteral("Every string shown is marked translated."));
}

plat::db::PostErrorAction TstBrowseController::PostError(const plat::db::DbError &error)
{
    plat::db::TableView &view = *FSession.tblTranslation;
    const auto *changed = dynamic_cast<const plat::db::RowChangedError *>(&error);
    // A row deleted meanwhile (its language removed by another translator) cannot take the
    // text: the error is shown and the typed text stays until the user cancels it. A mark that
    // another translator changed meanwhile stays an error too: there is no text of the user's
    // to choose.
    if (!changed || changed->rowGone() || changed->column() != QLatin1String("String"))
        return plat::db::PostErrorAction::Fail;
    const QString mine = view.fieldByName(changed->column()).asString();
    const QString idNo = view.fieldByName(idNoField).asString();
    QString question = QStringLiteral("Another translator has changed the %1 text of string %2 since you read it")
                           .arg(TstLanguageStore::DisplayName(FSelection.Language()), idNo);
    question += FMarking ? QStringLiteral(", so it is not marked translated yet.") : QStringLiteral(".");
    question += QStringLiteral("\n\nTheirs: \"%1\"\nYours: \"%2\"\n\n").arg(changed->currentText(), mine);
    question += FMarking ? QStringLiteral("Keep yours and mark it translated? (No keeps theirs, not marked.)")
                         : QStringLiteral("Keep yours? (No keeps theirs.)");
    const bool keepMine = plat::dialogs().askQuestion(QStringLiteral("Keep your text?"), question);
    // Either way the stored value is now known; keeping mine writes over it, theirs drops the edit.
    view.acceptStoredValue(changed->column(), changed->currentValue());
    return keepMine ? plat::db::PostErrorAction::Retry : plat::db::PostErrorAction::Abort;
}
