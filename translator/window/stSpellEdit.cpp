/*
 * Spell checking for a line edit. Each text change, checker change or new English text calls
 * Recheck, which stores the unknown words and redraws them as input-method text formats. A
 * context-menu event is caught by the filter, which builds a menu with spelling entries ahead of
 * the standard ones. Correct replaces a word through the box's own selection and insert.
 */
#include "translator/window/stSpellEdit.h"

#include "platform/ui/Guard.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTextCharFormat>

#include <algorithm>

namespace {

// The dictionaries' corrections beyond the first few are rarely the word meant, and a long
// list buries the box's own entries.
constexpr int suggestionCount = 5;

// Where a single & (an accelerator, not "&&") stands among the reader's letters of `stored`;
// -1 when there is none.
qsizetype acceleratorOffset(const QString &stored)
{
    // Example: "Fi&le" gives 2, and "A&&B&c" gives 3, because "&&" counts as one letter.
    qsizetype letters = 0;
    for (qsizetype i = 0; i < stored.size(); ++i) {
        if (stored.at(i) != u'&') {
            ++letters;
            continue;
        }
        if (i + 1 < stored.size() && stored.at(i + 1) == u'&') {
            ++letters;
            ++i;
            continue;
        }
        return letters;
    }
    return -1;
}

} // namespace

// Without a parent the object becomes the box's child and is deleted with it.
TstSpellEdit::TstSpellEdit(QLineEdit *edit, QObject *parent) : QObject(parent ? parent : edit), FEdit(edit)
{
    FEdit->installEventFilter(this);
    connect(FEdit, &QLineEdit::textChanged, this, plat::guarded([this](const QString &) { Recheck(); }));
}

void TstSpellEdit::SetChecker(std::shared_ptr<TstSpellChecker> checker)
{
    FChecker = std::move(checker);
    Recheck();
}

void TstSpellEdit::SetEnglish(const QString &english)
{
    // The same English text needs no new check.
    if (english == FEnglish)
        return;
    FEnglish = english;
    Recheck();
}

void TstSpellEdit::Recheck()
{
    // Without a checker the list is empty, which clears every underline.
    FUnknown = FChecker ? FChecker->UnknownWords(FEnglish, FEdit->text()) : std::vector<TstSpellingWord>();
    underline();
}

void TstSpellEdit::underline()
{
    QTextCharFormat misspelt;
    misspelt.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    misspelt.setUnderlineColor(Qt::red);
    // An input method's formats are placed relative to the cursor.
    const int cursor = FEdit->cursorPosition();
    QList<QInputMethodEvent::Attribute> formats;
    for (const TstSpellingWord &word : FUnknown)
        formats << QInputMethodEvent::Attribute(QInputMethodEvent::TextFormat, word.Position - cursor, word.Length, misspelt);
    // The empty preedit string carries only formats, so the box's text is not changed.
    QInputMethodEvent event(QString(), formats);
    QCoreApplication::sendEvent(FEdit, &event);
}

std::unique_ptr<QMenu> TstSpellEdit::CreateContextMenu(int position)
{
    std::unique_ptr<QMenu> menu(FEdit->createStandardContextMenu());
    // The box makes its menu a child of its own; this one belongs to the caller, who may keep it
    // past the box.
    menu->setParent(nullptr, menu->windowFlags());
    // The end is inclusive, so a click just after a word's last letter still finds it.
    const auto found = std::find_if(FUnknown.begin(), FUnknown.end(), [position](const TstSpellingWord &w) {
        return position >= w.Position && position <= w.Position + w.Length;
    });
    if (found == FUnknown.end() || !FChecker)
        return menu;
    // The word is copied because the actions' Recheck replaces FUnknown, which would leave a
    // reference into it dangling.
    const TstSpellingWord word = *found;
    QAction *first = menu->actions().value(0);
    QList<QAction *> spelling;
    // At most suggestionCount corrections are asked for.
    const QStringList corrections = FChecker->Suggest(word.Word, suggestionCount);
    for (const QString &correction : corrections) {
        auto *action = new QAction(correction, menu.get());
        QFont bold = action->font();
        bold.setBold(true);
        action->setFont(bold);
        connect(action, &QAction::triggered, this, plat::guarded([this, word, correction](bool) { Correct(word, correction); }));
        spelling << action;
    }
    if (corrections.isEmpty()) {
        auto *none = new QAction(QStringLiteral("(No Corrections)"), menu.get());
        none->setEnabled(false);
        spelling << none;
    }
    auto *separator = new QAction(menu.get());
    separator->setSeparator(true);
    spelling << separator;
    auto *add = new QAction(QStringLiteral("Add to Dictionary"), menu.get());
    connect(add, &QAction::triggered, this, plat::guarded([this, word](bool) {
        FChecker->Accept(word.Word);
        Recheck();
        if (OnAddWord)
            OnAddWord(word.Word);
    }));
    auto *ignore = new QAction(QStringLiteral("Ignore"), menu.get());
    connect(ignore, &QAction::triggered, this, plat::guarded([this, word](bool) {
        // Ignore accepts the word like Add but does not call OnAddWord.
        FChecker->Accept(word.Word);
        Recheck();
    }));
    auto *after = new QAction(menu.get());
    after->setSeparator(true);
    spelling << add << ignore << after;
    // The spelling entries go before the first standard entry.
    menu->insertActions(first, spelling);
    return menu;
}

void TstSpellEdit::Correct(const TstSpellingWord &word, const QString &correction)
{
    QString replacement = correction;
    // The accelerator's place is counted within the word's stored text. Example: "Fi&lw" corrected
    // to "File" gives "Fi&le"; if the correction is too short, the & is dropped.
    const qsizetype accelerator = acceleratorOffset(FEdit->text().mid(word.Position, word.Length));
    if (accelerator >= 0 && accelerator < replacement.size())
        replacement.insert(accelerator, u'&');
    // The selection and insert replace the word as typing would, so it can be undone and
    // textChanged triggers Recheck.
    FEdit->setSelection(word.Position, word.Length);
    FEdit->insert(replacement);
}

bool TstSpellEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != FEdit || event->type() != QEvent::ContextMenu)
        return QObject::eventFilter(watched, event);
    const auto *request = static_cast<QContextMenuEvent *>(event);
    plat::guardUi([&] {
        // The click point is mapped to the character under it.
        const std::unique_ptr<QMenu> menu = CreateContextMenu(FEdit->cursorPositionAt(request->pos()));
        menu->exec(request->globalPos());
    });
    // The event is consumed, so the box does not show its own menu as well.
    return true;
}
