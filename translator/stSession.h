#pragma once
// The string database as the main window works on it: the program folder, the connection and
// the views on it (English texts, the translation being edited, the screenshot rows of the
// current string) with their data sources. It holds no widget and no command: the window binds
// its controls to the data sources, and the controllers move, filter and change the views.
//
// The views are built unopened; the screenshot rows follow the translation view through a
// master link on IDNo.

#include "platform/db/dbConnection.h"
#include "platform/db/dbDataSource.h"
#include "platform/db/dbTableView.h"

#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>

class TstSession {
public:
    // programFolder: the folder holding Databases/fvLang.mdb and the settings; Open makes it
    // canonical and ends it with '/'.
    explicit TstSession(const QString &programFolder);
    ~TstSession();
    TstSession(const TstSession &) = delete;
    TstSession &operator=(const TstSession &) = delete;

    // The program folder made canonical (symbolic links resolved to the real folder), ending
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

    QString FPath; // the program folder, ending in '/' once resolved

    // Declared before the views that use it.
    std::unique_ptr<plat::db::Connection> ADOConnection1;
    std::unique_ptr<plat::db::TableView> tblEnglish;
    std::unique_ptr<plat::db::TableView> tblTranslation;
    std::unique_ptr<plat::db::TableView> tblScreenShot;
    std::unique_ptr<plat::db::DataSource> dsEnglish;
    std::unique_ptr<plat::db::DataSource> dsTranslation;
};
