/*
 * Creates the tables and indexes of the string database, inserts rows into them in batches, and
 * copies a whole database to a new file or server target. textColumn builds each text column with
 * a named CHECK constraint, so a text that is too long is reported under that name. createSchema
 * starts a fresh database through prepareNewDatabase and ends by calling createSpellingTables,
 * whose IF NOT EXISTS statements also let older databases gain the spelling tables. copyDatabase
 * chains createSchema and copyRows. copyRows goes through copyTable, which reads each table in
 * rowid order and writes it with one batched insert, turning Boolean columns back into bools.
 */
#include "platform/db/fvLangSchema.h"

#include "platform/db/dbConnection.h"

#include <QFile>
#include <QFileInfo>

namespace plat::db::fvlang {

namespace {

// A text column whose declared length the database enforces; the constraint's name is what
// the database reports when a text is too long.
QString textColumn(const QString &name, int length, const QString &extra = {})
{
    // %1 occurs twice and both take the quoted name. An empty `extra` adds nothing, while a
    // non-empty one gets a leading space. For Language with length 40 the CHECK compares length of
    // the quoted Language to 40, and the constraint is named "Language is longer than 40
    // characters".
    return QStringLiteral("%1 VARCHAR(%2)%3 CONSTRAINT %4 CHECK(length(%1) <= %2)")
        .arg(quoteIdentifier(name))
        .arg(length)
        .arg(extra.isEmpty() ? QString() : QLatin1Char(' ') + extra)
        .arg(quoteIdentifier(QStringLiteral("%1 is longer than %2 characters").arg(name).arg(length)));
}

} // namespace

void createSchema(Connection &connection)
{
    // Runs before any CREATE statement; copyDatabase calls createSchema before opening its
    // transaction for a file, because the journal mode cannot change inside one.
    connection.prepareNewDatabase();
    for (const char *name : stringSetTables) {
        const QString table = QString::fromLatin1(name);
        // Each string-set table gets the same six columns: IDNo is an INTEGER and ScreenShot and
        // Translated are BOOLEAN, none of them length-checked, while the text columns carry their
        // CHECK constraints.
        connection.exec(QStringLiteral("CREATE TABLE %1 (%2, %3 INTEGER, %4, %5 BOOLEAN, %6 BOOLEAN, %7)")
                            .arg(quoteIdentifier(table),
                                 textColumn(QStringLiteral("Language"), languageLength, QStringLiteral("COLLATE NOCASE")),
                                 quoteIdentifier(QStringLiteral("IDNo")),
                                 textColumn(QStringLiteral("String"), stringLength),
                                 quoteIdentifier(QStringLiteral("ScreenShot")),
                                 quoteIdentifier(QStringLiteral("Translated")),
                                 textColumn(QStringLiteral("Extension"), extensionLength)));
        // Language compares without case in the unique index too, so "de" and "DE" with the same
        // IDNo collide. The index name is the table name plus "_Language_IDNo".
        connection.exec(QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3 COLLATE NOCASE, %4)")
                            .arg(quoteIdentifier(table + QStringLiteral("_Language_IDNo")), quoteIdentifier(table),
                                 quoteIdentifier(QStringLiteral("Language")), quoteIdentifier(QStringLiteral("IDNo"))));
    }
    const QString screenShots = QString::fromLatin1(screenShotTable);
    // StringIDNo and the four geometry columns are plain INTEGERs; only BitmapFileName has a
    // length check.
    connection.exec(QStringLiteral("CREATE TABLE %1 (%2, %3 INTEGER, %4 INTEGER, %5 INTEGER, %6 INTEGER, %7 INTEGER)")
                        .arg(quoteIdentifier(screenShots),
                             textColumn(QStringLiteral("BitmapFileName"), bitmapFileNameLength),
                             quoteIdentifier(QStringLiteral("StringIDNo")), quoteIdentifier(QStringLiteral("Left")),
                             quoteIdentifier(QStringLiteral("Top")), quoteIdentifier(QStringLiteral("Height")),
                             quoteIdentifier(QStringLiteral("Width"))));
    // Not unique, so several screenshot rows may point at one string.
    connection.exec(QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                        .arg(quoteIdentifier(screenShots + QStringLiteral("_StringIDNo")), quoteIdentifier(screenShots),
                             quoteIdentifier(QStringLiteral("StringIDNo"))));
    // Kept last and separate, since createSpellingTables is also called on its own for databases
    // that lack these tables.
    createSpellingTables(connection);
}

void createSpellingTables(Connection &connection)
{
    // One column definition serves both spelling tables; here Language is also NOT NULL.
    const QString language = textColumn(QStringLiteral("Language"), languageLength, QStringLiteral("COLLATE NOCASE NOT NULL"));
    const QString dictionaries = QString::fromLatin1(dictionaryTable);
    connection.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2, %3)")
                        .arg(quoteIdentifier(dictionaries), language,
                             textColumn(QStringLiteral("Dictionary"), dictionaryLength, QStringLiteral("NOT NULL"))));
    // One dictionary per language, whatever the letter case of the language name.
    connection.exec(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1 ON %2 (%3 COLLATE NOCASE)")
                        .arg(quoteIdentifier(dictionaries + QStringLiteral("_Language")), quoteIdentifier(dictionaries),
                             quoteIdentifier(QStringLiteral("Language"))));
    // A word is kept as typed: "Summenspalten" and "summenspalten" are two entries, as the
    // dictionary tells them apart too.
    const QString words = QString::fromLatin1(wordListTable);
    connection.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2, %3, %4)")
                        .arg(quoteIdentifier(words), language,
                             textColumn(QStringLiteral("Word"), wordLength, QStringLiteral("NOT NULL")),
                             textColumn(QStringLiteral("Comment"), wordCommentLength)));
    // Language ignores case here, but Word has no COLLATE and so compares in SQLite's default
    // binary way.
    connection.exec(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1 ON %2 (%3 COLLATE NOCASE, %4)")
                        .arg(quoteIdentifier(words + QStringLiteral("_Language_Word")), quoteIdentifier(words),
                             quoteIdentifier(QStringLiteral("Language")), quoteIdentifier(QStringLiteral("Word"))));
}

void insertStringRows(Connection &connection, const QString &table, const std::vector<StringRow> &rows)
{
    // One parameter list per row, in the column order of the INSERT; the QVariant fields pass
    // through, so a null one binds NULL.
    std::vector<QVariantList> params;
    params.reserve(rows.size());
    for (const StringRow &row : rows)
        params.push_back({row.language, row.idNo, row.string, row.screenShot, row.translated, row.extension});
    // The table name comes from the caller and is quoted; the column names are written quoted in
    // the statement text.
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

void insertDictionaryRows(Connection &connection, const std::vector<DictionaryRow> &rows)
{
    std::vector<QVariantList> params;
    params.reserve(rows.size());
    for (const DictionaryRow &row : rows)
        params.push_back({row.language, row.dictionary});
    connection.execBatch(QStringLiteral("INSERT INTO %1 (\"Language\", \"Dictionary\") VALUES (?, ?)")
                             .arg(quoteIdentifier(QString::fromLatin1(dictionaryTable))),
                         params);
}

void insertWordRows(Connection &connection, const std::vector<WordRow> &rows)
{
    std::vector<QVariantList> params;
    params.reserve(rows.size());
    for (const WordRow &row : rows)
        params.push_back({row.language, row.word, row.comment});
    connection.execBatch(QStringLiteral("INSERT INTO %1 (\"Language\", \"Word\", \"Comment\") VALUES (?, ?, ?)")
                             .arg(quoteIdentifier(QString::fromLatin1(wordListTable))),
                         params);
}

namespace {

// Booleans read back as 0 and 1 on both engines; a server column wants them as Booleans.
QVariant flag(const QVariant &stored)
{
    // A null stays null, and any nonzero stored integer becomes true.
    return stored.isNull() ? QVariant() : QVariant(stored.toLongLong() != 0);
}

// Copies every row of a table as it is stored: a NULL stays NULL (not '' or 0), in either
// direction between the engines.
int64_t copyTable(Connection &source, Connection &target, const QString &table, const QStringList &columns,
                  const QStringList &booleans = {})
{
    QStringList quoted;
    for (const QString &column : columns)
        quoted << quoteIdentifier(column);
    // Reads in rowid order, so the target receives rows in the source's storage order.
    const StatementResult result = source.select(
        QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(quoted.join(QStringLiteral(", ")), quoteIdentifier(table)));
    std::vector<QVariantList> params;
    params.reserve(result.rows.size());
    for (const ResultRow &row : result.rows) {
        QVariantList values;
        for (qsizetype i = 0; i < columns.size(); ++i)
            values << (booleans.contains(columns[i]) ? flag(row[static_cast<size_t>(i)]) : row[static_cast<size_t>(i)]);
        params.push_back(values);
    }
    // One "?" per column, matching the column list; for instance three columns give "?, ?, ?".
    const QStringList marks(columns.size(), QStringLiteral("?"));
    target.execBatch(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                         .arg(quoteIdentifier(table), quoted.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                     params);
    // Counts the rows handed to execBatch.
    return static_cast<int64_t>(params.size());
}

} // namespace

int64_t copyRows(Connection &source, Connection &target)
{
    int64_t copied = 0;
    // The four string-set tables share one column list, and their ScreenShot and Translated
    // columns are converted to booleans.
    for (const char *name : stringSetTables)
        copied += copyTable(source, target, QString::fromLatin1(name),
                            {QStringLiteral("Language"), QStringLiteral("IDNo"), QStringLiteral("String"), QStringLiteral("ScreenShot"),
                             QStringLiteral("Translated"), QStringLiteral("Extension")},
                            {QStringLiteral("ScreenShot"), QStringLiteral("Translated")});
    copied += copyTable(source, target, QString::fromLatin1(screenShotTable),
                        {QStringLiteral("BitmapFileName"), QStringLiteral("StringIDNo"), QStringLiteral("Left"),
                         QStringLiteral("Top"), QStringLiteral("Height"), QStringLiteral("Width")});
    // Spelling tables are copied only when the source has them; the target always has them,
    // because createSchema created them.
    if (source.hasTable(QString::fromLatin1(dictionaryTable)))
        copied += copyTable(source, target, QString::fromLatin1(dictionaryTable),
                            {QStringLiteral("Language"), QStringLiteral("Dictionary")});
    if (source.hasTable(QString::fromLatin1(wordListTable)))
        copied += copyTable(source, target, QString::fromLatin1(wordListTable),
                            {QStringLiteral("Language"), QStringLiteral("Word"), QStringLiteral("Comment")});
    return copied;
}

int64_t copyDatabase(Connection &source, const QString &target)
{
    // A server target is opened with CreateNew, and its schema and rows are written in one
    // transaction; any exception rolls that transaction back before being rethrown.
    if (Connection::isServerSetting(target)) {
        Connection connection;
        connection.open(target, Connection::OpenMode::CreateNew);
        connection.beginTransaction();
        try {
            createSchema(connection);
            const int64_t copied = copyRows(source, connection);
            connection.commit();
            return copied;
        } catch (...) {
            connection.rollback();
            throw;
        }
    }
    // Uses the absolute path, so the existence check and the final rename name the same file.
    const QString path = QFileInfo(target).absoluteFilePath();
    if (QFileInfo::exists(path))
        throw DbError(QStringLiteral("The database file %1 exists already").arg(target));
    // The new database is built next to the target under a ".building" suffix. removeBuilding
    // deletes it along with its -wal, -shm and -journal companions: first to clear leftovers from
    // an earlier attempt, and again on failure.
    const QString building = path + QStringLiteral(".building");
    const auto removeBuilding = [&building] {
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
            QFile::remove(building + suffix);
    };
    removeBuilding();
    int64_t copied = 0;
    try {
        Connection connection;
        connection.open(building, Connection::OpenMode::CreateNew);
        createSchema(connection); // the journal mode cannot change inside a transaction
        connection.beginTransaction();
        copied = copyRows(source, connection);
        connection.commit();
        // Closed inside the try so its files are released before the rename; a failure while
        // closing also cleans up the building files.
        connection.close();
    } catch (...) {
        removeBuilding();
        throw;
    }
    // rename() refuses an existing target, so a database that appeared meanwhile survives.
    if (!QFile::rename(building, path)) {
        removeBuilding();
        throw DbError(QStringLiteral("cannot move the new database to %1").arg(target));
    }
    return copied;
}

} // namespace plat::db::fvlang
