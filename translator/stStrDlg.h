#pragma once
// The String Translator's main window. It owns the connection to the string database, the
// three views on it (English texts, the translation being edited, the screenshot rows of the
// current string), the grid of strings, the entry panel in which a translation is typed, the
// screenshot area and the context menu that carries every command. Creating the window runs
// the start-up sequence; an error there is shown and the window opens with what was set up.
//
// Event handlers keep the names the commands are known by (FormKeyDown, SetOrder ...); each is
// reached from the user interface through plat::guardUi, so an error ends in an error box.

#include "platform/db/dbConnection.h"
#include "platform/db/dbDataSource.h"
#include "platform/db/dbTableView.h"
#include "platform/paths/ProgramFolders.h"
#include "platform/ui/dbcontrols/DbEdit.h"
#include "platform/ui/dbcontrols/DbGrid.h"
#include "platform/ui/dbcontrols/DbNavigator.h"
#include "platform/ui/dbcontrols/DbText.h"
#include "translator/stRCFiles.h"
#include "translator/stStringSet.h"

#include "platform/text/TextEncoding.h"

#include <QHash>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QStatusBar;
class QScrollArea;
class QSplitter;
class QTabBar;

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

    // ---- start-up and layout
    void FormCreate();
    void FormDestroy();
    void DisableTables();
    void EnableTables();
    void pnlTipsResize();
    void SetShowTips(bool value);
    void ShowTipsClickEvent();
    // The context menu's "Print": a typed translation is posted first, then the "Print String
    // Sets" dialog is shown modally over the window's connection and freed when it closes.
    void PrintClickEvent();

    // ---- string database
    void SetStringSet(TppStringSetType value);
    void dsTranslationDataChange();
    // A post refused because another translator changed the string meanwhile: the user keeps
    // theirs or the typed text, knowingly. Other failures are raised (the edit stays).
    plat::db::PostErrorAction tblTranslationPostError(const plat::db::DbError &error);

    // ---- language catalogue
    QString ConvertLanguageName(const QString &name) const;
    QStringList &GetDefaultLanguageList();
    void UpdateLanguageList();
    QString GetLanguageExtForName(const QString &name);
    void CreateCustomLanguageList(QStringList &list);
    void UpdateLanguageMenu();
    void PopupMenuItemClickEvent(QAction *item);
    void SetTranslationLanguage(const QString &name);

    // ---- browsing, marking and ordering
    void CreatePopupMenu();
    void PopupMenuPopupEvent();
    void MarkStringClickEvent();
    void SetOrder(int32_t value);
    void tbcStringSetChange();
    void SetStringIDNo(int32_t id);
    void dbgTranslationDrawColumnCell(int row, int column, bool selected, QColor &background);
    void FormKeyDown(QKeyEvent *event);

    // ---- working state
    QString FBitmapFileName;
    QAction *FCurrentItem = nullptr;
    QString FCurrentLanguage = QStringLiteral("lgCustom");
    int32_t FCurrentOrder = 0;
    TppStringSetType FCurrentStringSet = ssPrint;
    int32_t FCurrentStringIDNo = -1;
    QMenu *FOrderMenu = nullptr;
    QString FPath; // the user's own folder: the database's, and where resource scripts go
    plat::ProgramFolders FFolders;
    QMenu *FPopupMenu = nullptr;
    QMenu *FLanguageMenu = nullptr;
    bool FSettingSelection = false;
    bool FMarking = false; // a mark is being posted (the conflict question speaks of marking)
    bool FShowTips = true;
    std::unique_ptr<QStringList> FLanguageList;
    std::unique_ptr<QStringList> FExtensionList;
    std::unique_ptr<QStringList> FDefaultLanguageList;

    // ---- database components (declared before the controls bound to them)
    std::unique_ptr<plat::db::Connection> ADOConnection1;
    std::unique_ptr<plat::db::TableView> tblEnglish;
    std::unique_ptr<plat::db::TableView> tblTranslation;
    std::unique_ptr<plat::db::TableView> tblScreenShot;
    std::unique_ptr<plat::db::DataSource> dsEnglish;
    std::unique_ptr<plat::db::DataSource> dsTranslation;

    // ---- controls (owned by their Qt parents)
    QWidget *Panel3 = nullptr;
    QTabBar *tbcStringSet = nullptr;
    plat::DbGrid *dbgTranslation = nullptr;
    QSplitter *Splitter1 = nullptr;
    QWidget *Panel2 = nullptr;
    QWidget *pnlTips = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label6 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label7 = nullptr;
    QLabel *Label8 = nullptr;
    QWidget *pnlEntry = nullptr;
    QLabel *lblEnglish = nullptr;
    plat::DbText *dbtEnglishString = nullptr;
    plat::DbText *dbtIDNo = nullptr;
    plat::DbNavigator *DBNavigator1 = nullptr;
    QLabel *lblTranslation = nullptr;
    plat::DbEdit *dbeTranslationString = nullptr;
    plat::DbNavigator *DBNavigator2 = nullptr;
    QScrollArea *ScrollBox1 = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createComponents();
    void createTipsPanel();
    void createEntryPanel();
    // Controls anchored to the right edge of their panel keep their distance to it.
    void anchorRight(QWidget *control, int designParentWidth);
    void applyAnchors(QWidget *panel);
    QString databasePath() const;
    static QString orderColumn(int32_t order);
    // Posts a pending edit of the translation view; an error is raised.
    void postPendingEdit();
    // Start-up steps 3 to 11, on the open database.
    void openViews();
    // After a start-up without a database: only the error and closing are offered.
    void offerOnlyClosing(const QString &error);
    // On a database that can only be read: why, as the caption and the disabled commands say it.
    QString readOnlyNotice() const;
    // Places the translation label, the edit box and the English text above it on the entry
    // panel's current width.
    void layoutTranslationRow();
    QString FTranslationName;   // display name of the target language
    QString FTranslationSuffix; // ", [ext]:" after it

    struct Anchor {
        QWidget *control;
        int rightMargin;
    };
    std::vector<Anchor> FAnchors;
    bool FClosingDown = false;

    // ==== Languages, resource scripts, screenshots, saved state ==============================
    // (stStrDlgLanguages.cpp, stStrDlgRC.cpp, stStrDlgScreenShot.cpp, stStrDlgState.cpp,
    // stStrDlgBatch.cpp)
public:
    // ---- adding and deleting languages
    void AddLanguageClickEvent();
    // Copies the English rows of every string set under the new name and extension; the new
    // language becomes the target language. A refused name or extension (empty, or already in
    // the catalogue) is shown in an error box; a database failure leaves no row of the language
    // and the window as it was, then reaches the error box.
    void AddNewLanguage(const QString &name, const QString &extension);
    void DeleteLanguageClickEvent();
    // Deletes the language's rows from every string set; the first language left in the
    // catalogue becomes the target language.
    void DeleteLanguage(const QString &name);

    // ---- resource scripts
    void GenerateRCFilesClickEventAnsi();
    void GenerateRCFilesClickEventUnicode();
    void GenerateRCFilesClickEvent();
    // Writes the four scripts of the target language in FEncoding's flavour into `folder`;
    // answers what each script holds (and which strings lost characters to the Ansi code page).
    std::vector<TstRCFileWritten> GenerateRCFiles(const QString &folder);
    void LoadRCFilesClickEvent();
    // Reads the scripts of `folder` into the target language, all or nothing; answers what each
    // script did (absent ones skipped).
    std::vector<TstRCFileLoaded> LoadRCFiles(const QString &folder);
    // Where the scripts are generated: the program folder, or, when it holds "/APP" (exact
    // letter case), the part before the first occurrence with its '/'.
    static QString RCFilesFolder(const QString &programFolder);

    // ---- screenshot
    // Shows the current string's screenshot with its callout, or the notice for a string that
    // is only used in messages (also when its picture cannot be loaded); nothing without a
    // current string.
    void RefreshScreenShot();

    // ---- saved state (fvLang.ini beside the program)
    void LoadFromIniFile();
    void SaveToIniFile();
    QString IniFileName() const;

    // The encoding of the last script written or read.
    plat::Encoding FEncoding = plat::Encoding::Ansi;
    QLabel *imgScreen = nullptr;
    QLabel *lblNoScreen = nullptr;

private:
    // Where a batch command found the window, so that it can put it back.
    struct TstWindowPlace {
        TppStringSetType StringSet;
        int32_t Order;
        QVariant IDNo; // of the current translation row; null when there was none
    };
    TstWindowPlace rememberPlace() const;
    // With the controls suspended: reopens the views of the remembered set (so they show what
    // the database now holds), applies the remembered order, resumes the controls and moves
    // to the remembered string.
    void resumeAt(const TstWindowPlace &place);
    // resumeAt after a failed command: a failure of the putting back gives way to the
    // command's own error, which is the one the user must see.
    void resumeAfterFailure(const TstWindowPlace &place) noexcept;
    void createScreenShotArea();

    // The settings file was read at start-up; only then does leaving write it, so a start-up
    // that failed earlier does not replace the saved state with defaults.
    bool FStateLoaded = false;

    // ==== The translator's workbench: find, filter, progress, checks, shortcuts, English column
    // (stStrDlgWorkbench.cpp, stStrDlgFind.cpp, stStrDlgFilter.cpp, stStrDlgProgress.cpp)
public:
    // ---- find: a bar over the grid; the database finds the hits of the current view
    void ShowFindBar();
    void HideFindBar();
    void FindNext();
    void FindPrevious();
    // The hits of `text` in the current view; moves to the first one.
    void FindText(const QString &text);
    QWidget *pnlFind = nullptr;
    QLineEdit *edtFind = nullptr;
    QLabel *lblFindCount = nullptr; // "n of m"
    QList<int32_t> FFindHits;       // IDNo of the hits, in the view's order
    int FFindIndex = -1;

    // ---- filter: which strings of the language the grid shows (a TstStringFilter value)
    void SetFilter(int32_t value);
    int32_t FCurrentFilter = 0;
    QComboBox *cbxFilter = nullptr;

    // ---- progress and checks
    // The status bar's figures for the current language and set.
    void RefreshProgress();
    void ProgressClickEvent();
    // The problems of the current translation, shown by a warning icon in the edit box and in
    // the status bar.
    void RefreshChecks();
    QStatusBar *sbStatus = nullptr;
    QLabel *lblProgress = nullptr;
    QLabel *lblProblems = nullptr;
    QAction *actProblems = nullptr; // the warning icon inside the edit box

    // ---- keyboard
    // Moves to the next string not marked translated, wrapping to the top with a note.
    void NextUnmarkedClickEvent();

    // ---- English beside the translation in the grid (saved with the window state)
    void SetShowEnglish(bool value);
    bool FShowEnglish = false;

    QMenuBar *mnuMain = nullptr;
    QAction *actFind = nullptr;
    QAction *actFindNext = nullptr;
    QAction *actFindPrevious = nullptr;
    QAction *actMark = nullptr;
    QAction *actNextUnmarked = nullptr;
    QAction *actShowEnglish = nullptr;
    QAction *actProgress = nullptr;
    QMenu *FFilterMenu = nullptr;

private:
    void createWorkbench();
    void createFindBar();
    // The view filter of the current set for `language` under FCurrentFilter.
    plat::db::Filter translationFilter(const QString &language);
    // Re-reads what depends on the set or the language (English texts, hits, figures).
    void workbenchViewChanged();
    // Follows the current string: its problems, and where it stands among the hits of the find.
    void workbenchRowChanged();
    // Marking under a filter that hides marked strings: the string leaves the view and the
    // cursor goes to the string that followed it (or preceded it, at the end).
    struct TstMarkPlace {
        QVariant Current, Next, Prior; // IDNo values; null when there is none
    };
    TstMarkPlace rememberMarkPlace() const;
    void keepPlaceAfterMark(const TstMarkPlace &place);
    void loadEnglishTexts();
    // The hits of `text` in the current view, asked of the database.
    QList<int32_t> findHits(const QString &text);
    void findStep(int direction);
    // Scrolls the grid so that the hit gone to stands whole in its middle.
    void showFindHit();
    // The hits asked again for the view as it is now, without moving.
    void refreshFindHits();
    void showFindCount();
    QVariant currentIDNo() const; // null without a current translation row
    QHash<int32_t, QString> FEnglishTexts; // IDNo -> English text of the current set, while shown
    bool FEditing = false;                 // the translation view was in edit or insert state
};
