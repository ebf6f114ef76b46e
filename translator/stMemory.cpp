#include "translator/stMemory.h"

#include "platform/db/dbConnection.h"
#include "platform/db/fvLangSchema.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <unordered_map>

using plat::db::Connection;
using plat::db::quoteIdentifier;

namespace {

const QString textTable = QStringLiteral("\"fvMemoryText\"");
const QString unitTable = QStringLiteral("\"fvMemoryUnit\"");
// The trigram index of the English texts, and the number of texts holding each trigram.
const QString gramTable = QStringLiteral("\"fvMemoryGrams\"");
const QString gramTermTable = QStringLiteral("\"fvMemoryGramTerms\"");
// The index counts a trigram's texts by reading its whole list, so the counts are kept: added to
// when many texts come at once (a memory made, a file imported), stale for texts that come one by
// one with the strings, which only changes the order trigrams are read in.
const QString gramCountTable = QStringLiteral("\"fvMemoryGramCounts\"");

// The trigram index holds each English text without its accelerators, under a row number made
// of the text's length (in characters, accelerators left out) and its TextID: the texts of a
// length range are one range of row numbers, which the index reads on its own, so a lookup reads
// only the texts whose length lets them match.
constexpr int64_t lengthShift = 32;
QString plainText(const QString &column)
{
    return QStringLiteral("replace(replace(replace(%1, '&&', char(1)), '&', ''), char(1), '&')").arg(column);
}
QString gramRowNumber(const QString &row)
{
    return QStringLiteral("(length(%1) * %2 + %3.\"TextID\")")
        .arg(plainText(row + QStringLiteral(".\"Source\"")))
        .arg(int64_t{1} << lengthShift)
        .arg(row);
}

// The lookup reads the postings of the query's rarest trigrams, for the lengths that can match,
// until about this many, then scores the candidates holding the most of them: enough for the
// best matches to be among them, few enough for a lookup to stay within a keystroke's time.
constexpr int64_t postingBudget = 60000;
constexpr int candidateCount = 400;
// A server's trigram search is asked for this many texts nearest the query.
constexpr int serverCandidateCount = 400;

// The characters a text's key leaves off its end: those the scorer takes as trailing marks.
const QString trailingMarks = QStringLiteral(" \t\n\r\v\f\u00a0.:!?;,\u2026");

bool isServer(const Connection &connection)
{
    return connection.engine() == Connection::Engine::PostgreSQL;
}

QString lengthLimit()
{
    return QString::number(TstTranslationMemory::MaxTextLength);
}

// The statements that bring the units of one string set up to date. `row` names the row that
// changed ("NEW", "OLD") inside a trigger; empty, they take every row of the set.
struct SetStatements {
    QString texts;   // the English text of the row's IDNo into the text table
    QString remove;  // the row's units (every language's, for an English row)
    QString add;     // the row's unit, for a row of a language other than English
    QString addAll;  // every language's units of the row's IDNo, for an English row
};

SetStatements setStatements(const Connection &connection, int set, const QString &row)
{
    const QString table = quoteIdentifier(QString::fromLatin1(plat::db::fvlang::stringSetTables[static_cast<size_t>(set)]));
    const QString english = QStringLiteral("'lgEnglish'");
    const bool server = isServer(connection);
    SetStatements s;
    const QString ofRow = row.isEmpty() ? QString() : QStringLiteral(" AND e.\"IDNo\" = %1.\"IDNo\"").arg(row);
    s.texts = QStringLiteral("INSERT %1INTO %2 (\"Source\") SELECT e.\"String\" FROM %3 e WHERE e.\"Language\" = %4%5 "
                             "AND length(e.\"String\") BETWEEN 1 AND %6%7")
                  .arg(server ? QString() : QStringLiteral("OR IGNORE "), textTable, table, english, ofRow, lengthLimit(),
                       server ? QStringLiteral(" ON CONFLICT DO NOTHING") : QString());
    if (!row.isEmpty()) {
        s.remove = QStringLiteral("DELETE FROM %1 WHERE \"StringSet\" = %2 AND \"IDNo\" = %3.\"IDNo\" "
                                  "AND (%3.\"Language\" = %4 COLLATE NOCASE OR \"Language\" = %3.\"Language\")")
                       .arg(unitTable)
                       .arg(set)
                       .arg(row, english);
    }
    // The file's planner is told to walk the strings and look their English up by the index,
    // rather than walk the English and scan the strings for each.
    const QString walk = server ? QStringLiteral("JOIN") : QStringLiteral("CROSS JOIN");
    const QString insert = QStringLiteral("INSERT INTO %1 (\"TextID\", \"Language\", \"Target\", \"StringSet\", \"IDNo\") "
                                          "SELECT x.\"TextID\", t.\"Language\", t.\"String\", %2, t.\"IDNo\" FROM %3 t "
                                          "%4 %3 e ON e.\"Language\" = %5 AND e.\"IDNo\" = t.\"IDNo\" "
                                          "JOIN %6 x ON x.\"Source\" = e.\"String\" "
                                          "WHERE t.\"Language\" <> %5 AND length(t.\"String\") BETWEEN 1 AND %7 "
                                          "AND (t.\"String\" <> e.\"String\" OR t.\"Translated\")")
                               .arg(unitTable)
                               .arg(set)
                               .arg(table, walk, english, textTable, lengthLimit());
    if (row.isEmpty()) {
        s.addAll = insert;
    } else {
        // A translation changes one unit, found by its row; an English text changes the units
        // of its IDNo in every language (rare: the strings are read in, not typed), which the
        // condition on the row alone keeps from running for any other row.
        s.add = insert + QStringLiteral(" AND t.rowid = %1.rowid").arg(row);
        s.addAll = insert + QStringLiteral(" AND %1.\"Language\" = %2 COLLATE NOCASE AND t.\"IDNo\" = %1.\"IDNo\"").arg(row, english);
    }
    return s;
}

// The distinct trigrams of a text as the index keeps them (letter case folded), by code point.
QStringList trigramsOf(const QString &text)
{
    const QList<uint> points = text.toLower().toUcs4();
    QStringList grams;
    QSet<QString> seen;
    for (qsizetype i = 0; i + 3 <= points.size(); ++i) {
        const auto *start = reinterpret_cast<const char32_t *>(points.constData() + i);
        const QString gram = QString::fromUcs4(start, 3);
        if (!seen.contains(gram)) {
            seen.insert(gram);
            grams << gram;
        }
    }
    return grams;
}

// An FTS5 string: the text in double quotes, its own quotes doubled.
QString ftsString(const QString &text)
{
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// The key of texts the same but for letter case, accelerators and trailing marks, as the
// database makes it (lower() of the file folds ASCII letters only). Placeholders' names stay.
QString sameTextKey(const QString &text, bool server)
{
    QString key = text;
    key.remove(u'&');
    if (server) {
        key = key.toLower();
    } else {
        for (QChar &c : key)
            if (c >= u'A' && c <= u'Z')
                c = QChar(c.unicode() + ('a' - 'A'));
    }
    while (!key.isEmpty() && trailingMarks.contains(key.back()))
        key.chop(1);
    return key;
}

// The same key in SQL; the server compares it by code points, as the file does, so that a range
// of keys sharing a beginning is one range of its index.
QString sameTextExpression(bool server)
{
    const QString key = QStringLiteral("rtrim(lower(replace(\"Source\", '&', '')), '%1')").arg(trailingMarks);
    return server ? QStringLiteral("(%1) COLLATE \"C\"").arg(key) : key;
}

bool matchBefore(const TstMemoryMatch &a, const TstMemoryMatch &b)
{
    if (a.Score.Score != b.Score.Score)
        return a.Score.Score > b.Score.Score;
    if (a.Unit.Source != b.Unit.Source)
        return a.Unit.Source < b.Unit.Source;
    // The database's own strings before files, in set and IDNo order.
    if (a.Unit.StringSet.has_value() != b.Unit.StringSet.has_value())
        return a.Unit.StringSet.has_value();
    if (a.Unit.StringSet != b.Unit.StringSet)
        return *a.Unit.StringSet < *b.Unit.StringSet;
    if (a.Unit.IDNo != b.Unit.IDNo)
        return a.Unit.IDNo < b.Unit.IDNo;
    return a.Unit.Origin < b.Unit.Origin;
}

TstMemoryUnit unitOf(const plat::db::ResultRow &row, const QString &source, const QString &language)
{
    TstMemoryUnit unit;
    unit.Source = source;
    unit.Language = language;
    unit.Target = row.at(0).toString();
    unit.Origin = row.at(1).toString();
    if (!row.at(2).isNull()) {
        unit.StringSet = static_cast<TppStringSetType>(row.at(2).toInt());
        unit.IDNo = row.at(3).toInt();
    }
    return unit;
}

} // namespace

QString stMemoryOrigin(const TstMemoryUnit &unit)
{
    if (unit.StringSet)
        return ppStringSetName(*unit.StringSet) + u' ' + QString::number(unit.IDNo);
    return unit.Origin;
}

namespace {

bool hasLookupIndexes(Connection &connection)
{
    if (isServer(connection))
        return !connection
                    .select(QStringLiteral("SELECT 1 FROM pg_indexes WHERE schemaname = current_schema() AND indexname = 'fvMemoryText_Same'"))
                    .rows.empty();
    return connection
               .select(QStringLiteral(
                   "SELECT 1 FROM sqlite_master WHERE name IN ('fvMemoryText_Same', 'fvMemoryGrams', 'fvMemoryGramCounts')"))
               .rows.size()
           == 3;
}

} // namespace

bool TstTranslationMemory::Exists(Connection &connection)
{
    return connection.hasTable(QStringLiteral("fvMemoryUnit"));
}

TstTranslationMemory::TstTranslationMemory(Connection &connection) : FConnection(connection)
{
    if (isServer(FConnection)) {
        const plat::db::StatementResult found = FConnection.select(QStringLiteral(
            "SELECT n.nspname FROM pg_extension x JOIN pg_namespace n ON n.oid = x.extnamespace WHERE x.extname = 'pg_trgm'"));
        if (!found.rows.empty())
            FTrigramSchema = found.rows.front().at(0).toString();
    }
    if (Exists(FConnection) && (!isServer(FConnection) || !FTrigramSchema.isEmpty())) {
        // A memory made before the lookup kept its own indexes gets them on first use where the
        // database may be changed. On a server lookups work without them, only slower; a file's
        // lookups need its trigram index by length.
        if (!hasLookupIndexes(FConnection)) {
            if (FConnection.isReadOnly() && isServer(FConnection))
                return;
            if (FConnection.isReadOnly())
                throw EMemoryError(QStringLiteral("The translation memory in the string database was made by an earlier version "
                                                  "and must be brought up to date, which the database does not allow: %1")
                                       .arg(FConnection.readOnlyReason()));
            FConnection.beginTransaction();
            try {
                makeLookupIndexes();
                FConnection.commit();
            } catch (...) {
                FConnection.rollback();
                throw;
            }
        }
        return;
    }
    if (FConnection.isReadOnly())
        throw EMemoryError(QStringLiteral("The translation memory is not in the string database yet, and the database cannot "
                                          "be changed to hold it: %1")
                               .arg(FConnection.readOnlyReason()));
    FConnection.beginTransaction();
    try {
        // Two programs using the memory first at the same moment: the second waits here and
        // then finds the tables made.
        FConnection.lockForWriting(QStringLiteral("fvIDE"));
        if (!Exists(FConnection))
            create();
        FConnection.commit();
    } catch (...) {
        FConnection.rollback();
        throw;
    }
}

void TstTranslationMemory::makeLookupIndexes()
{
    // Texts the same but for details are found by their key.
    FConnection.exec(QStringLiteral("DROP INDEX IF EXISTS \"fvMemoryText_Key\""));
    FConnection.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS \"fvMemoryText_Same\" ON %1 ((%2))")
                         .arg(textTable, sameTextExpression(isServer(FConnection))));
    if (isServer(FConnection))
        return;
    if (FConnection.select(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'fvMemoryGrams'")).rows.empty()) {
        // A memory whose trigram index knew no lengths gets one that does, filled from its texts.
        FConnection.exec(QStringLiteral("DROP TRIGGER IF EXISTS \"fvMemoryText_Index\""));
        FConnection.exec(QStringLiteral("DROP TABLE IF EXISTS \"fvMemoryTerms\""));
        FConnection.exec(QStringLiteral("DROP TABLE IF EXISTS \"fvMemoryIndex\""));
        FConnection.exec(QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(\"Source\", content='', tokenize='trigram', detail='none')")
                             .arg(gramTable));
        FConnection.exec(QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5vocab('fvMemoryGrams', 'row')").arg(gramTermTable));
        // English texts are only ever added, so the index follows inserts alone.
        FConnection.exec(QStringLiteral("CREATE TRIGGER \"fvMemoryText_Grams\" AFTER INSERT ON %1 BEGIN "
                                        "INSERT INTO %2 (rowid, \"Source\") VALUES (%3, %4); END")
                             .arg(textTable, gramTable, gramRowNumber(QStringLiteral("NEW")), plainText(QStringLiteral("NEW.\"Source\""))));
        FConnection.exec(QStringLiteral("INSERT INTO %1 (rowid, \"Source\") SELECT %2, %3 FROM %4 x")
                             .arg(gramTable, gramRowNumber(QStringLiteral("x")), plainText(QStringLiteral("x.\"Source\"")), textTable));
    }
    if (FConnection.select(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'fvMemoryGramCounts'")).rows.empty()) {
        FConnection.exec(QStringLiteral("CREATE TABLE %1 (\"Gram\" TEXT PRIMARY KEY, \"Texts\" INTEGER NOT NULL) WITHOUT ROWID")
                             .arg(gramCountTable));
        countGrams(0);
    }
}

namespace {

// How many of the texts read hold each trigram. A trigram is kept as its three UTF-16 units in
// one number while counting, so the many texts of an import cost no string each: the counts only
// order the trigrams a lookup reads, and a trigram of characters outside the Basic Multilingual
// Plane that comes out otherwise here is counted by the index when a query asks for it.
class GramCounter final : public plat::db::RowReceiver {
public:
    void describe(const plat::db::StatementResult &) override {}
    void row(const plat::db::StoredCell *cells, int) override
    {
        const QString text = stMatchFolded(QString::fromUtf8(cells[0].data, cells[0].size)).toLower();
        FOfText.clear();
        for (qsizetype i = 0; i + 3 <= text.size(); ++i)
            FOfText.push_back(uint64_t{text[i].unicode()} << 32 | uint64_t{text[i + 1].unicode()} << 16 | text[i + 2].unicode());
        std::sort(FOfText.begin(), FOfText.end());
        FOfText.erase(std::unique(FOfText.begin(), FOfText.end()), FOfText.end());
        for (const uint64_t gram : FOfText)
            ++FTexts[gram];
    }
    // (trigram, texts) rows for the counts table.
    std::vector<QVariantList> rows() const
    {
        std::vector<QVariantList> out;
        out.reserve(FTexts.size());
        for (const auto &[gram, texts] : FTexts) {
            const QChar units[3] = {QChar(static_cast<char16_t>(gram >> 32)), QChar(static_cast<char16_t>(gram >> 16)),
                                    QChar(static_cast<char16_t>(gram))};
            out.push_back({QString(units, 3), QVariant::fromValue(texts)});
        }
        return out;
    }

private:
    std::vector<uint64_t> FOfText;
    std::unordered_map<uint64_t, int64_t> FTexts;
};

} // namespace

void TstTranslationMemory::countGrams(int64_t afterTextID)
{
    // Only the texts added since are read, so the counting grows with them, not with the memory;
    // when they are many, the index counts every trigram faster than reading them would.
    constexpr int64_t recountFrom = 20000;
    const int64_t added = FConnection.select(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE \"TextID\" > ?").arg(textTable),
                                             {QVariant::fromValue(afterTextID)})
                              .rows.front()
                              .at(0)
                              .toLongLong();
    if (added > recountFrom) {
        FConnection.exec(QStringLiteral("DELETE FROM %1").arg(gramCountTable));
        FConnection.exec(QStringLiteral("INSERT INTO %1 (\"Gram\", \"Texts\") SELECT \"term\", \"doc\" FROM %2").arg(gramCountTable, gramTermTable));
        return;
    }
    GramCounter counter;
    FConnection.selectInto(QStringLiteral("SELECT \"Source\" FROM %1 WHERE \"TextID\" > ?").arg(textTable),
                           {QVariant::fromValue(afterTextID)}, counter);
    FConnection.execBatch(QStringLiteral("INSERT INTO %1 (\"Gram\", \"Texts\") VALUES (?, ?) "
                                         "ON CONFLICT (\"Gram\") DO UPDATE SET \"Texts\" = \"Texts\" + excluded.\"Texts\"")
                              .arg(gramCountTable),
                          counter.rows());
}

void TstTranslationMemory::create()
{
    const bool server = isServer(FConnection);
    if (server && FTrigramSchema.isEmpty()) {
        try {
            // In the schema every search path holds, so the operators outlive a schema of the
            // database being dropped.
            FConnection.exec(QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm SCHEMA public"));
        } catch (const plat::db::DbError &error) {
            throw EMemoryError(QStringLiteral("The translation memory needs the server's pg_trgm extension (Debian package "
                                              "postgresql-contrib), which could not be created: %1")
                                   .arg(error.message()));
        }
        FTrigramSchema = QStringLiteral("public");
    }
    const QString key = server ? QStringLiteral("BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")
                               : QStringLiteral("INTEGER PRIMARY KEY");
    FConnection.exec(QStringLiteral("CREATE TABLE %1 (\"TextID\" %2, \"Source\" TEXT NOT NULL UNIQUE)").arg(textTable, key));
    makeLookupIndexes();
    FConnection.exec(QStringLiteral("CREATE TABLE %1 (\"UnitID\" %2, \"TextID\" BIGINT NOT NULL, "
                                    "\"Language\" VARCHAR(40) COLLATE NOCASE NOT NULL, \"Target\" TEXT NOT NULL, "
                                    "\"Origin\" TEXT, \"StringSet\" INTEGER, \"IDNo\" INTEGER)")
                         .arg(unitTable, key));
    FConnection.exec(QStringLiteral("CREATE INDEX \"fvMemoryUnit_Text\" ON %1 (\"TextID\", \"Language\")").arg(unitTable));
    FConnection.exec(QStringLiteral("CREATE INDEX \"fvMemoryUnit_String\" ON %1 (\"StringSet\", \"IDNo\")").arg(unitTable));
    // An imported unit is kept once per English text, language and translation.
    FConnection.exec(QStringLiteral("CREATE UNIQUE INDEX \"fvMemoryUnit_File\" ON %1 (\"TextID\", \"Language\", \"Target\") "
                                    "WHERE \"StringSet\" IS NULL")
                         .arg(unitTable));
    if (server) {
        FConnection.exec(QStringLiteral("CREATE INDEX \"fvMemoryText_Trigrams\" ON %1 USING gin (\"Source\" %2.gin_trgm_ops)")
                             .arg(textTable, FTrigramSchema));
    }
    for (int set = 0; set < ppStringSetCount; ++set) {
        const QString table = QString::fromLatin1(plat::db::fvlang::stringSetTables[static_cast<size_t>(set)]);
        const QString quoted = quoteIdentifier(table);
        const SetStatements fresh = setStatements(FConnection, set, QStringLiteral("NEW"));
        const SetStatements old = setStatements(FConnection, set, QStringLiteral("OLD"));
        const QString columns = QStringLiteral("\"Language\", \"IDNo\", \"String\", \"Translated\"");
        if (server) {
            const QString function = quoteIdentifier(QStringLiteral("fvMemory_") + table);
            FConnection.exec(QStringLiteral("CREATE FUNCTION %1() RETURNS TRIGGER LANGUAGE plpgsql AS $$ BEGIN "
                                            "IF TG_OP <> 'INSERT' THEN %2; END IF; "
                                            "IF TG_OP <> 'DELETE' THEN %3; %4; %5; %6; END IF; "
                                            "RETURN NULL; END $$")
                                 .arg(function, old.remove, fresh.texts, fresh.remove, fresh.add, fresh.addAll));
            FConnection.exec(QStringLiteral("CREATE TRIGGER %1 AFTER INSERT OR DELETE OR UPDATE OF %2 ON %3 "
                                            "FOR EACH ROW EXECUTE FUNCTION %1()")
                                 .arg(function, columns, quoted));
        } else {
            FConnection.exec(QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN %3; %4; %5; %6; END")
                                 .arg(quoteIdentifier(QStringLiteral("fvMemory_%1_Insert").arg(table)), quoted, fresh.texts,
                                      fresh.remove, fresh.add, fresh.addAll));
            FConnection.exec(QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF %2 ON %3 BEGIN %4; %5; %6; %7; %8; END")
                                 .arg(quoteIdentifier(QStringLiteral("fvMemory_%1_Update").arg(table)), columns, quoted,
                                      old.remove, fresh.texts, fresh.remove, fresh.add, fresh.addAll));
            FConnection.exec(QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 BEGIN %3; END")
                                 .arg(quoteIdentifier(QStringLiteral("fvMemory_%1_Delete").arg(table)), quoted, old.remove));
        }
        const SetStatements all = setStatements(FConnection, set, {});
        FConnection.exec(all.texts);
        FConnection.exec(all.addAll);
    }
    if (!server)
        countGrams(0);
}

void TstTranslationMemory::addSameTexts(const QString &english, int minScore, ScoredTexts &found) const
{
    // Texts the same but for details share the key: their lower-cased text without accelerators
    // and trailing marks is equal, or, when placeholders are named, equal up to the first one.
    const bool server = isServer(FConnection);
    const QString key = sameTextKey(english, server);
    static const QRegularExpression placeholder(QStringLiteral("<[A-Za-z][A-Za-z0-9_]*>"));
    const QRegularExpressionMatch named = placeholder.match(key);
    QString sql = QStringLiteral("SELECT \"TextID\", \"Source\" FROM %1 WHERE %2").arg(textTable, sameTextExpression(server));
    QVariantList params;
    if (named.hasMatch()) {
        QString after = key.left(named.capturedStart() + 1);
        after.back() = QChar(after.back().unicode() + 1);
        sql += QStringLiteral(" >= ? AND %1 < ?").arg(sameTextExpression(server));
        params = {key.left(named.capturedStart() + 1), after};
    } else {
        sql += QStringLiteral(" = ?");
        params = {key};
    }
    for (const plat::db::ResultRow &row : FConnection.select(sql, params).rows) {
        const QString source = row.at(1).toString();
        const TstMatchScore score = stScoreMatch(english, source, minScore);
        if (score.Score >= minScore)
            found[row.at(0).toLongLong()] = {score, source};
    }
}

namespace {

// The edits a text of `length` may differ by from a query of `queryLength` (both folded: no
// accelerators, letter case folded) and still score `score`: the longer length's share.
int allowedEdits(int queryLength, int length, int score)
{
    return std::max(queryLength, length) * (100 - score) / 100;
}

// The folded lengths a text can have to score `minScore` against a query of `length`: with L
// the longer length, the score allows L * (100 - minScore) / 100 edits, at least the difference
// of the lengths.
std::pair<int, int> matchingLengths(int length, int minScore)
{
    int shortest = length;
    while (shortest > 1 && length - (shortest - 1) <= allowedEdits(length, shortest - 1, minScore))
        --shortest;
    int longest = length;
    while (longest < TstTranslationMemory::MaxTextLength && longest + 1 - length <= allowedEdits(length, longest + 1, minScore))
        ++longest;
    return {shortest, longest};
}

class RowNumbers final : public plat::db::RowReceiver {
public:
    explicit RowNumbers(std::vector<int64_t> &rows) : FRows(rows) {}
    void describe(const plat::db::StatementResult &) override {}
    void row(const plat::db::StoredCell *cells, int) override { FRows.push_back(cells[0].integer); }

private:
    std::vector<int64_t> &FRows;
};

} // namespace

void TstTranslationMemory::addNearTexts(const QString &english, int minScore, ScoredTexts &found) const
{
    const QString folded = stMatchFolded(english);
    const auto length = static_cast<int>(folded.size());
    struct Gram {
        QString text;
        int64_t texts;
    };
    std::vector<Gram> grams; // the query's trigrams some text holds, rarest first
    int absent = 0;          // the query's trigrams no text holds: every text lacks them
    for (const QString &gram : trigramsOf(folded)) {
        auto known = FTextsWithTrigram.constFind(gram);
        if (known == FTextsWithTrigram.constEnd()) {
            plat::db::StatementResult count =
                FConnection.select(QStringLiteral("SELECT \"Texts\" FROM %1 WHERE \"Gram\" = ?").arg(gramCountTable), {gram});
            if (count.rows.empty())
                count = FConnection.select(QStringLiteral("SELECT \"doc\" FROM %1 WHERE \"term\" = ?").arg(gramTermTable), {gram});
            const int64_t texts = count.rows.empty() ? 0 : count.rows.front().at(0).toLongLong();
            // A trigram no text holds yet is asked again next time: a text holding it may come.
            if (texts == 0) {
                ++absent;
                continue;
            }
            known = FTextsWithTrigram.insert(gram, texts);
        }
        grams.push_back({gram, *known});
    }
    std::sort(grams.begin(), grams.end(), [](const Gram &a, const Gram &b) { return a.texts < b.texts; });

    // Only texts whose length lets them reach the score are read.
    const auto [shortest, longest] = matchingLengths(length, minScore);
    // Each edit removes at most three trigrams' occurrences, so a text within the allowed edits
    // lacks at most three times as many of the query's distinct trigrams. A text lacking more of
    // the trigrams read than its length allows is ruled out; one first met after more trigrams
    // than the longest allows were read cannot match, so from then on no text is taken in and
    // the trigrams read only rule candidates out.
    const auto lackingAllowed = [&](int64_t row) { return 3 * allowedEdits(length, static_cast<int>(row >> lengthShift), minScore); };
    const int mostLacking = 3 * allowedEdits(length, longest, minScore);

    // How many of the trigrams read each text holds, by TextID (the ids are dense); the texts
    // taken in, by their row number.
    constexpr uint16_t ruledOut = 0xffff;
    std::vector<uint16_t> shared;
    std::vector<int64_t> met;
    const auto idOf = [](int64_t row) { return static_cast<size_t>(row & ((int64_t{1} << lengthShift) - 1)); };
    int read = 0;
    const auto ruleOut = [&] {
        std::erase_if(met, [&](int64_t row) {
            uint16_t &count = shared[idOf(row)];
            if (absent + read - count <= lackingAllowed(row))
                return false;
            count = ruledOut;
            return true;
        });
    };
    std::vector<int64_t> rows;
    RowNumbers receiver(rows);
    int64_t postings = 0;
    const QVariant first = QVariant::fromValue(int64_t{shortest} << lengthShift);
    const QVariant last = QVariant::fromValue((int64_t{longest + 1} << lengthShift) - 1);
    for (const Gram &gram : grams) {
        if (postings >= postingBudget)
            break;
        const bool takingIn = absent + read <= mostLacking;
        if (!takingIn) {
            ruleOut();
            if (met.empty())
                break;
        }
        rows.clear();
        FConnection.selectInto(QStringLiteral("SELECT rowid FROM %1 WHERE %1 MATCH ? AND rowid BETWEEN ? AND ?").arg(gramTable),
                               {ftsString(gram.text), first, last}, receiver);
        for (const int64_t row : rows) {
            const size_t id = idOf(row);
            if (id >= shared.size())
                shared.resize(id + 1, 0);
            uint16_t &count = shared[id];
            if (count == ruledOut)
                continue;
            if (count > 0) {
                ++count;
            } else if (takingIn && absent + read <= lackingAllowed(row)) {
                count = 1;
                met.push_back(row);
            }
        }
        ++read;
        postings += static_cast<int64_t>(rows.size());
    }
    ruleOut();

    // The candidates holding the most trigrams are scored, those nearest the query's length first.
    const auto distance = [&](int64_t row) { return std::abs(static_cast<int>(row >> lengthShift) - length); };
    const auto better = [&](int64_t a, int64_t b) {
        const uint16_t sa = shared[idOf(a)];
        const uint16_t sb = shared[idOf(b)];
        if (sa != sb)
            return sa > sb;
        if (distance(a) != distance(b))
            return distance(a) < distance(b);
        return a < b;
    };
    if (met.size() > static_cast<size_t>(candidateCount)) {
        std::nth_element(met.begin(), met.begin() + candidateCount, met.end(), better);
        met.resize(static_cast<size_t>(candidateCount));
    }
    for (const int64_t row : met) {
        const auto id = static_cast<int64_t>(idOf(row));
        if (found.contains(id))
            continue;
        const plat::db::StatementResult text =
            FConnection.select(QStringLiteral("SELECT \"Source\" FROM %1 WHERE \"TextID\" = ?").arg(textTable), {QVariant::fromValue(id)});
        if (text.rows.empty())
            continue;
        const QString source = text.rows.front().at(0).toString();
        const TstMatchScore score = stScoreMatch(english, source, minScore);
        if (score.Score >= minScore)
            found[id] = {score, source};
    }
}

void TstTranslationMemory::addServerNearTexts(const QString &english, int minScore, ScoredTexts &found) const
{
    // Texts far longer or shorter than the query cannot match however many trigrams they share:
    // they take no place among the nearest. (A text's accelerators count in its length here, so
    // the window is taken wide enough for them.)
    const auto [shortest, longest] = matchingLengths(static_cast<int>(stMatchFolded(english).size()), minScore);
    const plat::db::StatementResult rows = FConnection.select(
        QStringLiteral("SELECT \"TextID\", \"Source\" FROM %1 WHERE \"Source\" OPERATOR(%2.%) ? "
                       "AND length(\"Source\") >= ? AND length(replace(\"Source\", '&', '')) <= ? "
                       "ORDER BY \"Source\" OPERATOR(%2.<->) ? LIMIT %3")
            .arg(textTable, FTrigramSchema)
            .arg(serverCandidateCount),
        {english, shortest, longest, english});
    for (const plat::db::ResultRow &row : rows.rows) {
        const int64_t id = row.at(0).toLongLong();
        if (found.contains(id))
            continue;
        const QString source = row.at(1).toString();
        const TstMatchScore score = stScoreMatch(english, source, minScore);
        if (score.Score >= minScore)
            found[id] = {score, source};
    }
}

std::vector<TstMemoryMatch> TstTranslationMemory::Suggest(const QString &english, const QString &language, int count,
                                                          int minScore, std::optional<StringRef> except) const
{
    ScoredTexts found;
    std::unordered_map<int64_t, std::vector<TstMemoryMatch>> unitsOfText;
    // The matches among the texts scoring at least `floor`: final once there are `count` of
    // them, since every text that can score `floor` has been looked at.
    const auto matchesFrom = [&](int floor) {
        std::vector<std::pair<int64_t, const Scored *>> ranked;
        for (const auto &[id, scored] : found)
            if (scored.Score.Score >= floor)
                ranked.emplace_back(id, &scored);
        std::sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) {
            return a.second->Score.Score != b.second->Score.Score ? a.second->Score.Score > b.second->Score.Score
                                                                  : a.second->Source < b.second->Source;
        });
        std::vector<TstMemoryMatch> matches;
        QSet<QString> translations;
        for (const auto &[id, scored] : ranked) {
            if (static_cast<int>(matches.size()) >= count)
                break;
            auto units = unitsOfText.find(id);
            if (units == unitsOfText.end()) {
                const plat::db::StatementResult rows = FConnection.select(
                    QStringLiteral("SELECT \"Target\", \"Origin\", \"StringSet\", \"IDNo\" FROM %1 WHERE \"TextID\" = ? AND \"Language\" = ?")
                        .arg(unitTable),
                    {QVariant::fromValue(id), language});
                std::vector<TstMemoryMatch> ofText;
                for (const plat::db::ResultRow &row : rows.rows) {
                    TstMemoryMatch match{{}, unitOf(row, scored->Source, language)};
                    if (!except || match.Unit.StringSet != except->StringSet || match.Unit.IDNo != except->IDNo)
                        ofText.push_back(std::move(match));
                }
                std::sort(ofText.begin(), ofText.end(), matchBefore);
                units = unitsOfText.emplace(id, std::move(ofText)).first;
            }
            for (const TstMemoryMatch &unit : units->second) {
                if (static_cast<int>(matches.size()) >= count)
                    break;
                if (translations.contains(unit.Unit.Target))
                    continue;
                translations.insert(unit.Unit.Target);
                matches.push_back({scored->Score, unit.Unit});
            }
        }
        return matches;
    };
    // The best matches first: texts the same but for details score 90 and more, and when they
    // give enough matches nothing else can rank among them; otherwise the trigrams find the rest.
    addSameTexts(english, minScore, found);
    std::vector<TstMemoryMatch> matches = matchesFrom(std::max(minScore, 90));
    if (static_cast<int>(matches.size()) >= count || minScore >= 90)
        return matches;
    if (isServer(FConnection)) {
        addServerNearTexts(english, minScore, found);
        return matchesFrom(minScore);
    }
    addNearTexts(english, minScore, found);
    return matchesFrom(minScore);
}

TstMemoryImport TstTranslationMemory::Import(const std::function<void(const UnitSink &)> &read)
{
    const bool server = isServer(FConnection);
    const QString ignore = server ? QString() : QStringLiteral("OR IGNORE ");
    const QString onConflict = server ? QStringLiteral(" ON CONFLICT DO NOTHING") : QString();
    const QString addText = QStringLiteral("INSERT %1INTO %2 (\"Source\") VALUES (?)%3").arg(ignore, textTable, onConflict);
    const QString addUnit = QStringLiteral("INSERT %1INTO %2 (\"TextID\", \"Language\", \"Target\", \"Origin\") "
                                           "SELECT \"TextID\", ?, ?, ? FROM %3 WHERE \"Source\" = ?%4")
                                .arg(ignore, unitTable, textTable, onConflict);
    constexpr size_t batchSize = 2000;
    TstMemoryImport result;
    std::vector<QVariantList> texts;
    std::vector<QVariantList> rows;
    const auto flush = [&] {
        FConnection.execBatch(addText, texts);
        const int64_t added = FConnection.execBatch(addUnit, rows);
        result.Added += added;
        result.Known += static_cast<int64_t>(rows.size()) - added;
        texts.clear();
        rows.clear();
    };
    FConnection.beginTransaction();
    try {
        const int64_t lastTextID =
            FConnection.select(QStringLiteral("SELECT COALESCE(MAX(\"TextID\"), 0) FROM %1").arg(textTable)).rows.front().at(0).toLongLong();
        read([&](TstMemoryUnit unit) {
            if (unit.Source.isEmpty() || unit.Target.isEmpty() || unit.Source.size() > MaxTextLength
                || unit.Target.size() > MaxTextLength) {
                ++result.Skipped;
                return;
            }
            texts.push_back({unit.Source});
            rows.push_back({unit.Language, unit.Target, unit.Origin, unit.Source});
            if (rows.size() >= batchSize)
                flush();
        });
        flush();
        if (!server)
            countGrams(lastTextID);
        FConnection.commit();
    } catch (...) {
        FConnection.rollback();
        throw;
    }
    return result;
}

void TstTranslationMemory::ForEachUnit(const QString &language, const std::function<void(const TstMemoryUnit &)> &visit) const
{
    const plat::db::StatementResult rows = FConnection.select(
        QStringLiteral("SELECT u.\"Target\", u.\"Origin\", u.\"StringSet\", u.\"IDNo\", x.\"Source\" FROM %1 u "
                       "JOIN %2 x ON x.\"TextID\" = u.\"TextID\" WHERE u.\"Language\" = ? "
                       "ORDER BY u.\"StringSet\" IS NULL, u.\"StringSet\", u.\"IDNo\", u.\"UnitID\"")
            .arg(unitTable, textTable),
        {language});
    for (const plat::db::ResultRow &row : rows.rows)
        visit(unitOf(row, row.at(4).toString(), language));
}

std::vector<TstPretranslated> Pretranslate(Connection &connection, const QString &language,
                                           std::optional<TppStringSetType> stringSet, int minScore, bool dryRun)
{
    TstTranslationMemory memory(connection);
    std::vector<TstPretranslated> filled;
    connection.beginTransaction();
    try {
        for (int i = 0; i < ppStringSetCount; ++i) {
            const auto set = static_cast<TppStringSetType>(i);
            if (stringSet && *stringSet != set)
                continue;
            const QString table = quoteIdentifier(ppStringSetTable(set));
            const plat::db::StatementResult todo = connection.select(
                QStringLiteral("SELECT t.\"IDNo\", e.\"String\", t.\"String\" FROM %1 t JOIN %1 e ON e.\"Language\" = 'lgEnglish' "
                               "AND e.\"IDNo\" = t.\"IDNo\" WHERE t.\"Language\" = ? AND NOT COALESCE(t.\"Translated\", %2) "
                               "AND (t.\"String\" IS NULL OR t.\"String\" = '' OR t.\"String\" = e.\"String\") "
                               "AND e.\"String\" <> '' ORDER BY t.\"IDNo\"")
                    .arg(table, connection.engine() == Connection::Engine::PostgreSQL ? QStringLiteral("FALSE")
                                                                                      : QStringLiteral("0")),
                {language});
            for (const plat::db::ResultRow &row : todo.rows) {
                const QString english = row.at(1).toString();
                const QString current = row.at(2).toString();
                // The best match the String column can hold that changes the string.
                std::optional<TstMemoryMatch> chosen;
                for (TstMemoryMatch &match : memory.Suggest(english, language, 5, minScore)) {
                    if (match.Unit.Target.size() <= plat::db::fvlang::stringLength && match.Unit.Target != current) {
                        chosen = std::move(match);
                        break;
                    }
                }
                if (!chosen)
                    continue;
                const int32_t id = row.at(0).toInt();
                if (!dryRun)
                    connection.exec(QStringLiteral("UPDATE %1 SET \"String\" = ? WHERE \"Language\" = ? AND \"IDNo\" = ?").arg(table),
                                    {chosen->Unit.Target, language, id});
                filled.push_back({set, id, english, std::move(*chosen)});
            }
        }
        if (dryRun)
            connection.rollback();
        else
            connection.commit();
    } catch (...) {
        connection.rollback();
        throw;
    }
    return filled;
}
