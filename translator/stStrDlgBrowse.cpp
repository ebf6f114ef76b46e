// Browsing, marking and ordering in the main window: the context menu, the string-set tabs,
// the order, marking a string as translated, the grid colours and the navigation keys.

#include "translator/stStrDlg.h"

#include "platform/db/dbError.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScopeGuard>
#include <QTabBar>

void TstStringTranslatorDialog::CreatePopupMenu()
{
    FPopupMenu = new QMenu(this);
    connect(FPopupMenu, &QMenu::aboutToShow, this, plat::guarded([this] { PopupMenuPopupEvent(); }));
    auto add = [this](QMenu *menu, const QString &caption, auto handler) {
        QAction *item = menu->addAction(caption);
        connect(item, &QAction::triggered, this, plat::guarded([handler](bool) { handler(); }));
        return item;
    };

    QAction *mark = add(FPopupMenu, QStringLiteral("Mark String"), [this] { MarkStringClickEvent(); });
    // The keys are the Edit menu's; the menu shows them beside its entries.
    mark->setShortcut(actMark->shortcut());
    mark->setShortcutContext(Qt::WidgetShortcut);
    FPopupMenu->addAction(actNextUnmarked);
    FPopupMenu->addSeparator();
    FLanguageMenu = FPopupMenu->addMenu(QStringLiteral("Language"));
    FPopupMenu->addSeparator();
    FOrderMenu = FPopupMenu->addMenu(QStringLiteral("Order By"));
    add(FOrderMenu, QStringLiteral("ID No."), [this] { SetOrder(0); })->setCheckable(true);
    add(FOrderMenu, QStringLiteral("String"), [this] { SetOrder(1); })->setCheckable(true);
    FPopupMenu->addSeparator();
    add(FPopupMenu, QStringLiteral("Generate RC Files - Ansi"), [this] { GenerateRCFilesClickEventAnsi(); });
    add(FPopupMenu, QStringLiteral("Generate RC Files - Unicode"), [this] { GenerateRCFilesClickEventUnicode(); });
    QAction *load = add(FPopupMenu, QStringLiteral("Load RC Files"), [this] { LoadRCFilesClickEvent(); });
    UpdateLanguageMenu();
    FPopupMenu->addSeparator();
    QAction *addLanguage = add(FPopupMenu, QStringLiteral("Add New Language"), [this] { AddLanguageClickEvent(); });
    QAction *deleteLanguage = add(FPopupMenu, QStringLiteral("Delete Language"), [this] { DeleteLanguageClickEvent(); });
    add(FPopupMenu, QStringLiteral("Print"), [this] { PrintClickEvent(); });
    FPopupMenu->addSeparator();
    QAction *tips = add(FPopupMenu, QStringLiteral("Show Tips"), [this] { ShowTipsClickEvent(); });
    tips->setCheckable(true);
    tips->setChecked(FShowTips);

    // A database that can only be read keeps its changing commands in place, disabled, with
    // the reason as their tip.
    if (ADOConnection1->isReadOnly()) {
        FPopupMenu->setToolTipsVisible(true);
        for (QAction *changing : {mark, load, addLanguage, deleteLanguage}) {
            changing->setEnabled(false);
            changing->setToolTip(readOnlyNotice());
        }
    }
}

QString TstStringTranslatorDialog::readOnlyNotice() const
{
    return QStringLiteral("read-only: ") + ADOConnection1->readOnlyReason();
}

void TstStringTranslatorDialog::contextMenuEvent(QContextMenuEvent *event)
{
    if (FPopupMenu)
        FPopupMenu->popup(event->globalPos());
}

void TstStringTranslatorDialog::PopupMenuPopupEvent()
{
    // Another program (fvlang, a second window) may have added or deleted languages: the
    // submenu shows the catalogue as it is now.
    UpdateLanguageList();
    UpdateLanguageMenu();
    QAction *mark = FPopupMenu->actions().first();
    if (!tblTranslation->active() || tblTranslation->eof() || ADOConnection1->isReadOnly()) {
        mark->setEnabled(false);
        return;
    }
    mark->setEnabled(true);
    mark->setText(tblTranslation->fieldByName(QStringLiteral("Translated")).asBoolean() ? QStringLiteral("UnMark String")
                                                                                       : QStringLiteral("Mark String"));
}

void TstStringTranslatorDialog::MarkStringClickEvent()
{
    if (!tblTranslation->active() || tblTranslation->eof())
        return;
    const TstMarkPlace place = rememberMarkPlace();
    const bool typing = tblTranslation->state() != plat::db::DatasetState::Browse;
    tblTranslation->edit();
    plat::db::Field &translated = tblTranslation->fieldByName(QStringLiteral("Translated"));
    const bool marking = !translated.asBoolean(); // empty counts as false
    translated.setAsBoolean(marking);
    // A mark says that the text in the window is translated: the post must find that text still
    // stored, or it asks whose text to keep, as for a typed translation (tblTranslationPostError);
    // never is another translator's unseen text marked. Unmarking claims nothing about the text.
    if (marking) {
        plat::db::Field &text = tblTranslation->fieldByName(QStringLiteral("String"));
        text.setValue(text.value());
    }
    FMarking = marking;
    const auto posted = qScopeGuard([this] { FMarking = false; });
    try {
        tblTranslation->post();
    } catch (...) {
        // A refused mark (the row changed or went meanwhile) is not left pending as if typed;
        // a translation being typed stays, for the user to store or drop.
        if (!typing)
            tblTranslation->cancel();
        throw;
    }
    keepPlaceAfterMark(place);
}

void TstStringTranslatorDialog::SetOrder(int32_t value)
{
    // A typed translation is stored first; if that fails, order and menu stay as they were.
    postPendingEdit();
    FCurrentOrder = value;
    if (FOrderMenu) {
        const QList<QAction *> entries = FOrderMenu->actions();
        entries[0]->setChecked(value == 0);
        entries[1]->setChecked(value == 1);
    }
    tblTranslation->setIndexFieldNames(orderColumn(value));
    tblEnglish->setIndexFieldNames(orderColumn(value));
}

void TstStringTranslatorDialog::tbcStringSetChange()
{
    const auto wanted = static_cast<TppStringSetType>(tbcStringSet->currentIndex());
    try {
        SetStringSet(wanted);
    } catch (...) {
        // The set did not change (a pending translation could not be stored): show its tab again.
        const QSignalBlocker quiet(tbcStringSet);
        tbcStringSet->setCurrentIndex(FCurrentStringSet);
        throw;
    }
}

void TstStringTranslatorDialog::SetStringIDNo(int32_t id)
{
    if (id == -1)
        return;
    FCurrentStringIDNo = id;
    tblTranslation->locate(QStringLiteral("Language;IDNo"), {FCurrentLanguage, id});
}

void TstStringTranslatorDialog::dbgTranslationDrawColumnCell(int row, int, bool selected, QColor &background)
{
    if (!selected && dbgTranslation->gridModel().value(row, QStringLiteral("Translated")).toBool())
        background = QColor(0xC0, 0xC0, 0xC0); // silver: translated
}

void TstStringTranslatorDialog::FormKeyDown(QKeyEvent *event)
{
    if (!tblTranslation->active())
        return;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_PageUp: tblTranslation->prior(); break;
    case Qt::Key_PageDown: tblTranslation->next(); break;
    case Qt::Key_End:
        if (ctrl)
            tblTranslation->last();
        break;
    case Qt::Key_Home:
        if (ctrl)
            tblTranslation->first();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!ctrl)
            tblTranslation->next();
        break;
    case Qt::Key_Up:
        if (!ctrl)
            tblTranslation->prior();
        break;
    case Qt::Key_Down:
        if (!ctrl)
            tblTranslation->next();
        break;
    default: break;
    }
}

void TstStringTranslatorDialog::keyPressEvent(QKeyEvent *event)
{
    // The window's own keys only: a key a child control did not use (Enter in the edit box,
    // which ran the handler already) travels up here and must not act twice.
    QWidget *focus = QApplication::focusWidget();
    if (!focus || focus == this)
        plat::guardUi([&] { FormKeyDown(event); });
    QWidget::keyPressEvent(event);
}

plat::db::PostErrorAction TstStringTranslatorDialog::tblTranslationPostError(const plat::db::DbError &error)
{
    const auto *changed = dynamic_cast<const plat::db::RowChangedError *>(&error);
    // A row deleted meanwhile (its language removed by another translator) cannot take the
    // text: the error is shown and the typed text stays until the user cancels it. A mark that
    // another translator changed meanwhile stays an error too: there is no text of the user's
    // to choose.
    if (!changed || changed->rowGone() || changed->column() != QLatin1String("String"))
        return plat::db::PostErrorAction::Fail;
    const QString mine = tblTranslation->fieldByName(changed->column()).asString();
    const QString idNo = tblTranslation->fieldByName(QStringLiteral("IDNo")).asString();
    QString question = QStringLiteral("Another translator has changed the %1 text of string %2 since you read it")
                           .arg(ConvertLanguageName(FCurrentLanguage), idNo);
    question += FMarking ? QStringLiteral(", so it is not marked translated yet.") : QStringLiteral(".");
    question += QStringLiteral("\n\nTheirs: \"%1\"\nYours: \"%2\"\n\n").arg(changed->currentText(), mine);
    question += FMarking ? QStringLiteral("Keep yours and mark it translated? (No keeps theirs, not marked.)")
                         : QStringLiteral("Keep yours? (No keeps theirs.)");
    const bool keepMine = plat::dialogs().askQuestion(QStringLiteral("Keep your text?"), question);
    // Either way the stored value is now known; keeping mine writes over it, theirs drops the edit.
    tblTranslation->acceptStoredValue(changed->column(), changed->currentValue());
    return keepMine ? plat::db::PostErrorAction::Retry : plat::db::PostErrorAction::Abort;
}
