// Opening a table view of one language's 5,000 strings and walking it, beside the same rows read
// with a raw SQLite statement and with a forward-only Qt Sql query in the same run; appending a
// language's 5,000 records of one set, beside raw prepared inserts; and locating each of 5,000
// strings by (Language, IDNo), beside one raw indexed lookup per string.
//
// Needs the benchmark database: bench/make_bench_db.sh <build dir> (it lands beside this program
// in Databases/fvLang.mdb; FV_BENCH_DB names another file).
#include "platform/db/dbConnection.h"
#include "platform/db/dbTableView.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>

namespace {

// Reads FV_BENCH_DB on every call; when it is unset or empty the database is taken from
// Databases/fvLang.mdb beside the executable, which is why main builds the QCoreApplication before
// anything asks for the path.
QString databasePath()
{
    const QString configured = qEnvironmentVariable("FV_BENCH_DB");
    return configured.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/Databases/fvLang.mdb")
                                : configured;
}

// Every read and locate benchmark filters on this language; the raw baselines bind it with
// SQLITE_STATIC, which is sound because a string literal outlives any statement.
const char *const kLanguage = "lgGerman";

// Our view: open (one SELECT into a snapshot), walk every record reading its text, close.
void TableViewOpenAndWalk(benchmark::State &state, const char *order)
{
    // Connection and view are set up once outside the timed loop, so only open, walk and close are
    // measured.
    plat::db::Connection connection;
    connection.open(databasePath());
    plat::db::TableView view(&connection);
    view.setTableName(QStringLiteral("fvPrint"));
    view.setFilter(plat::db::Filter::equals(QStringLiteral("Language"), QString::fromLatin1(kLanguage)));
    view.setIndexFieldNames(QString::fromLatin1(order));
    int64_t rows = 0;
    for (auto _ : state) {
        // Opening inside the loop makes each iteration pay for the snapshot SELECT, and the String
        // field is looked up again after each open.
        view.open();
        const plat::db::Field &text = view.fieldByName(QStringLiteral("String"));
        // rows accumulates over all iterations, so SetItemsProcessed reports a per-row rate: for
        // example, 20 iterations of 5,000 rows give 100,000 items.
        for (view.first(); !view.eof(); view.next()) {
            QString value = text.asString();
            // Keeps the per-row string conversion from being optimised away.
            benchmark::DoNotOptimize(value);
            ++rows;
        }
        view.close();
    }
    state.SetItemsProcessed(rows);
}

// Baseline: the same rows with a raw prepared statement, every column read.
void RawSqliteSelect(benchmark::State &state, const char *order)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(databasePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.SkipWithError("cannot open the benchmark database");
        sqlite3_close(db);
        return;
    }
    // The ORDER BY text is spliced in from the capture argument, so the by_id and by_string
    // variants pass already quoted identifiers.
    const QByteArray sql = QStringLiteral("SELECT rowid, \"Language\", \"IDNo\", \"String\", \"ScreenShot\", "
                                          "\"Translated\", \"Extension\" FROM fvPrint WHERE \"Language\" = ? ORDER BY %1")
                               .arg(QString::fromLatin1(order))
                               .toUtf8();
    int64_t rows = 0;
    for (auto _ : state) {
        sqlite3_stmt *stmt = nullptr;
        // The statement is prepared afresh each iteration, matching the view's per-iteration open,
        // and finalized at the end of it.
        sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
        sqlite3_bind_text(stmt, 1, kLanguage, -1, SQLITE_STATIC);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            // Touching all seven columns makes SQLite produce every value, as the view's snapshot
            // reads whole rows; column 3 (String) is then converted to a QString like the view's
            // asString.
            for (int c = 0; c < 7; ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
            QString value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 3)));
            benchmark::DoNotOptimize(value);
            ++rows;
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    state.SetItemsProcessed(rows);
}

// Baseline: the same rows through Qt Sql's forward-only query.
void QtSqlSelect(benchmark::State &state, const char *order)
{
    // The counter lives outside the inner scope because the database handle and every query must
    // be destroyed before removeDatabase, or Qt warns that the connection is still in use.
    int64_t rows = 0;
    {
        // A named connection, so Qt's default connection is left alone and can be removed by name
        // afterwards.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        db.setDatabaseName(databasePath());
        db.open();
        for (auto _ : state) {
            QSqlQuery query(db);
            // Forward-only stops Qt from caching rows for backward navigation, the cheapest way Qt
            // Sql can read them.
            query.setForwardOnly(true);
            query.prepare(QStringLiteral("SELECT rowid, \"Language\", \"IDNo\", \"String\", \"ScreenShot\", "
                                         "\"Translated\", \"Extension\" FROM fvPrint WHERE \"Language\" = ? ORDER BY %1")
                              .arg(QString::fromLatin1(order)));
            query.addBindValue(QString::fromLatin1(kLanguage));
            query.exec();
            while (query.next()) {
                QString value = query.value(3).toString();
                benchmark::DoNotOptimize(value);
                ++rows;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    state.SetItemsProcessed(rows);
}

// Adding a language, one set: 5,000 appended and posted records in one transaction (rolled back,
// so the database stays as built).
void TableViewAppend(benchmark::State &state)
{
    plat::db::Connection connection;
    connection.open(databasePath());
    plat::db::TableView view(&connection);
    view.setTableName(QStringLiteral("fvPrint"));
    // Filtering on lgBench keeps the view's snapshot to the records appended here rather than
    // loading a whole language.
    view.setFilter(plat::db::Filter::equals(QStringLiteral("Language"), QStringLiteral("lgBench")));
    view.open();
    // The field references are taken once and reused for all 5,000 records of every iteration.
    plat::db::Field &language = view.fieldByName(QStringLiteral("Language"));
    plat::db::Field &id = view.fieldByName(QStringLiteral("IDNo"));
    plat::db::Field &text = view.fieldByName(QStringLiteral("String"));
    plat::db::Field &translated = view.fieldByName(QStringLiteral("Translated"));
    plat::db::Field &extension = view.fieldByName(QStringLiteral("Extension"));
    const QString name = QStringLiteral("lgBench");
    const QString ext = QStringLiteral("bch");
    const QString sample = QStringLiteral("Print preview of the report page");
    int64_t rows = 0;
    for (auto _ : state) {
        // One transaction per iteration covers all 5,000 append/post pairs; the rollback undoes
        // them so the database stays as built.
        connection.beginTransaction();
        for (int i = 1; i <= 5000; ++i) {
            view.append();
            language.setAsString(name);
            id.setAsInteger(i);
            text.setAsString(sample);
            translated.setAsBoolean(false);
            extension.setAsString(ext);
            view.post();
            ++rows;
        }
        connection.rollback();
        // Bringing the view back in line with the table after the rollback is kept out of the
        // timed part.
        state.PauseTiming();
        view.refresh();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(rows);
}

// Baseline: the same inserts through one raw prepared statement.
void RawSqliteInsert(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(databasePath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        state.SkipWithError("cannot open the benchmark database");
        sqlite3_close(db);
        return;
    }
    int64_t rows = 0;
    for (auto _ : state) {
        // IMMEDIATE takes the write lock at the start instead of at the first insert; the ROLLBACK
        // below leaves the file unchanged.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO fvPrint (Language, IDNo, String, Translated, Extension) VALUES (?, ?, ?, ?, ?)",
                           -1, &stmt, nullptr);
        for (int i = 1; i <= 5000; ++i) {
            // Every parameter is bound again for each row, mirroring the view setting each field;
            // sqlite3_reset then readies the same statement for the next row.
            sqlite3_bind_text(stmt, 1, "lgBench", -1, SQLITE_STATIC);
            sqlite3_bind_int(stmt, 2, i);
            sqlite3_bind_text(stmt, 3, "Print preview of the report page", -1, SQLITE_STATIC);
            sqlite3_bind_int(stmt, 4, 0);
            sqlite3_bind_text(stmt, 5, "bch", -1, SQLITE_STATIC);
            sqlite3_step(stmt);
            sqlite3_reset(stmt);
            ++rows;
        }
        sqlite3_finalize(stmt);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
    state.SetItemsProcessed(rows);
}

// Loading a resource script: every string of the open view found by (Language, IDNo) once.
void TableViewLocateEach(benchmark::State &state)
{
    plat::db::Connection connection;
    connection.open(databasePath());
    plat::db::TableView view(&connection);
    view.setTableName(QStringLiteral("fvPrint"));
    view.setFilter(plat::db::Filter::equals(QStringLiteral("Language"), QString::fromLatin1(kLanguage)));
    // The view is ordered by String, so its order does not follow (Language, IDNo) and each locate
    // has to find its record by value.
    view.setIndexFieldNames(QStringLiteral("String"));
    view.open();
    const QString language = QString::fromLatin1(kLanguage);
    int64_t found = 0;
    for (auto _ : state) {
        for (int id = 1; id <= 5000; ++id)
            found += view.locate(QStringLiteral("Language;IDNo"), {language, id}) ? 1 : 0;
    }
    state.SetItemsProcessed(found);
}

// Baseline: the same 5,000 rows found by a raw indexed SELECT each.
void RawSqliteLookupEach(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(databasePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.SkipWithError("cannot open the benchmark database");
        sqlite3_close(db);
        return;
    }
    sqlite3_stmt *stmt = nullptr;
    // Prepared once outside the loop and selecting only rowid, so each lookup costs just bind,
    // step and reset.
    sqlite3_prepare_v2(db, "SELECT rowid FROM fvPrint WHERE Language = ? AND IDNo = ?", -1, &stmt, nullptr);
    int64_t found = 0;
    for (auto _ : state) {
        for (int id = 1; id <= 5000; ++id) {
            sqlite3_bind_text(stmt, 1, kLanguage, -1, SQLITE_STATIC);
            sqlite3_bind_int(stmt, 2, id);
            // SQLITE_ROW on the first step means the row exists; the reset lets the statement run
            // again with the next bindings.
            found += sqlite3_step(stmt) == SQLITE_ROW ? 1 : 0;
            sqlite3_reset(stmt);
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    state.SetItemsProcessed(found);
}

} // namespace

// Registration order is run order: lookups, then inserts, then the two sort orders of the walk,
// each reported in milliseconds.
BENCHMARK(TableViewLocateEach)->Unit(benchmark::kMillisecond);
BENCHMARK(RawSqliteLookupEach)->Unit(benchmark::kMillisecond);
BENCHMARK(TableViewAppend)->Unit(benchmark::kMillisecond);
BENCHMARK(RawSqliteInsert)->Unit(benchmark::kMillisecond);
// The view takes a bare field name for its order, while the raw and Qt Sql baselines get a quoted
// identifier spliced into their SQL.
BENCHMARK_CAPTURE(TableViewOpenAndWalk, by_id, "IDNo")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RawSqliteSelect, by_id, "\"IDNo\"")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(QtSqlSelect, by_id, "\"IDNo\"")->Unit(benchmark::kMillisecond);
// Text order: our view uses the case-insensitive Unicode collation; the baselines sort binary.
BENCHMARK_CAPTURE(TableViewOpenAndWalk, by_string, "String")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RawSqliteSelect, by_string, "\"String\"")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(QtSqlSelect, by_string, "\"String\"")->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Stops with exit code 1 before any benchmark runs, so a missing database gives one clear
    // message instead of a run of skipped or failing benchmarks.
    if (!QFileInfo::exists(databasePath())) {
        std::fprintf(stderr, "No benchmark database at %s: run bench/make_bench_db.sh <build dir> first\n",
                     qPrintable(databasePath()));
        return 1;
    }
    // Initialize may strip benchmark flags from argc and argv; QCoreApplication has already been
    // built with the full command line.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
