// The translator's workbench around the main window: the menu bar (Edit, View, Languages),
// the status bar with the filter choice, the progress figures and the problems of the current
// string, the keyboard shortcuts, and the optional English column of the grid. The window's own
// controls keep their places; these are added around them.

#include "translator/stProgressDlg.h"
#include "translator/stStrDlg.h"
#include "translator/stStringChecks.h"
#include "translator/stStringFilter.h"

#include "platform/ui/Guard.h"

#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QPainter>
#include <QStyle>

namespace {

// Columns of the grid: the number, optionally the English text, the translation.
constexpr int idNoColumnWidth = 40;
constexpr int englishColumnWidth = 150;
constexpr int stringColumnWidth = 200;

// A small warning sign drawn here: the platform's icon themes are not always installed.
QIcon warningIcon()
{
    QPixmap sign(16, 16);
    sign.fill(Qt::transparent);
    QPainter painter(&sign);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x80, 0x60, 0x00), 1));
    painter.setBrush(QColor(0xFF, 0xC8, 0x00));
    painter.drawPolygon(QPolygonF({QPointF(8, 1), QPointF(15, 14.5), QPointF(1, 14.5)}));
    painter.setPen(QPen(Qt::black, 2));
    painter.drawLine(QPointF(8, 5.5), QPointF(8, 10));
    painter.drawPoint(QPointF(8, 12.5));
    return QIcon(sign);
}

// A status text cut to the room the status bar gives it, "..." at the end, whole in its tip: a
// long text (a warning naming many characters) never asks the window for more width, which
// would push it past the screen.
class TstStatusLabel : public QLabel {
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QRect room = contentsRect();
        style()->drawItemText(&painter, room, static_cast<int>(alignment()), palette(), isEnabled(),
                              fontMetrics().elidedText(text(), Qt::ElideRight, room.width()), foregroundRole());
    }
};

void setStatusText(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setToolTip(text);
}

} // namespace

void TstStringTranslatorDialog::createWorkbench()
{
    auto action = [this](const QString &caption, const QKeySequence &key, auto handler) {
        auto *item = new QAction(caption, this);
        item->setShortcut(key);
        connect(item, &QAction::triggered, this, plat::guarded([handler](bool) { handler(); }));
        return item;
    };
    actFind = action(QStringLiteral("Find..."), QKeySequence(Qt::CTRL | Qt::Key_F), [this] { ShowFindBar(); });
    actFindNext = action(QStringLiteral("Find Next"), QKeySequence(Qt::Key_F3), [this] { FindNext(); });
    actFindPrevious = action(QStringLiteral("Find Previous"), QKeySequence(Qt::SHIFT | Qt::Key_F3), [this] { FindPrevious(); });
    actMark = action(QStringLiteral("Mark/UnMark String"), QKeySequence(Qt::CTRL | Qt::Key_M), [this] { MarkStringClickEvent(); });
    actNextUnmarked = action(QStringLiteral("Next String Not Marked"), QKeySequence(Qt::CTRL | Qt::Key_Down),
                             [this] { NextUnmarkedClickEvent(); });
    actShowEnglish = action(QStringLiteral("English Column"), {}, [this] { SetShowEnglish(actShowEnglish->isChecked()); });
    actShowEnglish->setCheckable(true);
    actProgress = action(QStringLiteral("Progress..."), {}, [this] { ProgressClickEvent(); });

    mnuMain = new QMenuBar(this);
    QMenu *edit = mnuMain->addMenu(QStringLiteral("&Edit"));
    edit->addActions({actFind, actFindNext, actFindPrevious});
    edit->addSeparator();
    edit->addActions({actMark, actNextUnmarked});
    QMenu *view = mnuMain->addMenu(QStringLiteral("&View"));
    FFilterMenu = view->addMenu(QStringLiteral("Filter"));
    auto *filters = new QActionGroup(this);
    for (int i = 0; i < stStringFilterCount; ++i) {
        QAction *item = action(stStringFilterCaption(static_cast<TstStringFilter>(i)), {}, [this, i] { SetFilter(i); });
        item->setCheckable(true);
        item->setChecked(i == FCurrentFilter);
        filters->addAction(item);
        FFilterMenu->addAction(item);
    }
    view->addAction(actShowEnglish);
    QMenu *languages = mnuMain->addMenu(QStringLiteral("&Languages"));
    languages->addAction(actProgress);
    layout()->setMenuBar(mnuMain);

    sbStatus = new QStatusBar(this);
    sbStatus->setSizeGripEnabled(false);
    // One line at the bottom: the window's own area keeps every pixel of height it can have.
    sbStatus->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    lblProblems = new TstStatusLabel(sbStatus);
    lblProblems->setTextFormat(Qt::PlainText);
    sbStatus->addWidget(lblProblems, 1);
    lblProgress = new TstStatusLabel(sbStatus);
    sbStatus->addPermanentWidget(lblProgress);
    sbStatus->addPermanentWidget(new QLabel(QStringLiteral("Show:"), sbStatus));
    cbxFilter = new QComboBox(sbStatus);
    for (int i = 0; i < stStringFilterCount; ++i)
        cbxFilter->addItem(stStringFilterCaption(static_cast<TstStringFilter>(i)));
    connect(cbxFilter, &QComboBox::activated, this, plat::guarded([this](int index) { SetFilter(index); }));
    sbStatus->addPermanentWidget(cbxFilter);
    layout()->setSpacing(0);
    layout()->addWidget(sbStatus);

    // The warning sits inside the edit box, before the text: it takes no room from the entry
    // line, and the box's far end may lie under the Post/Cancel buttons in a narrow window.
    actProblems = dbeTranslationString->addAction(warningIcon(), QLineEdit::LeadingPosition);
    actProblems->setVisible(false);

    // A post (or a cancel) ends an edit: the figures may have changed.
    dsTranslation->OnStateChange = [this] {
        const bool editing = tblTranslation->state() == plat::db::DatasetState::Edit
                             || tblTranslation->state() == plat::db::DatasetState::Insert;
        if (FEditing && !editing) {
            plat::guardUi([this] {
                RefreshProgress();
                // Editing English changes the English column's texts.
                if (FShowEnglish && FCurrentLanguage.compare(QStringLiteral("lgEnglish"), Qt::CaseInsensitive) == 0)
                    loadEnglishTexts();
            });
        }
        FEditing = editing;
    };
    createFindBar();
}

void TstStringTranslatorDialog::workbenchViewChanged()
{
    {
        const QSignalBlocker quiet(cbxFilter);
        cbxFilter->setCurrentIndex(FCurrentFilter);
    }
    const QList<QAction *> filters = FFilterMenu->actions();
    if (FCurrentFilter >= 0 && FCurrentFilter < filters.size())
        filters.at(FCurrentFilter)->setChecked(true);
    if (FShowEnglish)
        loadEnglishTexts();
    refreshFindHits();
    RefreshProgress();
}

void TstStringTranslatorDialog::RefreshProgress()
{
    if (!ADOConnection1->isOpen() || !tblTranslation->active()) {
        setStatusText(lblProgress, QString());
        return;
    }
    const TstProgressCounts counts = stLanguageProgress(*ADOConnection1, FCurrentStringSet, FCurrentLanguage);
    setStatusText(lblProgress, QStringLiteral("%1: %2/%3 marked translated, %4 empty")
                                   .arg(ppStringSetName(FCurrentStringSet))
                                   .arg(counts.Marked)
                                   .arg(counts.Total)
                                   .arg(counts.Empty));
}

void TstStringTranslatorDialog::ProgressClickEvent()
{
    postPendingEdit();
    TstProgressDialog dialog(stAllLanguagesProgress(*ADOConnection1), FCurrentLanguage,
                             [this](const QString &name) { return ConvertLanguageName(name); }, this);
    dialog.exec();
}

void TstStringTranslatorDialog::workbenchRowChanged()
{
    RefreshChecks();
    showFindCount();
}

void TstStringTranslatorDialog::RefreshChecks()
{
    QList<TstStringProblem> problems;
    if (tblTranslation->active() && !tblTranslation->isEmpty()) {
        // Without an English row the English text is unknown (the entry line shows none).
        const bool hasEnglish = dsEnglish->enabled() && tblEnglish->active() && !tblEnglish->isEmpty();
        const QString english = hasEnglish ? tblEnglish->fieldByName(QStringLiteral("String")).asString() : QString();
        if (hasEnglish)
            problems = CheckTranslation(english, tblTranslation->fieldByName(QStringLiteral("String")).asString());
    }
    QStringList reasons;
    for (const TstStringProblem &problem : problems)
        reasons << stCheckName(problem.Check) + QStringLiteral(": ") + problem.Reason;
    actProblems->setVisible(!reasons.isEmpty());
    // Rich text, escaped, so that a placeholder such as <page> shows as written.
    actProblems->setToolTip(reasons.isEmpty() ? QString()
                                              : QStringLiteral("<qt>") + reasons.join(u'\n').toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"))
                                                    + QStringLiteral("</qt>"));
    setStatusText(lblProblems, reasons.isEmpty() ? QString() : QStringLiteral("Check: ") + reasons.join(QStringLiteral("; ")));
}

void TstStringTranslatorDialog::SetShowEnglish(bool value)
{
    FShowEnglish = value;
    actShowEnglish->setChecked(value);
    std::vector<plat::DbGridColumn> columns{{QStringLiteral("IDNo"), idNoColumnWidth, {}}};
    if (value) {
        loadEnglishTexts();
        columns.push_back({QStringLiteral("English"), englishColumnWidth, [this](int row) {
                               return QVariant(FEnglishTexts.value(
                                   dbgTranslation->gridModel().value(row, QStringLiteral("IDNo")).toInt()));
                           }});
    } else {
        FEnglishTexts.clear();
    }
    columns.push_back({QStringLiteral("String"), stringColumnWidth, {}});
    dbgTranslation->setColumns(std::move(columns));
    // Beside the English the translation would start past the grid's narrow default width: the
    // two texts share the grid's width, and follow it when the panel is widened.
    QHeaderView *header = dbgTranslation->horizontalHeader();
    header->setStretchLastSection(!value); // it would keep the translation's own width
    for (int column = 1; column < header->count(); ++column)
        header->setSectionResizeMode(column, value ? QHeaderView::Stretch : QHeaderView::Interactive);
}

void TstStringTranslatorDialog::loadEnglishTexts()
{
    FEnglishTexts.clear();
    if (!ADOConnection1->isOpen())
        return;
    const plat::db::StatementResult rows = ADOConnection1->select(
        QStringLiteral("SELECT \"IDNo\", \"String\" FROM %1 WHERE \"Language\" = ?")
            .arg(plat::db::quoteIdentifier(ppStringSetTable(FCurrentStringSet))),
        {QStringLiteral("lgEnglish")});
    FEnglishTexts.reserve(static_cast<qsizetype>(rows.rows.size()));
    for (const plat::db::ResultRow &row : rows.rows)
        FEnglishTexts.insert(row.at(0).toInt(), row.at(1).toString());
}
