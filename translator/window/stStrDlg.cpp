#include "translator/window/stStrDlg.h"

#include "translator/stAddLangDlg.h"
#include "translator/stDeleteLangDlg.h"
#include "translator/stProgressDlg.h"
#include "translator/stStringFilter.h"
#include "translator/stTranslationResultDlg.h"
#include "translator/stWordListDlg.h"
#include "translator/window/stFindBar.h"
#include "translator/window/stScreenShotArea.h"
#include "translator/window/stSpellEdit.h"
#include "translator/window/stStatusBar.h"
#include "translator/window/stSuggestionsPane.h"

#include "platform/graphics/Font.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"

#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QResizeEvent>
#include <QShortcut>
#include <QSplitter>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Sizes of the window as designed, at 96 pixels per inch.
constexpr int designClientWidth = 875;
constexpr int designClientHeight = 690;
constexpr int designLeftPanelWidth = 169;
constexpr int designSplitterWidth = 3;
constexpr int designRightWidth = designClientWidth - designLeftPanelWidth - designSplitterWidth;

// Columns of the grid: the number, optionally the English text, the translation.
constexpr int idNoColumnWidth = 40;
constexpr int englishColumnWidth = 150;
constexpr int stringColumnWidth = 200;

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
    : QWidget(parent),
      FSession(folders),
      FSelection(FSession),
      FBrowse(FSession, FSelection),
      FLanguages(FSession, FSelection),
      FScripts(FSession, FSelection),
      FTranslationFiles(FSession, FSelection),
      FFind(FSession, FSelection),
      FChecks(FSession, FSelection),
      FSpelling(FSession, FSelection),
      FEnglishColumn(FSession, FSelection),
      FScreenShots(FSession),
      FSuggestions(FSession, FSelection),
      FPrint(FSession),
      FWindowState(FSession)
{
    createComponents();
    connectControllers();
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
    dbgTranslation->setDataSource(FSession.dsTranslation.get());
    // Translated strings are silver; those still to do stay white.
    dbgTranslation->OnDrawColumnCell = [this](int row, int, bool selected, QColor &background) {
        if (!selected && dbgTranslation->gridModel().value(row, QStringLiteral("Translated")).toBool())
            background = QColor(0xC0, 0xC0, 0xC0);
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
    pnlSuggestions = new TstSuggestionsPane(Panel2);
    right->addWidget(pnlSuggestions);
    FScreenShotArea = new TstScreenShotArea(Panel2);
    ScrollBox1 = FScreenShotArea;
    imgScreen = FScreenShotArea->imgScreen;
    lblNoScreen = FScreenShotArea->lblNoScreen;
    right->addWidget(ScrollBox1, 1);

    Splitter1->addWidget(Panel3);
    Splitter1->addWidget(Panel2);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({designLeftPanelWidth, designRightWidth});

    pnlTips->installEventFilter(this);
    pnlEntry->installEventFilter(this);
    createMenuBar();
    createStatusBar();
    createFindBar();
}

void TstStringTranslatorDialog::createTipsPanel()
{
    pnlTips = new QWidget(Panel2);
    pnlTips->setFixedHeight(153);
    pnlTips->resize(designRightWidth, 153);
    addLabel(pnlTips, 8, 8,
             QStringLiteral("1. Right-click and select the language. (All strings which have not been "
                            "translated are shown in white.)"));
    addLabel(pnlTips, 8, 32, QStringLiteral("2. Use the edit box below to enter a translation for each string."));
    addLabel(pnlTips, 8, 55,
             QStringLiteral("3. After a string has been entered, hit the enter key to goto the next string."));
    addLabel(pnlTips, 8, 79,
             QStringLiteral("4. After all four string sets have been translated (Print, IDE Query and "
                            "Script), right-click and select 'Generate RC Files'."));
    addLabel(pnlTips, 8, 103,
             QStringLiteral("5. To create a new language, right-click and select \"Add Language\".  Enter a "
                            "language name and extension then follow the steps above."));
    addLabel(pnlTips, 8, 127,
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
    dbtEnglishString->setDataSource(FSession.dsEnglish.get());

    dbtIDNo = new plat::DbText(pnlEntry);
    dbtIDNo->setFont(windowFont(true));
    dbtIDNo->setAlignment(Qt::AlignRight | Qt::AlignTop);
    dbtIDNo->setGeometry(597, 8, 0, QFontMetrics(dbtIDNo->font()).height());
    dbtIDNo->setAutoSize(true);
    dbtIDNo->setDataField(QStringLiteral("IDNo"));
    dbtIDNo->setDataSource(FSession.dsEnglish.get());
    anchorRight(dbtIDNo, designRightWidth);

    DBNavigator1 = new plat::DbNavigator({plat::DbNavigator::nbPrior, plat::DbNavigator::nbNext}, pnlEntry);
    DBNavigator1->setGeometry(654, 4, 40, 22);
    DBNavigator1->setDataSource(FSession.dsTranslation.get());
    anchorRight(DBNavigator1, designRightWidth);

    lblTranslation = addLabel(pnlEntry, 8, 40, QString());

    dbeTranslationString = new plat::DbEdit(pnlEntry);
    dbeTranslationString->setGeometry(96, 35, 505, 21);
    dbeTranslationString->setDataField(QStringLiteral("String"));
    dbeTranslationString->setDataSource(FSession.dsTranslation.get());
    dbeTranslationString->OnKeyDown = [this](QKeyEvent *event) { FBrowse.KeyDown(event->key(), event->modifiers()); };
    FSpellEdit = new TstSpellEdit(dbeTranslationString);
    FSpellEdit->OnAddWord = [this](const QString &word) { FSpelling.AddWord(word); };

    DBNavigator2 = new plat::DbNavigator({plat::DbNavigator::nbPost, plat::DbNavigator::nbCancel}, pnlEntry);
    DBNavigator2->setGeometry(654, 35, 40, 22);
    DBNavigator2->setDataSource(FSession.dsTranslation.get());
    anchorRight(DBNavigator2, designRightWidth);
}

void TstStringTranslatorDialog::createMenuBar()
{
    auto action = [this](const QString &caption, const QKeySequence &key, auto handler) {
        auto *item = new QAction(caption, this);
        item->setShortcut(key);
        connect(item, &QAction::triggered, this, plat::guarded([handler](bool) { handler(); }));
        return item;
    };
    actFind = action(QStringLiteral("Find..."), QKeySequence(Qt::CTRL | Qt::Key_F), [this] { ShowFindBar(); });
    actFindNext = action(QStringLiteral("Find Next"), QKeySequence(Qt::Key_F3), [this] { FFind.FindNext(); });
    actFindPrevious =
        action(QStringLiteral("Find Previous"), QKeySequence(Qt::SHIFT | Qt::Key_F3), [this] { FFind.FindPrevious(); });
    actMark = action(QStringLiteral("Mark/UnMark String"), QKeySequence(Qt::CTRL | Qt::Key_M),
                     [this] { FBrowse.MarkString(); });
    actNextUnmarked = action(QStringLiteral("Next String Not Marked"), QKeySequence(Qt::CTRL | Qt::Key_Down),
                             [this] { FBrowse.NextUnmarked(); });
    actShowEnglish =
        action(QStringLiteral("English Column"), {}, [this] { SetShowEnglish(actShowEnglish->isChecked()); });
    actShowEnglish->setCheckable(true);
    actShowSuggestions =
        action(QStringLiteral("Suggestions"), {}, [this] { SetShowSuggestions(actShowSuggestions->isChecked()); });
    actShowSuggestions->setCheckable(true);
    actShowSuggestions->setChecked(FSuggestions.Shown());
    // Ctrl+1 ... Ctrl+5 take a suggestion wherever the focus is in the window.
    for (int number = 1; number <= TstSuggestionsPane::Lines; ++number) {
        auto *take = new QShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + number)), this);
        connect(take, &QShortcut::activated, this, plat::guarded([this, number] { TakeSuggestion(number); }));
    }
    actProgress = action(QStringLiteral("Progress..."), {}, [this] { showProgress(); });
    actExportTranslation = action(QStringLiteral("Export for Translation..."), {},
                                  [this] { FTranslationFiles.ExportForTranslationClickEvent(); });
    actImportTranslation = action(QStringLiteral("Import Translation..."), {},
                                  [this] { FTranslationFiles.ImportTranslationClickEvent(); });
    actWordList = action(QStringLiteral("Word List..."), {}, [this] { editWordList(); });

    mnuMain = new QMenuBar(this);
    QMenu *edit = mnuMain->addMenu(QStringLiteral("&Edit"));
    edit->addActions({actFind, actFindNext, actFindPrevious});
    edit->addSeparator();
    edit->addActions({actMark, actNextUnmarked});
    QMenu *view = mnuMain->addMenu(QStringLiteral("&View"));
    FFilterMenu = view->addMenu(QStringLiteral("Filter"));
    auto *filters = new QActionGroup(this);
    for (int i = 0; i < stStringFilterCount; ++i) {
        QAction *item = action(stStringFilterCaption(static_cast<TstStringFilter>(i)), {},
                               [this, i] { FSelection.SetFilter(i); });
        item->setCheckable(true);
        item->setChecked(i == FSelection.Filter());
        filters->addAction(item);
        FFilterMenu->addAction(item);
    }
    view->addAction(actShowEnglish);
    view->addAction(actShowSuggestions);
    QMenu *languages = mnuMain->addMenu(QStringLiteral("&Languages"));
    languages->addAction(actProgress);
    languages->addSeparator();
    languages->addActions({actExportTranslation, actImportTranslation});
    languages->addAction(actWordList);
    layout()->setMenuBar(mnuMain);
}

void TstStringTranslatorDialog::createStatusBar()
{
    auto *status = new TstStatusBar(this);
    sbStatus = status;
    lblProblems = status->lblProblems;
    lblProgress = status->lblProgress;
    cbxFilter = status->cbxFilter;
    connect(cbxFilter, &QComboBox::activated, this, plat::guarded([this](int index) { FSelection.SetFilter(index); }));
    layout()->setSpacing(0);
    layout()->addWidget(sbStatus);

    // The warning sits inside the edit box, before the text: it takes no room from the entry
    // line, and the box's far end may lie under the Post/Cancel buttons in a narrow window.
    actProblems = dbeTranslationString->addAction(stWarningIcon(), QLineEdit::LeadingPosition);
    actProblems->setVisible(false);
}

void TstStringTranslatorDialog::createFindBar()
{
    FFindBar = new TstFindBar(actFindPrevious, actFindNext, Panel3);
    pnlFind = FFindBar;
    edtFind = FFindBar->edtFind;
    lblFindCount = FFindBar->lblFindCount;
    connect(FFindBar->btnClose, &QToolButton::clicked, this, plat::guarded([this](bool) { HideFindBar(); }));
    // The text is kept however it changes; a search runs only for what the translator typed.
    connect(edtFind, &QLineEdit::textChanged, this, [this](const QString &text) { FFind.SetText(text); });
    connect(edtFind, &QLineEdit::textEdited, this, plat::guarded([this](const QString &text) { FFind.FindText(text); }));
    connect(edtFind, &QLineEdit::returnPressed, this, plat::guarded([this] { FFind.FindNext(); }));
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), pnlFind, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, plat::guarded([this] { HideFindBar(); }));

    static_cast<QVBoxLayout *>(Panel3->layout())->insertWidget(1, pnlFind);
    pnlFind->hide();
}

void TstStringTranslatorDialog::createPopupMenu()
{
    FPopupMenu = new QMenu(this);
    connect(FPopupMenu, &QMenu::aboutToShow, this, plat::guarded([this] { PopupMenuPopupEvent(); }));
    auto add = [this](QMenu *menu, const QString &caption, auto handler) {
        QAction *item = menu->addAction(caption);
        connect(item, &QAction::triggered, this, plat::guarded([handler](bool) { handler(); }));
        return item;
    };

    QAction *mark = add(FPopupMenu, QStringLiteral("Mark String"), [this] { FBrowse.MarkString(); });
    // The keys are the Edit menu's; the menu shows them beside its entries.
    mark->setShortcut(actMark->shortcut());
    mark->setShortcutContext(Qt::WidgetShortcut);
    FPopupMenu->addAction(actNextUnmarked);
    FPopupMenu->addSeparator();
    FLanguageMenu = FPopupMenu->addMenu(QStringLiteral("Language"));
    FPopupMenu->addSeparator();
    FOrderMenu = FPopupMenu->addMenu(QStringLiteral("Order By"));
    add(FOrderMenu, QStringLiteral("ID No."), [this] { FSelection.SetOrder(0); })->setCheckable(true);
    add(FOrderMenu, QStringLiteral("String"), [this] { FSelection.SetOrder(1); })->setCheckable(true);
    FPopupMenu->addSeparator();
    add(FPopupMenu, QStringLiteral("Generate RC Files - Ansi"),
        [this] { FScripts.GenerateRCFilesClickEvent(plat::Encoding::Ansi); });
    add(FPopupMenu, QStringLiteral("Generate RC Files - Unicode"),
        [this] { FScripts.GenerateRCFilesClickEvent(plat::Encoding::Utf16LE); });
    QAction *load = add(FPopupMenu, QStringLiteral("Load RC Files"), [this] { FScripts.LoadRCFilesClickEvent(); });
    updateLanguageMenu();
    FPopupMenu->addSeparator();
    QAction *addLanguageItem = add(FPopupMenu, QStringLiteral("Add New Language"), [this] { addLanguage(); });
    QAction *deleteLanguageItem = add(FPopupMenu, QStringLiteral("Delete Language"), [this] { deleteLanguage(); });
    add(FPopupMenu, QStringLiteral("Print"), [this] { FPrint.Print(this); });
    FPopupMenu->addSeparator();
    QAction *tips = add(FPopupMenu, QStringLiteral("Show Tips"), [this] { SetShowTips(!FShowTips); });
    tips->setCheckable(true);
    tips->setChecked(FShowTips);

    // A database that can only be read keeps its changing commands in place, disabled, with
    // the reason as their tip.
    if (FSession.ADOConnection1->isReadOnly()) {
        FPopupMenu->setToolTipsVisible(true);
        for (QAction *changing : {mark, load, addLanguageItem, deleteLanguageItem, actImportTranslation}) {
            changing->setEnabled(false);
            changing->setToolTip(readOnlyNotice());
        }
    }
}

// ------------------------------------------------------------------------------------------
// What the controllers tell the window

void TstStringTranslatorDialog::connectControllers()
{
    FSelection.OnLanguageChanged = [this](const QString &name) { showLanguage(name); };
    FSelection.OnOrderChanged = [this](int32_t order) {
        if (FOrderMenu) {
            const QList<QAction *> entries = FOrderMenu->actions();
            entries[0]->setChecked(order == 0);
            entries[1]->setChecked(order == 1);
        }
    };
    FSelection.OnViewChanged = [this] { viewChanged(); };
    FSelection.OnViewLost = [this] {
        FChecks.RefreshProgress();
        FScreenShots.Refresh();
    };
    FSelection.OnRowChanged = [this] { rowChanged(); };
    // A post (or a cancel) ends an edit: the figures may have changed, and so may the English
    // column's texts when English itself was edited.
    FSelection.OnEditEnded = [this] {
        FChecks.RefreshProgress();
        FEnglishColumn.TextEdited(FSelection.Language());
    };
    FBrowse.OnMarked = [this] { FChecks.RefreshProgress(); };
    FBrowse.OnStatusMessage = [this](const QString &message) { sbStatus->showMessage(message, 5000); };
    FLanguages.OnCatalogueChanged = [this] { updateLanguageMenu(); };
    FTranslationFiles.OnProgress = [this](int64_t done, int64_t total, const QString &what) {
        showTransferProgress(done, total, what);
    };
    FTranslationFiles.OnImported = [this](const TstImportResult &result) {
        TstTranslationResultDialog dialog(result, FLanguages.ConvertLanguageName(FSelection.Language()), this);
        dialog.exec();
    };
    FFind.OnCountChanged = [this](const QString &count) {
        if (count.isEmpty())
            lblFindCount->clear();
        else
            lblFindCount->setText(count);
    };
    FFind.OnHitReached = [this] {
        // The grid brings a row just inside its edge, where the hit can be taken for the last
        // row of the page or be cut off by the edge: shown in the middle, with rows around it.
        // The find bar may have just appeared and taken height from the grid: that comes first.
        Panel3->layout()->activate();
        const QModelIndex hit = dbgTranslation->currentIndex();
        if (hit.isValid())
            dbgTranslation->scrollTo(hit, QAbstractItemView::PositionAtCenter);
    };
    FFind.OnTextWanted = [this] { ShowFindBar(); };
    FChecks.OnProgressChanged = [this](const QString &progress) { TstStatusBar::SetText(lblProgress, progress); };
    FChecks.OnProblemsChanged = [this](const QStringList &reasons) {
        actProblems->setVisible(!reasons.isEmpty());
        // Rich text, escaped, so that a placeholder such as <page> shows as written.
        const QString lines = reasons.join(u'\n').toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"));
        actProblems->setToolTip(reasons.isEmpty() ? QString() : QStringLiteral("<qt>") + lines + QStringLiteral("</qt>"));
        TstStatusBar::SetText(lblProblems, reasons.isEmpty() ? QString()
                                                             : QStringLiteral("Check: ") + reasons.join(QStringLiteral("; ")));
    };
    FScreenShots.OnShown = [this](const TstScreenShotController::TstScreenShot &shot) { FScreenShotArea->Show(shot); };
    FSpelling.OnCheckerChanged = [this](const std::shared_ptr<TstSpellChecker> &checker) { FSpellEdit->SetChecker(checker); };
    FSpelling.OnEnglishChanged = [this](const QString &english) { FSpellEdit->SetEnglish(english); };
    FSpelling.OnNotChecked = [this](const QString &language, const QString &why) {
        sbStatus->showMessage(QStringLiteral("%1 is not checked for spelling: %2.").arg(FLanguages.ConvertLanguageName(language), why),
                              10000);
    };
    FSuggestions.OnChanged = [this](const std::vector<TstSuggestionsController::TstSuggestion> &suggestions,
                                    const QString &problem, bool looking) {
        pnlSuggestions->Show(suggestions, problem, looking);
    };
}

void TstStringTranslatorDialog::viewChanged()
{
    const int32_t filter = FSelection.Filter();
    {
        const QSignalBlocker quiet(cbxFilter);
        cbxFilter->setCurrentIndex(filter);
    }
    const QList<QAction *> filters = FFilterMenu->actions();
    if (filter >= 0 && filter < filters.size())
        filters.at(filter)->setChecked(true);
    FEnglishColumn.Refresh();
    FFind.Refresh();
    FChecks.RefreshProgress();
    FSpelling.Refresh();
}

void TstStringTranslatorDialog::rowChanged()
{
    FChecks.RefreshChecks();
    FFind.ShowCount();
    FScreenShots.Refresh();
    FSpelling.RowChanged();
    FSuggestions.Refresh();
}

void TstStringTranslatorDialog::showLanguage(const QString &name)
{
    const QString displayName = FLanguages.ConvertLanguageName(name);
    const QString extension = FLanguages.GetLanguageExtForName(name);
    FTranslationName = displayName;
    FTranslationSuffix = QStringLiteral(", [") + extension + QStringLiteral("]:");
    layoutTranslationRow();

    QString caption = QStringLiteral("Folvane String Translator [") + displayName + QStringLiteral(", ") + extension
        + QStringLiteral("]");
    if (FSession.ADOConnection1->isReadOnly())
        caption += QStringLiteral(" - ") + readOnlyNotice();
    setWindowTitle(caption);
}

QString TstStringTranslatorDialog::readOnlyNotice() const
{
    return QStringLiteral("read-only: ") + FSession.ADOConnection1->readOnlyReason();
}

// ------------------------------------------------------------------------------------------
// Menus

void TstStringTranslatorDialog::contextMenuEvent(QContextMenuEvent *event)
{
    if (FPopupMenu)
        FPopupMenu->popup(event->globalPos());
}

void TstStringTranslatorDialog::PopupMenuPopupEvent()
{
    // Another program (fvlang, a second window) may have added or deleted languages: the
    // submenu shows the catalogue as it is now.
    FLanguages.UpdateLanguageList();
    updateLanguageMenu();
    QAction *mark = FPopupMenu->actions().first();
    mark->setEnabled(FBrowse.CanMark());
    if (mark->isEnabled())
        mark->setText(FBrowse.MarkCaption());
}

void TstStringTranslatorDialog::updateLanguageMenu()
{
    FLanguageMenu->clear();
    FCurrentItem = nullptr;
    const QStringList &names = FLanguages.LanguageList();
    for (qsizetype i = 0; i < names.size(); ++i) {
        QAction *item = FLanguageMenu->addAction(FLanguages.ConvertLanguageName(names.at(i)));
        item->setData(static_cast<int>(i));
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, plat::guarded([this, item](bool) { languageChosen(item); }));
        if (names.at(i) == FSelection.Language()) {
            FCurrentItem = item;
            item->setChecked(true);
        }
    }
}

void TstStringTranslatorDialog::languageChosen(QAction *item)
{
    // A checkable entry toggles itself when triggered; the check mark is ours to set.
    if (item == FCurrentItem) {
        item->setChecked(true);
        return;
    }
    // A typed translation is stored before the view changes language; if that fails, the
    // language and its check mark stay as they were.
    try {
        FSession.PostPendingEdit();
    } catch (...) {
        item->setChecked(false);
        throw;
    }
    if (FCurrentItem)
        FCurrentItem->setChecked(false);
    FCurrentItem = item;
    item->setChecked(true);
    FSelection.ChooseLanguage(FLanguages.LanguageList().at(item->data().toInt()));
}

void TstStringTranslatorDialog::tbcStringSetChange()
{
    const auto wanted = static_cast<TppStringSetType>(tbcStringSet->currentIndex());
    try {
        FSelection.SetStringSet(wanted);
    } catch (...) {
        // The set did not change (a pending translation could not be stored): show its tab again.
        const QSignalBlocker quiet(tbcStringSet);
        tbcStringSet->setCurrentIndex(FSelection.StringSet());
        throw;
    }
}

void TstStringTranslatorDialog::addLanguage()
{
    TstAddLangDialog dialog(this);
    dialog.SetCatalogue(FLanguages.LanguageList(), FLanguages.ExtensionList());
    if (dialog.exec() == QDialog::Accepted)
        FLanguages.AddNewLanguage(dialog.LanguageName(), dialog.LanguageExt());
}

void TstStringTranslatorDialog::deleteLanguage()
{
    TstDeleteLangDialog dialog(this);
    QStringList custom;
    FLanguages.CreateCustomLanguageList(custom);
    dialog.SetLanguageList(custom);
    if (dialog.exec() == QDialog::Accepted)
        FLanguages.DeleteLanguage(dialog.DeleteLanguage());
}

void TstStringTranslatorDialog::showProgress()
{
    TstProgressDialog dialog(FChecks.AllLanguagesProgress(), FSelection.Language(),
                             [this](const QString &name) { return FLanguages.ConvertLanguageName(name); }, this);
    dialog.exec();
}

void TstStringTranslatorDialog::showTransferProgress(int64_t done, int64_t total, const QString &what)
{
    if (done >= total) {
        FTransferProgress.reset();
        return;
    }
    if (!FTransferProgress) {
        // Shown only when the work lasts: a small import is over before the bar would appear.
        FTransferProgress = std::make_unique<QProgressDialog>(what, QString(), 0, 0, this);
        FTransferProgress->setWindowTitle(QStringLiteral("Translation Files"));
        FTransferProgress->setWindowModality(Qt::WindowModal);
        FTransferProgress->setMinimumDuration(300);
    }
    FTransferProgress->setLabelText(what);
    FTransferProgress->setMaximum(static_cast<int>(total));
    FTransferProgress->setValue(static_cast<int>(done));
}

void TstStringTranslatorDialog::editWordList()
{
    const TstSpellingController::TstWordListContent content = FSpelling.WordList();
    TstWordListDialog dialog(this);
    dialog.SetLanguage(FLanguages.ConvertLanguageName(content.Language), content.Dictionary, content.Words);
    if (dialog.exec() == QDialog::Accepted)
        FSpelling.SetWordList(dialog.DictionaryName(), dialog.Words());
}

void TstStringTranslatorDialog::ShowFindBar()
{
    pnlFind->show();
    edtFind->setFocus();
    edtFind->selectAll();
}

void TstStringTranslatorDialog::HideFindBar()
{
    pnlFind->hide();
    dbeTranslationString->setFocus();
}

void TstStringTranslatorDialog::SetShowTips(bool value)
{
    FShowTips = value;
    if (FPopupMenu && !FPopupMenu->actions().isEmpty())
        FPopupMenu->actions().last()->setChecked(value);
    pnlTips->setVisible(value);
}

void TstStringTranslatorDialog::SetShowSuggestions(bool value)
{
    actShowSuggestions->setChecked(value);
    pnlSuggestions->setVisible(value);
    FSuggestions.SetShown(value);
}

void TstStringTranslatorDialog::TakeSuggestion(int number)
{
    const TstSuggestionsController::TstSuggestion *suggestion = FSuggestions.Suggestion(number);
    if (!suggestion || !dbeTranslationString->isEnabled() || dbeTranslationString->isReadOnly())
        return;
    // Inserted over the whole text, as typing it would: the row goes into edit and Enter posts it.
    dbeTranslationString->setFocus();
    dbeTranslationString->selectAll();
    dbeTranslationString->insert(suggestion->Translation);
}

void TstStringTranslatorDialog::SetShowEnglish(bool value)
{
    FEnglishColumn.SetShown(value);
    actShowEnglish->setChecked(value);
    std::vector<plat::DbGridColumn> columns{{QStringLiteral("IDNo"), idNoColumnWidth, {}}};
    if (value) {
        columns.push_back({QStringLiteral("English"), englishColumnWidth, [this](int row) {
                               return QVariant(FEnglishColumn.Text(
                                   dbgTranslation->gridModel().value(row, QStringLiteral("IDNo")).toInt()));
                           }});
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

// ------------------------------------------------------------------------------------------
// Keys

void TstStringTranslatorDialog::keyPressEvent(QKeyEvent *event)
{
    // The window's own keys only: a key a child control did not use (Enter in the edit box,
    // which ran the handler already) travels up here and must not act twice.
    QWidget *focus = QApplication::focusWidget();
    if (!focus || focus == this)
        plat::guardUi([&] { FBrowse.KeyDown(event->key(), event->modifiers()); });
    QWidget::keyPressEvent(event);
}

// ------------------------------------------------------------------------------------------
// Start-up and shutdown

void TstStringTranslatorDialog::FormCreate()
{
    // 1. The user's folder, ending in a delimiter (symbolic links resolved to the real folder).
    FSession.ResolveProgramFolder();

    // 2. The database: shared, no login, never created when missing.
    try {
        FSession.Open(FWindowState.DatabasePath());
        openViews();
    } catch (const plat::db::DbError &error) {
        // A file that opened but holds no string database (its tables missing) leaves the
        // views closed as surely as a missing file does: the window then has nothing to work
        // on, and the connection is let go.
        if (!FSession.tblTranslation->active()) {
            FSession.ADOConnection1->close();
            offerOnlyClosing(error.message());
        }
        throw;
    }
}

void TstStringTranslatorDialog::openViews()
{
    // 3. The language catalogue.
    FLanguages.UpdateLanguageList();

    // 4. The screenshot rows follow the translation view.
    FSession.tblScreenShot->open();

    // 5. The saved state. The views take the order now so that each opens once, in that order.
    applySavedState(FWindowState.Load(frameGeometry().height()));
    FSession.tblTranslation->setIndexFieldNames(TstSession::OrderColumn(FSelection.Order()));
    FSession.tblEnglish->setIndexFieldNames(TstSession::OrderColumn(FSelection.Order()));

    createPopupMenu();                                        // 6.
    FSelection.SetTranslationLanguage(FSelection.Language()); // 7.
    {                                                         // 8.
        const QSignalBlocker quiet(tbcStringSet);
        tbcStringSet->setCurrentIndex(FSelection.StringSet());
    }
    FSelection.SetStringSet(FSelection.StringSet());
    FSelection.SetStringIDNo(FSelection.StringIDNo());        // 9.
    FSelection.SetOrder(FSelection.Order());                  // 10.
    SetShowTips(FShowTips);                                   // 11.
}

void TstStringTranslatorDialog::applySavedState(const TstSavedState &saved)
{
    move(saved.Left, saved.Top);
    resize(saved.Width, saved.Height);
    if (saved.Maximized)
        setWindowState(QWidget::windowState() | Qt::WindowMaximized);
    FSelection.Restore(saved.Language, saved.Order, saved.StringSet, saved.StringIDNo, saved.Filter);
    FShowTips = saved.ShowTips;
    SetShowEnglish(saved.ShowEnglish);
    // The grid keeps the width the user dragged it to; the screenshot area takes the rest.
    if (saved.GridWidth > 0)
        Splitter1->setSizes({saved.GridWidth, std::max(1, saved.Width - saved.GridWidth - Splitter1->handleWidth())});
}

TstSavedState TstStringTranslatorDialog::stateToSave() const
{
    TstSavedState saved;
    const Qt::WindowStates states = QWidget::windowState();
    saved.Minimized = states.testFlag(Qt::WindowMinimized);
    saved.Maximized = states.testFlag(Qt::WindowMaximized);
    saved.Left = pos().x();
    saved.Top = pos().y();
    saved.Width = width();
    saved.Height = height();
    const plat::db::TableView &translation = *FSession.tblTranslation;
    const bool hasRow = translation.active() && !translation.isEmpty();
    saved.Language = FSelection.Language();
    saved.Order = FSelection.Order();
    saved.StringSet = FSelection.StringSet();
    saved.StringIDNo = hasRow ? translation.fieldByName(QStringLiteral("IDNo")).asInteger() : 0;
    saved.ShowTips = FShowTips;
    saved.Filter = FSelection.Filter();
    saved.ShowEnglish = FEnglishColumn.Shown();
    saved.GridWidth = Splitter1->sizes().value(0);
    return saved;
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

void TstStringTranslatorDialog::closeEvent(QCloseEvent *event)
{
    // A typed translation is posted before the window goes; when that fails the window stays
    // open with the error shown, so the text can be corrected or cancelled.
    if (!plat::guardUi([this] { FSession.PostPendingEdit(); })) {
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
    if (!plat::guardUi([this] { FSession.PostPendingEdit(); }))
        FSession.tblTranslation->cancel();
    if (FWindowState.Loaded())
        plat::guardUi([this] { FWindowState.Save(stateToSave()); });
    FSession.CloseViews();
}

// ------------------------------------------------------------------------------------------
// Layout rules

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
