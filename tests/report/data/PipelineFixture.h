// A dataset pipeline over a query or table view on a test database, with the connection, dataset
// and data source it needs, torn down in the right order (pipeline first).
//
//   QueryPipe q(db.databasePath(), "select idno from fvPrint order by idno");
//   q.pipeline.Open();
#pragma once

#include "report/data/ppDBPipe.h"

#include "platform/db/dbConnection.h"
#include "platform/db/dbDataSource.h"
#include "platform/db/dbQuery.h"
#include "platform/db/dbTableView.h"

#include <QString>
#include <QStringList>

#include <memory>

// A dataset (query or table view) with its data source and a pipeline on it, sharing a connection.
template <class DatasetT>
struct PipeOn {
    explicit PipeOn(plat::db::Connection &connection, plat::Component *owner = nullptr)
        : dataset(&connection), pipeline(owner)
    {
        source.setDataSet(&dataset);
        pipeline.SetDataSource(&source);
    }
    DatasetT dataset;
    plat::db::DataSource source;
    TppDBPipeline pipeline;
};

// A pipeline over a query on its own connection to `path`.
struct QueryPipe {
    QueryPipe(const QString &path, const QString &sql, plat::Component *owner = nullptr)
    {
        connection.open(path);
        pipe = std::make_unique<PipeOn<plat::db::Query>>(connection, owner);
        pipe->dataset.setSql(sql.split(QLatin1Char('\n')));
    }
    plat::db::Connection connection;
    std::unique_ptr<PipeOn<plat::db::Query>> pipe;
    TppDBPipeline &pipeline() { return pipe->pipeline; }
    plat::db::Query &query() { return pipe->dataset; }
};
