#include "platform/db/fvLangSchema.h"

#include "platform/db/dbConnection.h"

namespace plat::db::fvlang {

namespace {

// A text column whose declared length the database enforces; the constraint's name is what
// the database reports when a text is too long.
QString textColumn(const QString &name, int length, const QString &extra = {})
{
    return QStringLiteral("%1 VARCHAR(%2)%3 CONSTRAINT %4 CHECK(length(%1) <= %2)")
        .arg(quoteIdentifier(name))
        .arg(length)
        .arg(extra.isEmpty() ? QString() : QLatin1Char(' ') + extra)
        .arg(quoteIdentifier(QStringLiteral("%1 is longer than %2 characters").arg(name).arg(length)));
}

} // namespace

void createSchema(Connection &connection)
{
    connection.prepareNewDatabase();
    for (const char *name : stringSetTables) {
        const QString table = QString::fromLatin1(name);
        connection.exec(QStringLiteral("CREATE TABLE %1 (%2, %3 INTEGER, %4, %5 BOOLEAN, %6 BOOLEAN, %7)")
                            .arg(quoteIdentifier(table),
                                 textColumn(QStringLiteral("Language"), languageLength, QStringLiteral("COLLATE NOCASE")),
                                 quoteIdentifier(QStringLiteral("IDNo")),
                                 textColumn(QStringLiteral("String"), stringLength),
                                 quoteIdentifier(QStringLiteral("ScreenShot")),
                                 quoteIdentifier(QStringLiteral("Translated")),
                                 textColumn(QStringLiteral("Extension"), extensionLength)));
        connection.exec(QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3 COLLATE NOCASE, %4)")
                            .arg(quoteIdentifier(table + QStringLiteral("_Language_IDNo")), quoteIdentifier(table),
                                 quoteIdentifier(QStringLiteral("Language")), quoteIdentifier(QStringLiteral("IDNo"))));
    }
    const QString screenShots = QString::fromLatin1(screenShotTable);
    connection.exec(QStringLiteral("CREATE TABLE %1 (%2, %3 INTEGER, %4 INTEGER, %5 INTEGER, %6 INTEGER, %7 INTEGER)")
                        .arg(quoteIdentifier(screenShots),
                             textColumn(QStringLiteral("BitmapFileName"), bitmapFileNameLength),
                             quoteIdentifier(QStringLiteral("StringIDNo")), quoteIdentifier(QStringLiteral("Left")),
                             quoteIdentifier(QStringLiteral("Top")), quoteIdentifier(QStringLiteral("Height")),
                             quoteIdentifier(QStringLiteral("Width"))));
    connection.exec(QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                        .arg(quoteIdentifier(screenShots + QStringLiteral("_StringIDNo")), quoteIdentifier(screenShots),
                             quoteIdentifier(QStringLiteral("StringIDNo"))));
}

void insertStringRows(Connection &connection, const QString &table, const std::vector<StringRow> &rows)
{
    std::vector<QVariantList> params;
    params.reserve(rows.size());
    for (const StringRow &row : rows)
        params.push_back({row.language, row.idNo, row.string, row.screenShot, row.translated, row.extension});
    connection.execBatch(QStringLiteral("INSERT INTO %1 (\"Language\", \"IDNo\", \"String\", \"ScreenShot\", "
                                        "\"Translated\", \"Extension\") VALUES (?, ?, ?, ?, ?, ?)")
                             .arg(quoteIdentifier(table)),
                         params);
}

void insertScreenShotRows(Connection &connection, const std::vector<ScreenShotRow> &rows)
{
    std::vector<QVariantList> params;
    params.reserve(rows.size());
    for (const ScreenShotRow &row : rows)
        params.push_back({row.bitmapFileName, row.stringIdNo, row.left, row.top, row.height, row.width});
    connection.execBatch(QStringLiteral("INSERT INTO %1 (\"BitmapFileName\", \"StringIDNo\", \"Left\", \"Top\", "
                                        "\"Height\", \"Width\") VALUES (?, ?, ?, ?, ?, ?)")
                             .arg(quoteIdentifier(QString::fromLatin1(screenShotTable))),
                         params);
}

} // namespace plat::db::fvlang
