// Adding a language to the benchmark database (5,000 strings per set, 20,000 rows copied): the
// translator's AddNewLanguage (catalogue check and one INSERT ... SELECT per set, one transaction)
// beside the bare copy a raw SQLite connection does with the same four INSERT ... SELECT
// statements in one transaction, measured in the same run on the same file. The language is
// deleted again between iterations, outside the timing. The ratio is printed at the end.
//
// Needs the benchmark database: bench/make_bench_db.sh <build dir> (it lands beside this program
// in Databases/fvLang.mdb; FV_BENCH_DB names another file). The benchmark works on a copy.
#include "translator/stLanguageStore.h"
#include "bench/benchRatio.h"

#include "platform/db/dbConnection.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>

namespace {

QString sourcePath()
{
    const QString configured = qEnvironmentVariable("FV_BENCH_DB");
    return configured.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/Databases/fvLang.mdb")
                                : configured;
}

// A private copy of the benchmark database for the whole run.
QString workingCopy()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString target = dir.filePath(QStringLiteral("fvLang.mdb"));
        if (!QFile::copy(sourcePath(), target))
            return QString();
        return target;
    }();
    return path;
}

const char *const kTables[] = {"fvPrint", "fvIDE", "fvQuery", "fvScript"};

void deleteLanguage(sqlite3 *db)
{
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const char *table : kTables)
        sqlite3_exec(db, (std::string("DELETE FROM ") + table + " WHERE Language = 'Bench'").c_str(), nullptr, nullptr,
                     nullptr);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

void AddNewLanguage(benchmark::State &state)
{
    if (workingCopy().isEmpty()) {
        state.SkipWithError("no benchmark database (run bench/make_bench_db.sh)");
        return;
    }
    plat::db::Connection connection;
    connection.open(workingCopy());
    TstLanguageStore store(connection);
    int64_t rows = 0;
    for (auto _ : state) {
        rows += store.AddNewLanguage(QStringLiteral("Bench"), QStringLiteral("bnc"));
        state.PauseTiming();
        store.DeleteLanguage(QStringLiteral("Bench"));
        state.ResumeTiming();
    }
    state.SetItemsProcessed(rows);
}

// Baseline: the bare copy, four INSERT ... SELECT statements in one transaction.
void Baseline_SqliteInsertSelect(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    if (workingCopy().isEmpty() || sqlite3_open(workingCopy().toUtf8().constData(), &db) != SQLITE_OK) {
        state.SkipWithError("no benchmark database (run bench/make_bench_db.sh)");
        sqlite3_close(db);
        return;
    }
    int64_t rows = 0;
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (const char *table : kTables) {
            const std::string sql = std::string("INSERT INTO ") + table +
                                    " (Language, IDNo, String, Translated, Extension) SELECT ?, IDNo, String, 0, ? "
                                    "FROM " + table + " WHERE Language = 'lgEnglish'";
            sqlite3_stmt *stmt = nullptr;
            sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
            sqlite3_bind_text(stmt, 1, "Bench", -1, SQLITE_STATIC);
            sqlite3_bind_text(stmt, 2, "bnc", -1, SQLITE_STATIC);
            if (sqlite3_step(stmt) != SQLITE_DONE)
                state.SkipWithError(sqlite3_errmsg(db));
            sqlite3_finalize(stmt);
            rows += sqlite3_changes(db);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        state.PauseTiming();
        deleteLanguage(db);
        state.ResumeTiming();
    }
    sqlite3_close(db);
    state.SetItemsProcessed(rows);
}

BENCHMARK(Baseline_SqliteInsertSelect)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(AddNewLanguage)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter("Baseline_SqliteInsertSelect", 2.0);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
