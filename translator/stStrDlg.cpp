#include "translator/stStrDlg.h"

#include "translator/stLanguageStore.h"
#include "translator/stStringFilter.h"

#include "platform/graphics/Font.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"

#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSplitter>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

// Sizes of the window as designed, at 96 pixels per inch.
constexpr int designClientWidth = 875;
constexpr int designClientHeight = 690;
constexpr int designLeftPanelWidth = 169;
constexpr int designSplitterWidth = 3;
constexpr int designRightWidth = designClientWidth - designLeftPanelWidth - designSplitterWidth;

// The window's font: "MS Sans Serif", 11 pixels high, drawn with the face that the platform's
// substitute table gives for it (Liberation Sans on Linux).
QFont windowFont(bool bold = false)
{
    QFont font(plat::ResolveFontFace(QStringLiteral("MS Sans Serif")));
    font.setPixelSize(11);
    font.setBold(bold);
    return font;
}

QLabel *addLabel(QWidget *parent, int x, int y, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->move(x, y);
    label->adjustSize();
    return label;
}

} // namespace

TstStringTranslatorDialog::TstStringTranslatorDialog(const QString &programDir, Start start, QWidget *parent)
    : TstStringTranslatorDialog(programDir.isEmpty() ? plat::thisProgramFolders() : plat::portableFolders(programDir), start,
                                parent)
{
}

TstStringTranslatorDialog::TstStringTranslatorDialog(const plat::ProgramFolders &folders, Start start, QWidget *parent)
    : QWidget(parent), FFolders(folders)
{
    FPath = folders.userFolder;
    createComponents();
    if (start == Start::Now)
        plat::guardUi([this] { FormCreate(); });
}

TstStringTranslatorDialog::~TstStringTranslatorDialog()
{
    FormDestroy();
}

// ------------------------------------------------------------------------------------------
// Components

void TstStringTranslatorDialog::createComponents()
{
    setFont(windowFont());
    setWindowTitle(QStringLiteral("Folvane String Translator"));
    resize(designClientWidth, designClientHeight);
    setFocusPolicy(Qt::StrongFocus);

    ADOConnection1 = std::make_unique<plat::db::Connection>();
    tblEnglish = std::make_unique<plat::db::TableView>(ADOConnection1.get());
    tblEnglish->setName(QStringLiteral("tblEnglish"));
    tblEnglish->setFilter(plat::db::Filter::equals(QStringLiteral("Language"), QStringLiteral("lgEnglish")));
    tblEnglish->setIndexFieldNames(QStringLiteral("IDNo"));
    tblTranslation = std::make_unique<plat::db::TableView>(ADOConnection1.get());
    tblTranslation->setName(QStringLiteral("tblTranslation"));
    tblTranslation->setIndexFieldNames(QStringLiteral("IDNo"));
    tblTranslation->OnPostError = [this](const plat::db::DbError &error) { return tblTranslationPostError(error); };
    dsEnglish = std::make_unique<plat::db::DataSource>(tblEnglish.get());
    dsTranslation = std::make_unique<plat::db::DataSource>(tblTranslation.get());
    dsTranslation->OnDataChange = [this](plat::db::Field *) { plat::guardUi([this] { dsTranslationDataChange(); }); };
    tblScreenShot = std::make_unique<plat::db::TableView>(ADOConnection1.get());
    tblScreenShot->setName(QStringLiteral("tblScreenShot"));
    tblScreenShot->setTableName(QStringLiteral("fvScreenShot"));
    tblScreenShot->setIndexFieldNames(QStringLiteral("StringIDNo"));
    tblScreenShot->setMasterLink(dsTranslation.get(), QStringLiteral("IDNo"), QStringLiteral("StringIDNo"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setHandleWidth(designSplitterWidth);
    Splitter1->setChildrenCollapsible(false);
    layout->addWidget(Splitter1);

    // Left: the string-set tabs with the grid in their display area.
    Panel3 = new QWidget(Splitter1);
    auto *left = new QVBoxLayout(Panel3);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    tbcStringSet = new QTabBar(Panel3);
    tbcStringSet->setExpanding(false);
    tbcStringSet->setUsesScrollButtons(false);
    tbcStringSet->setDrawBase(true);
    // Compact tabs, so the four fit side by side in the panel's designed width.
    tbcStringSet->setStyleSheet(QStringLiteral(
        "QTabBar::tab { padding: 3px 7px; border: 1px solid #a0a0a0; border-bottom: none;"
        " border-top-left-radius: 2px; border-top-right-radius: 2px; background: #e4e4e4; margin-right: -1px; }"
        "QTabBar::tab:selected { background: palette(window); }"
        "QTabBar::tab:!selected { margin-top: 2px; }"));
    for (int i = 0; i < ppStringSetCount; ++i)
        tbcStringSet->addTab(ppStringSetName(static_cast<TppStringSetType>(i)));
    tbcStringSet->setCurrentIndex(0);
    connect(tbcStringSet, &QTabBar::currentChanged, this, plat::guarded([this](int) { tbcStringSetChange(); }));
    left->addWidget(tbcStringSet);
    dbgTranslation = new plat::DbGrid(Panel3);
    dbgTranslation->setFrameShape(QFrame::NoFrame);
    dbgTranslation->horizontalHeader()->setFont(windowFont());
    dbgTranslation->setColumns({{QStringLiteral("IDNo"), 40}, {QStringLiteral("String"), 200}});
    dbgTranslation->horizontalHeader()->setStretchLastSection(true);
    dbgTranslation->verticalHeader()->setDefaultSectionSize(QFontMetrics(windowFont()).height() + 6);
    dbgTranslation->setDataSource(dsTranslation.get());
    dbgTranslation->OnDrawColumnCell = [this](int row, int column, bool selected, QColor &background) {
        dbgTranslationDrawColumnCell(row, column, selected, background);
    };
    left->addWidget(dbgTranslation);

    // Right: tips, the entry line, the screenshot area.
    Panel2 = new QWidget(Splitter1);
    auto *right = new QVBoxLayout(Panel2);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    createTipsPanel();
    createEntryPanel();
    right->addWidget(pnlTips);
    right->addWidget(pnlEntry);
    ScrollBox1 = new QScrollArea(Panel2);
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    ScrollBox1->setAlignment(Qt::AlignCenter);
    QPalette workspace = ScrollBox1->palette();
    workspace.setColor(QPalette::Window, QColor(0xAB, 0xAB, 0xAB)); // application workspace
    ScrollBox1->setPalette(workspace);
    ScrollBox1->setAutoFillBackground(true);
    ScrollBox1->viewport()->setPalette(workspace);
    ScrollBox1->viewport()->setAutoFillBackground(true);
    right->addWidget(ScrollBox1, 1);

    Splitter1->addWidget(Panel3);
    Splitter1->addWidget(Panel2);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({designLeftPanelWidth, designRightWidth});

    pnlTips->installEventFilter(this);
    pnlEntry->installEventFilter(this);
    createScreenShotArea();
    createWorkbench();
}

void TstStringTranslatorDialog::createTipsPanel()
{
    pnlTips = new QWidget(Panel2);
    pnlTips->setFixedHeight(153);
    pnlTips->resize(designRightWidth, 153);
    Label1 = addLabel(pnlTips, 8, 8,
                      QStringLiteral("1. Right-click and select the language. (All strings which have not been "
                                     "translated are shown in white.)"));
    Label4 = addLabel(pnlTips, 8, 32,
                      QStringLiteral("2. Use the edit box below to enter a translation for each string."));
    Label5 = addLabel(pnlTips, 8, 55,
                      QStringLiteral("3. After a string has been entered, hit the enter key to goto the next string."));
    Label6 = addLabel(pnlTips, 8, 79,
                      QStringLiteral("4. After all four string sets have been translated (Print, IDE Query and "
                                     "Script), right-click and select 'Generate RC Files'."));
    Label2 = addLabel(pnlTips, 8, 103,
                      QStringLiteral("5. To create a new language, right-click and select \"Add Language\".  Enter a "
                                     "language name and extension then follow the steps above."));
    Label7 = addLabel(pnlTips, 8, 127,
                      QStringLiteral("Note: When a callout points at an icon, it indicates that the hint for that "
                                     "icon contains the string."));
    Label8 = new QLabel(QStringLiteral("Tips"), pnlTips);
    Label8->setFont(windowFont(true));
    Label8->setAlignment(Qt::AlignRight | Qt::AlignTop);
    Label8->adjustSize();
    Label8->move(designRightWidth - Label8->width() - 4, 8);
    anchorRight(Label8, designRightWidth);
}

void TstStringTranslatorDialog::createEntryPanel()
{
    pnlEntry = new QWidget(Panel2);
    pnlEntry->setFixedHeight(65);
    pnlEntry->resize(designRightWidth, 65);
    lblEnglish = addLabel(pnlEntry, 8, 8, QStringLiteral("English:"));

    dbtEnglishString = new plat::DbText(pnlEntry);
    dbtEnglishString->move(96, 8);
    dbtEnglishString->setAutoSize(true);
    dbtEnglishString->setDataField(QStringLiteral("String"));
    dbtEnglishString->setDataSource(dsEnglish.get());

    dbtIDNo = new plat::DbText(pnlEntry);
    dbtIDNo->setFont(windowFont(true));
    dbtIDNo->setAlignment(Qt::AlignRight | Qt::AlignTop);
    dbtIDNo->setGeometry(597, 8, 0, QFontMetrics(dbtIDNo->font()).height());
    dbtIDNo->setAutoSize(true);
    dbtIDNo->setDataField(QStringLiteral("IDNo"));
    dbtIDNo->setDataSource(dsEnglish.get());
    anchorRight(dbtIDNo, designRightWidth);

    DBNavigator1 = new plat::DbNavigator({plat::DbNavigator::nbPrior, plat::DbNavigator::nbNext}, pnlEntry);
    DBNavigator1->setGeometry(654, 4, 40, 22);
    DBNavigator1->setDataSource(dsTranslation.get());
    anchorRight(DBNavigator1, designRightWidth);

    lblTranslation = addLabel(pnlEntry, 8, 40, QString());

    dbeTranslationString = new plat::DbEdit(pnlEntry);
    dbeTranslationString->setGeometry(96, 35, 505, 21);
    dbeTranslationString->setDataField(QStringLiteral("String"));
    dbeTranslationString->setDataSource(dsTranslation.get());
    dbeTranslationString->OnKeyDown = [this](QKeyEvent *event) { FormKeyDown(event); };

    DBNavigator2 = new plat::DbNavigator({plat::DbNavigator::nbPost, plat::DbNavigator::nbCancel}, pnlEntry);
    DBNavigator2->setGeometry(654, 35, 40, 22);
    DBNavigator2->setDataSource(dsTranslation.get());
    anchorRight(DBNavigator2, designRightWidth);
}

void TstStringTranslatorDialog::anchorRight(QWidget *control, int designParentWidth)
{
    FAnchors.push_back({control, designParentWidth - control->x() - control->width()});
}

void TstStringTranslatorDialog::applyAnchors(QWidget *panel)
{
    for (const Anchor &a : FAnchors) {
        if (a.control->parentWidget() == panel)
            a.control->move(panel->width() - a.rightMargin - a.control->width(), a.control->y());
    }
}

bool TstStringTranslatorDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && (watched == pnlTips || watched == pnlEntry)) {
        applyAnchors(static_cast<QWidget *>(watched));
        plat::guardUi([this] { pnlTipsResize(); });
    }
    return QWidget::eventFilter(watched, event);
}

// ------------------------------------------------------------------------------------------
// Start-up and shutdown

void TstStringTranslatorDialog::FormCreate()
{
    // 1. The program folder, ending in a delimiter (symbolic links resolved to the real folder).
    const QString canonical = QFileInfo(FPath).canonicalFilePath();
    FPath = QDir::fromNativeSeparators(canonical.isEmpty() ? FPath : canonical);
    if (!FPath.endsWith(u'/'))
        FPath += u'/';

    // 2. The database: shared, no login, never created when missing.
    ADOConnection1->close();
    try {
        ADOConnection1->open(databasePath());
        openViews();
    } catch (const plat::db::DbError &error) {
        // A file that opened but holds no string database (its tables missing) leaves the
        // views closed as surely as a missing file does: the window then has nothing to work
        // on, and the connection is let go.
        if (!tblTranslation->active()) {
            ADOConnection1->close();
            offerOnlyClosing(error.message());
        }
        throw;
    }
}

void TstStringTranslatorDialog::openViews()
{
    // 3. The language catalogue.
    FLanguageList = std::make_unique<QStringList>();
    FExtensionList = std::make_unique<QStringList>();
    UpdateLanguageList();

    // 4. The screenshot rows follow the translation view.
    FBitmapFileName.clear();
    tblScreenShot->open();

    // 5. The saved state. The views take the order now so that each opens once, in that order.
    LoadFromIniFile();
    tblTranslation->setIndexFieldNames(orderColumn(FCurrentOrder));
    tblEnglish->setIndexFieldNames(orderColumn(FCurrentOrder));

    CreatePopupMenu();                              // 6.
    SetTranslationLanguage(FCurrentLanguage);       // 7.
    {                                               // 8.
        const QSignalBlocker quiet(tbcStringSet);
        tbcStringSet->setCurrentIndex(FCurrentStringSet);
    }
    SetStringSet(FCurrentStringSet);
    SetStringIDNo(FCurrentStringIDNo);              // 9.
    SetOrder(FCurrentOrder);                        // 10.
    SetShowTips(FShowTips);                         // 11.
}

void TstStringTranslatorDialog::offerOnlyClosing(const QString &error)
{
    // Without a database every control would only report the closed connection: they are
    // disabled, and the context menu offers what still works.
    Panel3->setEnabled(false);
    pnlEntry->setEnabled(false);
    // A menu made before the failure would reach for the database as it opens.
    delete FPopupMenu;
    FLanguageMenu = nullptr;
    FOrderMenu = nullptr;
    FCurrentItem = nullptr;
    FPopupMenu = new QMenu(this);
    connect(FPopupMenu->addAction(QStringLiteral("Show Error")), &QAction::triggered, this,
            [error](bool) { plat::dialogs().showError(error); });
    connect(FPopupMenu->addAction(QStringLiteral("Close")), &QAction::triggered, this, [this](bool) { close(); });
}

void TstStringTranslatorDialog::postPendingEdit()
{
    if (tblTranslation->active())
        tblTranslation->checkBrowseMode();
}

void TstStringTranslatorDialog::closeEvent(QCloseEvent *event)
{
    // A typed translation is posted before the window goes; when that fails the window stays
    // open with the error shown, so the text can be corrected or cancelled.
    if (!plat::guardUi([this] { postPendingEdit(); })) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TstStringTranslatorDialog::FormDestroy()
{
    if (FClosingDown)
        return;
    FClosingDown = true;
    // A translation still pending (the window destroyed without a close) is posted; if the
    // database refuses it the error is shown and the edit dropped, as nothing can hold it now.
    if (!plat::guardUi([this] { postPendingEdit(); }))
        tblTranslation->cancel();
    if (FStateLoaded)
        plat::guardUi([this] { SaveToIniFile(); });
    FDefaultLanguageList.reset();
    FLanguageList.reset();
    FExtensionList.reset();
    tblScreenShot->close();
    tblEnglish->close();
    tblTranslation->close();
}

// ------------------------------------------------------------------------------------------
// Layout rules

void TstStringTranslatorDialog::pnlTipsResize()
{
    const int width = pnlEntry->width();
    layoutTranslationRow();
    if (!isVisible())
        return;
    DBNavigator1->move(width - DBNavigator1->width() - 8, DBNavigator1->y());
    DBNavigator2->move(DBNavigator1->x(), DBNavigator2->y());
    // The number ends 8 pixels left of the navigator, which would otherwise cover it (placed at
    // the panel's edge, the number sat under the navigator's buttons and could not be read).
    dbtIDNo->move(DBNavigator1->x() - QFontMetrics(dbtIDNo->font()).horizontalAdvance(dbtIDNo->text()) - 8,
                  dbtIDNo->y());
    Label8->move(std::max(495, width - QFontMetrics(Label8->font()).horizontalAdvance(Label8->text()) - 4),
                 Label8->y());
}

void TstStringTranslatorDialog::layoutTranslationRow()
{
    // Label, edit box and navigator share one row and must never overlap, whatever the
    // language's name: the box starts 10 pixels right of the label and ends 8 pixels left of
    // the navigator. A name too long to leave the box its minimum width is shortened with an
    // ellipsis; the label's tooltip then holds the whole caption.
    constexpr int minimumEditWidth = 150;
    const int navigatorLeft = pnlEntry->width() - DBNavigator2->width() - 8;
    const QFontMetrics metrics(lblTranslation->font());
    const int room = navigatorLeft - 8 - minimumEditWidth - 10 - lblTranslation->x();
    const QString caption = FTranslationName + FTranslationSuffix;
    QString shown = caption;
    if (metrics.horizontalAdvance(caption) > room)
        shown = metrics.elidedText(FTranslationName, Qt::ElideRight,
                                   std::max(0, room - metrics.horizontalAdvance(FTranslationSuffix)))
            + FTranslationSuffix;
    lblTranslation->setText(shown);
    lblTranslation->setToolTip(shown == caption ? QString() : caption);
    lblTranslation->adjustSize();
    const int left = lblTranslation->x() + lblTranslation->width() + 10;
    dbeTranslationString->setGeometry(left, dbeTranslationString->y(), std::max(0, navigatorLeft - 8 - left),
                                      dbeTranslationString->height());
    dbtEnglishString->move(left, dbtEnglishString->y());
}

void TstStringTranslatorDialog::SetShowTips(bool value)
{
    FShowTips = value;
    if (FPopupMenu && !FPopupMenu->actions().isEmpty())
        FPopupMenu->actions().last()->setChecked(value);
    pnlTips->setVisible(value);
}

void TstStringTranslatorDialog::ShowTipsClickEvent()
{
    SetShowTips(!FShowTips);
}

void TstStringTranslatorDialog::DisableTables()
{
    tblEnglish->disableControls();
    tblTranslation->disableControls();
}

void TstStringTranslatorDialog::EnableTables()
{
    tblEnglish->enableControls();
    tblTranslation->enableControls();
    tblTranslation->first();
}

// ------------------------------------------------------------------------------------------
// The string views

void TstStringTranslatorDialog::SetStringSet(TppStringSetType value)
{
    // A typed translation is posted before its view closes; a failing post stops the switch.
    postPendingEdit();
    FCurrentStringSet = value;
    tblEnglish->close();
    tblTranslation->close();
    tblEnglish->setTableName(ppStringSetTable(value));
    tblTranslation->setTableName(ppStringSetTable(value));
    tblTranslation->setFilter(translationFilter(FCurrentLanguage)); // a filter may name the set's table
    try {
        tblEnglish->open();
        tblTranslation->open();
    } catch (...) {
        // The set's figures are unknown: those of the set before must not stand for them, nor
        // the screenshot of the string shown before for a string of this set.
        RefreshProgress();
        RefreshScreenShot();
        throw;
    }
    workbenchViewChanged();
    // An empty grid for a language that another program deleted would look like a language
    // without strings: say what happened.
    if (tblTranslation->isEmpty() && !GetDefaultLanguageList().contains(FCurrentLanguage, Qt::CaseInsensitive)
        && !TstLanguageStore(*ADOConnection1).FindLanguage(FCurrentLanguage))
        plat::dialogs().warn(QStringLiteral("Language ") + FCurrentLanguage
                             + QStringLiteral(" is no longer in the string database: another program has deleted "
                                              "it. Choose another language from the Language menu."));
}

void TstStringTranslatorDialog::dsTranslationDataChange()
{
    if (FSettingSelection)
        return;
    FSettingSelection = true;
    try {
        if (!tblEnglish->active())
            tblEnglish->open();
        tblEnglish->first();
        const bool hasRow = tblTranslation->active() && !tblTranslation->isEmpty();
        bool found = false;
        if (hasRow) {
            const QVariant idNo = tblTranslation->fieldByName(QStringLiteral("IDNo")).value();
            found = tblEnglish->locate(QStringLiteral("Language;IDNo"), {QStringLiteral("lgEnglish"), idNo});
        }
        // A translation row without an English row shows no English text (not the text of the
        // first English row, which would be taken for this string's source). Without any
        // translation row the first English string stays visible, unless a filter emptied the
        // grid: then there is no string to translate, and no text or number to show for one.
        dsEnglish->setEnabled(hasRow ? found : FCurrentFilter == sfAllStrings);
    } catch (...) {
        FSettingSelection = false;
        throw;
    }
    FSettingSelection = false;
    workbenchRowChanged();

    const plat::db::Field *bitmap = tblScreenShot->active() && !tblScreenShot->eof()
                                        ? tblScreenShot->findField(QStringLiteral("BitmapFileName"))
                                        : nullptr;
    if (bitmap && !bitmap->isNull())
        FBitmapFileName = bitmap->asString();
    else
        FBitmapFileName.clear();
    RefreshScreenShot();
}

QString TstStringTranslatorDialog::orderColumn(int32_t order)
{
    return order == 0 ? QStringLiteral("IDNo") : QStringLiteral("String");
}
