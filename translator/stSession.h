#pragma once
// The string database as the main window works on it: the program's folders, the connection and
// the views on it (English texts, the translation being edited, the screenshot rows of the
// current string) with their data sources. It holds no widget and no command: the window binds
// its controls to the data sources, and the controllers move, filter and change the views.
//
// The views are built unopened; the screenshot rows follow the translation view through a
// master link on IDNo.

#include "platform/db/dbConnection.h"
#include "platform/db/dbDataSource.h"
#include "platform/db/dbTableView.h"
#include "platform/paths/ProgramFolders.h"

#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>

class TstSession {
public:
    // folders: where the program's data, the user's database and settings are.
    explicit TstSession(const plat::ProgramFolders &folders);
    // Everything in one folder: Databases/fvLang.mdb, the settings, Bitmaps/ and the report.
    explicit TstSession(const QString &programFolder);
    ~TstSession();
    TstSession(const TstSession &) = delete;
    TstSession &operator=(const TstSession &) = delete;

    // The user's folder made canonical (symbolic links resolved to the real folder), ending
    // in '/'.
    void ResolveProgramFolder();
    // Opens `database` (a file, or a server setting): shared, no login, never created when
    // missing. A connection opened before is closed first; a failure is raised as
    // plat::db::DbError.
    void Open(const QString &database);

    // Posts a typed translation; a refused post is raised and the edit stays.
    void PostPendingEdit();
    // The IDNo of the current translation row; null without one.
    QVariant CurrentIDNo() const;
    // The column the views are ordered by: 0 is IDNo, anything else String.
    static QString OrderColumn(int32_t order);
    // Suspends (and resumes, going to the first row) the controls bound to the two string views.
    void DisableTables();
    void EnableTables();
    // Closes the three views.
    void CloseViews();

    // The user's own folder (resource scripts, files the settings name relative to it), ending
    // in '/' once resolved; the program's data is read from FFolders.dataFolder.
    QString FPath;
    plat::ProgramFolders FFolders;

    // Declared before the views that use it.
    std::unique_ptr<plat::db::Connection> ADOConnection1;
    std::unique_ptr<plat::db::TableView> tblEnglish;
    std::unique_ptr<plat::db::TableView> tblTranslation;
    std::unique_ptr<plat::db::TableView> tblScreenShot;
    std::unique_ptr<plat::db::DataSource> dsEnglish;
    std::unique_ptr<plat::db::DataSource> dsTranslation;
};
