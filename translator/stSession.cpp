/*
 * Builds the connection, three table views and two data sources, all unopened, and gives the main
 * window small operations over them. The English view holds only rows whose Language is lgEnglish,
 * ordered by IDNo; the translation view has no filter here. The screenshot view reads fvScreenShot
 * rows and, through its master link, follows the current row of the translation view. Open must
 * run before the views are opened, and the controllers open and move them.
 */
#include "translator/stSession.h"

#include <QDir>
#include <QFileInfo>

TstSession::TstSession(const QString &programFolder)
    : FPath(programFolder)
{
    // Made before any view, since each view is given its raw pointer; it stays unconnected until
    // Open.
    ADOConnection1 = std::make_unique<plat::db::Connection>();
    tblEnglish = std::make_unique<plat::db::TableView>(ADOConnection1.get());
    tblEnglish->setName(QStringLiteral("tblEnglish"));
    tblEnglish->setFilter(plat::db::Filter::equals(QStringLiteral("Language"), QStringLiteral("lgEnglish")));
    tblEnglish->setIndexFieldNames(QStringLiteral("IDNo"));
    tblTranslation = std::make_unique<plat::db::TableView>(ADOConnection1.get());
    tblTranslation->setName(QStringLiteral("tblTranslation"));
    tblTranslation->setIndexFieldNames(QStringLiteral("IDNo"));
    dsEnglish = std::make_unique<plat::db::DataSource>(tblEnglish.get());
    dsTranslation = std::make_unique<plat::db::DataSource>(tblTranslation.get());
    tblScreenShot = std::make_unique<plat::db::TableView>(ADOConnection1.get());
    tblScreenShot->setName(QStringLiteral("tblScreenShot"));
    tblScreenShot->setTableName(QStringLiteral("fvScreenShot"));
    tblScreenShot->setIndexFieldNames(QStringLiteral("StringIDNo"));
    // The view keeps only rows whose StringIDNo equals the IDNo of dsTranslation's current row, so
    // dsTranslation must already exist here.
    tblScreenShot->setMasterLink(dsTranslation.get(), QStringLiteral("IDNo"), QStringLiteral("StringIDNo"));
}

TstSession::~TstSession() = default;

void TstSession::ResolveProgramFolder()
{
    // canonicalFilePath is empty for a folder that cannot be resolved, so the path as given is
    // kept then; on Windows "C:\Prog" becomes "C:/Prog/".
    const QString canonical = QFileInfo(FPath).canonicalFilePath();
    FPath = QDir::fromNativeSeparators(canonical.isEmpty() ? FPath : canonical);
    if (!FPath.endsWith(u'/'))
        FPath += u'/';
}

void TstSession::Open(const QString &database)
{
    // Closing first lets a second Open replace the earlier database.
    ADOConnection1->close();
    ADOConnection1->open(database);
}

void TstSession::PostPendingEdit()
{
    // A closed view has no edit to post, so it is skipped.
    if (tblTranslation->active())
        tblTranslation->checkBrowseMode();
}

QVariant TstSession::CurrentIDNo() const
{
    // Null both for a closed view and for an empty one, so callers need check neither.
    return tblTranslation->active() && !tblTranslation->isEmpty() ? tblTranslation->fieldByName(QStringLiteral("IDNo")).value()
                                                                  : QVariant();
}

QString TstSession::OrderColumn(int32_t order)
{
    return order == 0 ? QStringLiteral("IDNo") : QStringLiteral("String");
}

void TstSession::DisableTables()
{
    // Pair each call with EnableTables, or the bound controls stay frozen.
    tblEnglish->disableControls();
    tblTranslation->disableControls();
}

void TstSession::EnableTables()
{
    tblEnglish->enableControls();
    tblTranslation->enableControls();
    // Moving to the first row after the controls resume makes them show it, and the screenshot
    // view follows it.
    tblTranslation->first();
}

void TstSession::CloseViews()
{
    tblScreenShot->close();
    tblEnglish->close();
    tblTranslation->close();
}
