// The database builder on a server whose database is not there yet: a role that may create
// databases gets it made and filled; any other role is told that it needs an existing empty one.
#include "platform/db/dbConnection.h"
#include "support/fvdb_fixture.h"

#include <QProcess>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

struct BuilderRun {
    int exitCode = -1;
    QString err;
};

BuilderRun build(const QString &target)
{
    QProcess builder;
    builder.start(QStringLiteral(FV_BINARY_DIR "/bin/fvmkdb"), {QStringLiteral(FV_SOURCE_DIR "/data"), target});
    BuilderRun run;
    if (!builder.waitForFinished(120000))
        return run;
    run.exitCode = builder.exitStatus() == QProcess::NormalExit ? builder.exitCode() : -1;
    run.err = QString::fromUtf8(builder.readAllStandardError());
    return run;
}

QString uniqueName(const char *prefix)
{
    return QLatin1String(prefix) + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

TEST(FvmkdbServer, MakesAMissingDatabaseWhenTheRoleMayAndSaysWhatItNeedsOtherwise)
{
    FV_REQUIRE_ENGINE(FvDbFixture::Engine::PostgreSQL);
    // The test run's setting, with later keywords taking the place of its own.
    const QString server = qEnvironmentVariable("FV_PG_SETTING");
    plat::db::Connection admin;
    admin.open(server);

    const QString made = uniqueName("fvmk_");
    const BuilderRun run = build(server + QStringLiteral(" dbname=") + made);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    {
        plat::db::Connection built;
        built.open(server + QStringLiteral(" dbname=") + made);
        EXPECT_GT(built.select(QStringLiteral("SELECT count(*) FROM \"fvPrint\"")).rows.at(0).at(0).toLongLong(), 1000);
    }
    admin.exec(QStringLiteral("DROP DATABASE IF EXISTS \"%1\"").arg(made));

    const QString role = uniqueName("fvmk_role_");
    admin.exec(QStringLiteral("CREATE ROLE \"%1\" LOGIN NOCREATEDB").arg(role));
    const QString missing = uniqueName("fvmk_");
    const BuilderRun refused = build(server + QStringLiteral(" user=%1 dbname=%2").arg(role, missing));
    admin.exec(QStringLiteral("DROP ROLE \"%1\"").arg(role));
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("The database %1 is not on the server and the role %2 may not create it").arg(missing, role)))
        << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains(QStringLiteral("fvmkdb needs an existing empty database"))) << refused.err.toStdString();
    EXPECT_EQ(admin.select(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = ?"), {missing}).rows.at(0).at(0).toLongLong(), 0);
}

} // namespace
