#pragma once
// The String Translator's main window: the view. It lays out the grid of strings under the
// string-set tabs, the tips, the entry panel in which a translation is typed, the screenshot
// area, the find bar, the menu bar, the status bar and the context menu that carries every
// command, and wires them to the controllers that do the work and own its state. Creating the
// window runs the start-up sequence; an error there is shown and the window opens with what was
// set up.
//
// Every command reaches its controller through plat::guardUi, so an error ends in an error box.
// A controller never reaches for a control: it tells the window what to show through its
// events, which this window connects when it is built.

#include "translator/controllers/stBrowseController.h"
#include "translator/controllers/stChecksController.h"
#include "translator/controllers/stEnglishColumnController.h"
#include "translator/controllers/stFindController.h"
#include "translator/controllers/stLanguagesController.h"
#include "translator/controllers/stPrintController.h"
#include "translator/controllers/stScreenShotController.h"
#include "translator/controllers/stScriptsController.h"
#include "translator/controllers/stSelectionController.h"
#include "translator/controllers/stTranslationFilesController.h"
#include "translator/controllers/stSpellingController.h"
#include "translator/controllers/stSuggestionsController.h"
#include "translator/controllers/stWindowStateController.h"
#include "translator/stSession.h"

#include "platform/ui/dbcontrols/DbEdit.h"
#include "platform/ui/dbcontrols/DbGrid.h"
#include "platform/ui/dbcontrols/DbNavigator.h"
#include "platform/ui/dbcontrols/DbText.h"

#include <QWidget>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QProgressDialog;
class QStatusBar;
class QScrollArea;
class QSplitter;
class QTabBar;
class TstFindBar;
class TstScreenShotArea;
class TstSpellEdit;
class TstStatusBar;
class TstSuggestionsPane;

class TstStringTranslatorDialog : public QWidget {
public:
    // When the start-up sequence runs: with the window's creation, or when the creator calls
    // FormCreate (after attaching to the connection, e.g. to log its statements).
    enum class Start { Now, Later };

    // programDir: the folder holding Databases/fvLang.mdb and fvLang.ini; empty means the
    // running program's folders (beside it, or the user's folders of an installed program).
    explicit TstStringTranslatorDialog(const QString &programDir = {}, Start start = Start::Now,
                                       QWidget *parent = nullptr);
    explicit TstStringTranslatorDialog(const plat::ProgramFolders &folders, Start start = Start::Now,
                                       QWidget *parent = nullptr);
    ~TstStringTranslatorDialog() override;

    // ---- start-up
    void FormCreate();
    void FormDestroy();

    // ---- the model and the controllers behind the window
    TstSession &session() { return FSession; }
    TstSelectionController &selection() { return FSelection; }
    TstBrowseController &browsing() { return FBrowse; }
    TstLanguagesController &languages() { return FLanguages; }
    TstScriptsController &scripts() { return FScripts; }
    TstTranslationFilesController &translationFiles() { return FTranslationFiles; }
    TstFindController &finding() { return FFind; }
    TstChecksController &checks() { return FChecks; }
    TstSpellingController &spelling() { return FSpelling; }
    TstEnglishColumnController &englishColumn() { return FEnglishColumn; }
    TstScreenShotController &screenShots() { return FScreenShots; }
    TstSuggestionsController &suggestions() { return FSuggestions; }
    TstWindowStateController &savedState() { return FWindowState; }

    // ---- view commands the menus and keys reach
    void SetShowTips(bool value);
    void PopupMenuPopupEvent();
    void ShowFindBar();
    void HideFindBar();
    void SetShowEnglish(bool value);
    void SetShowSuggestions(bool value);
    // Puts suggestion `number` (1 to 5) into the edit box as if typed; posted with Enter.
    void TakeSuggestion(int number);

    // ---- menus
    QMenu *FPopupMenu = nullptr;
    QMenu *FLanguageMenu = nullptr;
    QMenu *FOrderMenu = nullptr;
    QMenu *FFilterMenu = nullptr;
    QAction *FCurrentItem = nullptr; // the checked entry of the language submenu
    bool FShowTips = true;
    QMenuBar *mnuMain = nullptr;
    QAction *actFind = nullptr;
    QAction *actFindNext = nullptr;
    QAction *actFindPrevious = nullptr;
    QAction *actMark = nullptr;
    QAction *actNextUnmarked = nullptr;
    QAction *actShowEnglish = nullptr;
    QAction *actShowSuggestions = nullptr;
    QAction *actProgress = nullptr;
    QAction *actExportTranslation = nullptr;
    QAction *actImportTranslation = nullptr;
    QAction *actWordList = nullptr;

    // ---- controls (owned by their Qt parents)
    QWidget *Panel3 = nullptr;
    QTabBar *tbcStringSet = nullptr;
    plat::DbGrid *dbgTranslation = nullptr;
    QSplitter *Splitter1 = nullptr;
    QWidget *Panel2 = nullptr;
    QWidget *pnlTips = nullptr;
    QLabel *Label8 = nullptr;
    QWidget *pnlEntry = nullptr;
    QLabel *lblEnglish = nullptr;
    plat::DbText *dbtEnglishString = nullptr;
    plat::DbText *dbtIDNo = nullptr;
    plat::DbNavigator *DBNavigator1 = nullptr;
    QLabel *lblTranslation = nullptr;
    plat::DbEdit *dbeTranslationString = nullptr;
    TstSpellEdit *FSpellEdit = nullptr; // the underline and spelling menu of dbeTranslationString
    plat::DbNavigator *DBNavigator2 = nullptr;
    QScrollArea *ScrollBox1 = nullptr;
    QLabel *imgScreen = nullptr;
    QLabel *lblNoScreen = nullptr;
    QWidget *pnlFind = nullptr;
    QLineEdit *edtFind = nullptr;
    QLabel *lblFindCount = nullptr; // "n of m"
    QStatusBar *sbStatus = nullptr;
    QLabel *lblProgress = nullptr;
    QLabel *lblProblems = nullptr;
    QComboBox *cbxFilter = nullptr;
    QAction *actProblems = nullptr; // the warning icon inside the edit box
    TstSuggestionsPane *pnlSuggestions = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createComponents();
    void createTipsPanel();
    void createEntryPanel();
    void createMenuBar();
    void createStatusBar();
    void createFindBar();
    void createPopupMenu();
    void connectControllers();
    // Controls anchored to the right edge of their panel keep their distance to it.
    void anchorRight(QWidget *control, int designParentWidth);
    void applyAnchors(QWidget *panel);
    void pnlTipsResize();
    // Places the translation label, the edit box and the English text above it on the entry
    // panel's current width.
    void layoutTranslationRow();
    void showLanguage(const QString &name);
    void updateLanguageMenu();
    void languageChosen(QAction *item);
    void tbcStringSetChange();
    // Start-up steps 3 to 11, on the open database.
    void openViews();
    void applySavedState(const TstSavedState &saved);
    TstSavedState stateToSave() const;
    // After a start-up without a database: only the error and closing are offered.
    void offerOnlyClosing(const QString &error);
    // On a database that can only be read: why, as the caption and the disabled commands say it.
    QString readOnlyNotice() const;
    void addLanguage();
    void deleteLanguage();
    void showProgress();
    // The progress of an export or import of translation files; `done` == `total` ends it.
    void showTransferProgress(int64_t done, int64_t total, const QString &what);
    void editWordList();
    void viewChanged();
    void rowChanged();

    // Declared in the order they are built: each controller refers to those above it.
    TstSession FSession;
    TstSelectionController FSelection;
    TstBrowseController FBrowse;
    TstLanguagesController FLanguages;
    TstScriptsController FScripts;
    TstTranslationFilesController FTranslationFiles;
    TstFindController FFind;
    TstChecksController FChecks;
    TstSpellingController FSpelling;
    TstEnglishColumnController FEnglishColumn;
    TstScreenShotController FScreenShots;
    TstSuggestionsController FSuggestions;
    TstPrintController FPrint;
    TstWindowStateController FWindowState;

    std::unique_ptr<QProgressDialog> FTransferProgress;
    TstFindBar *FFindBar = nullptr;
    TstScreenShotArea *FScreenShotArea = nullptr;
    QString FTranslationName;   // display name of the target language
    QString FTranslationSuffix; // ", [ext]:" after it
    struct Anchor {
        QWidget *control;
        int rightMargin;
    };
    std::vector<Anchor> FAnchors;
    bool FClosingDown = false;
};
