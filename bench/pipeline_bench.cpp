// Walking a 100,000-row query through a dataset pipeline and reading two fields per record by
// name, beside the baseline of a bare forward-only Qt Sql loop over the same query reading the
// same two columns, in the same run. A third figure walks the pipeline taking and freeing a
// bookmark on every record: the bookmark cache must end empty and the peak memory must not grow
// with the records walked. The ratio pipeline / baseline is printed at the end (target: <= 3).
//
// The benchmark builds its own database in a temporary folder (the string-database schema,
// 100,000 strings of one language), so it needs nothing beside the program.
#include "report/data/ppDBPipe.h"
#include "bench/benchRatio.h"

#include "platform/db/dbConnection.h"
#include "platform/db/dbDataSource.h"
#include "platform/db/dbQuery.h"
#include "platform/db/fvLangSchema.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>

namespace {

constexpr int kRows = 100000;
const QString kSql = QStringLiteral("select string, idno, screenshot from fvPrint where language = 'lgCustom' order by string");

// The database: created once, removed at exit.
class BenchDatabase {
public:
    BenchDatabase()
    {
        QDir(FDir.path()).mkpath(QStringLiteral("Databases"));
        FPath = FDir.path() + QStringLiteral("/Databases/fvLang.mdb");
        plat::db::Connection connection;
        connection.open(FPath, plat::db::Connection::OpenMode::CreateNew);
        plat::db::fvlang::createSchema(connection);
        std::vector<plat::db::fvlang::StringRow> rows;
        rows.reserve(kRows);
        for (int i = 1; i <= kRows; ++i)
            rows.push_back({QStringLiteral("lgCustom"), i, QStringLiteral("String number %1").arg((i * 7919) % kRows),
                            QVariant(i % 3 == 0), QVariant(false), QStringLiteral("cst")});
        connection.beginTransaction();
        plat::db::fvlang::insertStringRows(connection, QStringLiteral("fvPrint"), rows);
        connection.commit();
    }
    const QString &Path() const { return FPath; }

private:
    QTemporaryDir FDir;
    QString FPath;
};

const BenchDatabase &database()
{
    static const BenchDatabase db;
    return db;
}

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Baseline: the query run by Qt Sql, forward only, reading the same two columns.
void BM_QtSqlBareLoop(benchmark::State &state)
{
    int64_t rows = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        db.setDatabaseName(database().Path());
        if (!db.open()) {
            state.SkipWithError("cannot open the database");
            return;
        }
        for (auto _ : state) {
            QSqlQuery query(db);
            query.setForwardOnly(true);
            query.exec(kSql);
            while (query.next()) {
                QString text = query.value(0).toString();
                int idno = query.value(1).toInt();
                benchmark::DoNotOptimize(text);
                benchmark::DoNotOptimize(idno);
                ++rows;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    state.SetItemsProcessed(rows);
}

struct Pipe {
    Pipe() : query(&connection)
    {
        connection.open(database().Path());
        query.setSql({kSql});
        source.setDataSet(&query);
        pipeline.SetDataSource(&source);
        pipeline.SetCloseDataSource(true);
    }
    plat::db::Connection connection;
    plat::db::Query query;
    plat::db::DataSource source;
    TppDBPipeline pipeline;
};

// Open (the query runs), walk to the end reading two fields by name, close.
void BM_PipelineTraversal(benchmark::State &state, bool bookmarks)
{
    Pipe pipe;
    TppDBPipeline &p = pipe.pipeline;
    const QString string = QStringLiteral("string");
    const QString idno = QStringLiteral("idno");
    int64_t rows = 0;
    long peakAfterFirst = 0;
    for (auto _ : state) {
        p.Open();
        p.First();
        while (!p.GetEOF()) {
            QString text = p.GetFieldAsString(string);
            int id = p.GetFieldValue(idno).toInt();
            benchmark::DoNotOptimize(text);
            benchmark::DoNotOptimize(id);
            if (bookmarks)
                p.FreeBookmark(p.GetBookmark());
            p.Next();
            ++rows;
        }
        p.Close();
        if (!peakAfterFirst)
            peakAfterFirst = peakKilobytes();
    }
    state.SetItemsProcessed(rows);
    if (bookmarks) {
        state.counters["cache_left"] = p.GetBookmarkCacheCount();
        state.counters["peak_growth_kB"] = static_cast<double>(peakKilobytes() - peakAfterFirst);
    }
}

BENCHMARK(BM_QtSqlBareLoop)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_PipelineTraversal, fields, false)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_PipelineTraversal, fields_and_bookmarks, true)->Unit(benchmark::kMillisecond)->MinTime(2.0);


} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter("BM_QtSqlBareLoop", 3.0);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
