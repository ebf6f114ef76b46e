// What the report benchmarks share: a String Sets database of N generated rows, the stored String
// Sets definition, and that definition opened over a query of the database as the translator's
// dialog opens it (form, connection, query, data source, pipeline and report alive together).
#pragma once

#include "components/myChkBox.h"
#include "report/data/ppDBPipe.h"
#include "report/engine/ppReport.h"
#include "report/publish/ppDrwCmd.h"

#include "platform/db/dbConnection.h"
#include "platform/db/dbDataSource.h"
#include "platform/db/dbQuery.h"
#include "platform/db/fvLangSchema.h"
#include "platform/graphics/Screen.h"
#include "platform/streaming/ObjectStream.h"

#include <QFile>

#include <cstdio>

#include <memory>
#include <vector>

// Creates `path` holding `rows` Print strings of lgCustom, written in blocks of 10,000.
inline void makeStringSetsDatabase(const QString &path, int rows)
{
    plat::db::Connection connection;
    connection.open(path, plat::db::Connection::OpenMode::CreateNew);
    plat::db::fvlang::createSchema(connection);
    connection.beginTransaction();
    std::vector<plat::db::fvlang::StringRow> strings;
    for (int first = 1; first <= rows; first += 10000) {
        strings.clear();
        for (int i = first; i < first + 10000 && i <= rows; ++i)
            strings.push_back({QStringLiteral("lgCustom"), i,
                               QStringLiteral("Customer name for row number %1").arg(i, 11, 10, QLatin1Char('0')),
                               QVariant(i % 3 == 0), QVariant(false), QStringLiteral("cst")});
        plat::db::fvlang::insertStringRows(connection, QStringLiteral("fvPrint"), strings);
    }
    connection.commit();
}

// The stored String Sets definition of the source tree, or empty (with a message) when it cannot
// be read. Called once the application exists: texts are measured at 96 pixels per inch, and the
// classes the definition holds are registered first, the application's check box among them.
inline QByteArray readStringSetsDefinition()
{
    plat::SetScreenPixelsPerInch(96);
    ppRegisterReportClasses();
    ppRegisterDrawCommandClasses();
    myRegisterCheckBoxes();
    QFile file(QStringLiteral(FV_SOURCE_DIR "/translator/stReport.fvr"));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read the String Sets definition %s\n", qPrintable(file.fileName()));
        return {};
    }
    return file.readAll();
}

// The definition read over (members are destroyed report first, then what it reads) `sql` (lines separated by "\n") on the database at `databasePath`.
struct StringSetsReport {
    plat::Component form;
    plat::db::Connection connection;
    plat::db::Query query{&connection};
    plat::db::DataSource source;
    std::unique_ptr<TppDBPipeline> pipeline;
    std::unique_ptr<TppReport> report;

    StringSetsReport(const QString &databasePath, const QString &sql, const QByteArray &definition)
    {
        connection.open(databasePath);
        query.setSql(sql.split(QLatin1Char('\n')));
        source.setDataSet(&query);
        pipeline = std::make_unique<TppDBPipeline>(&form);
        pipeline->SetName(QStringLiteral("ppBDEPipeline1"));
        pipeline->SetDataSource(&source);
        report = plat::ReadObjectTextAs<TppReport>(definition, &form);
    }
};
