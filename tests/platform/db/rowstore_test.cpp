// The compact rows of a snapshot: every kind of value a field holds comes back exactly as it
// went in, rows inserted, replaced and erased anywhere leave their neighbours intact, and a
// dataset reads through it the very values the engine's own rows hold, on both engines.
#include "qstring_printer.h"
#include "support/fvdb_fixture.h"

#include "platform/db/dbConnection.h"
#include "platform/db/dbQuery.h"
#include "platform/db/dbRowStore.h"
#include "platform/db/dbValue.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace plat::db;

namespace {

// A character of every Unicode plane (0 to 16), each as its UTF-16 units.
QString everyPlane()
{
    QString text;
    for (char32_t plane = 0; plane <= 16; ++plane) {
        const char32_t code = plane * 0x10000 + 0x41 + plane;
        text += QString::fromUcs4(&code, 1);
    }
    return text + QChar(0xFEFF) + QChar(0) + QStringLiteral("é€");
}

// Exactly the same: type, null-ness, value, and for doubles every bit (NaN payload, -0).
void expectExact(const QVariant &read, const QVariant &stored, const char *name)
{
    EXPECT_EQ(read.typeId(), stored.typeId()) << name;
    EXPECT_EQ(read.isNull(), stored.isNull()) << name;
    if (stored.typeId() == QMetaType::Double) {
        const double a = read.toDouble();
        const double b = stored.toDouble();
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << name;
    } else if (stored.typeId() == QMetaType::QString) {
        EXPECT_EQ(read.toString(), stored.toString()) << name;
        EXPECT_EQ(read.toString().isNull(), stored.toString().isNull()) << name;
    } else if (stored.typeId() == QMetaType::QByteArray) {
        EXPECT_EQ(read.toByteArray(), stored.toByteArray()) << name;
        EXPECT_EQ(read.toByteArray().isNull(), stored.toByteArray().isNull()) << name;
    } else if (stored.typeId() == QMetaType::QDateTime) {
        EXPECT_EQ(read.toDateTime(), stored.toDateTime()) << name;
        EXPECT_EQ(read.toDateTime().timeSpec(), stored.toDateTime().timeSpec()) << name;
        EXPECT_EQ(read.toDateTime().offsetFromUtc(), stored.toDateTime().offsetFromUtc()) << name;
        EXPECT_EQ(read.toDateTime().toString(Qt::ISODateWithMs), stored.toDateTime().toString(Qt::ISODateWithMs))
            << name;
    } else {
        EXPECT_EQ(read, stored) << name;
    }
}

struct ValueCase
{
    const char *name;
    QVariant value;
};

std::vector<ValueCase> valueCases()
{
    double payloadNaN = 0;
    const uint64_t bits = 0x7ff8000000012345ULL;
    std::memcpy(&payloadNaN, &bits, sizeof bits);
    const QDate day(2024, 2, 29);
    const QTime time(23, 59, 58, 999);
    return {
        {"null", QVariant()},
        {"empty text", QVariant(QStringLiteral(""))},
        {"null text", QVariant(QString())},
        {"150-character text", QVariant(QString(150, QLatin1Char('x')).replace(7, 1, QChar(0x263A)))},
        {"text of 223 UTF-8 bytes", QVariant(QString(223, QLatin1Char('s')))},
        {"text of 224 UTF-8 bytes", QVariant(QString(222, QLatin1Char('s')) + QChar(0xE9))},
        {"text of 10,000 characters", QVariant(QString(10000, QChar(0x4E2D)))},
        {"text with every Unicode plane", QVariant(everyPlane())},
        {"text with a lone surrogate", QVariant(QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b") + QChar(0xDC00))},
        {"int minimum", QVariant(std::numeric_limits<int>::min())},
        {"int maximum", QVariant(std::numeric_limits<int>::max())},
        {"int zero", QVariant(0)},
        {"int64 minimum", QVariant(std::numeric_limits<qlonglong>::min())},
        {"int64 maximum", QVariant(std::numeric_limits<qlonglong>::max())},
        {"int64 minus one", QVariant(qlonglong(-1))},
        {"double", QVariant(0.1)},
        {"double minus zero", QVariant(-0.0)},
        {"double NaN", QVariant(std::numeric_limits<double>::quiet_NaN())},
        {"double NaN with a payload", QVariant(payloadNaN)},
        {"double infinity", QVariant(std::numeric_limits<double>::infinity())},
        {"double minus infinity", QVariant(-std::numeric_limits<double>::infinity())},
        {"double smallest subnormal", QVariant(std::numeric_limits<double>::denorm_min())},
        {"double largest", QVariant(std::numeric_limits<double>::max())},
        {"true", QVariant(true)},
        {"false", QVariant(false)},
        {"bytes", QVariant(QByteArray("\0\x01\xff", 3))},
        {"empty bytes", QVariant(QByteArray(""))},
        {"null bytes", QVariant(QByteArray())},
        {"date-time local", QVariant(QDateTime(day, time))},
        {"date-time UTC", QVariant(QDateTime(day, time, Qt::UTC))},
        {"date-time at an offset", QVariant(QDateTime(day, time, Qt::OffsetFromUTC, -(3 * 3600 + 1800)))},
        {"date-time in a zone", QVariant(QDateTime(day, time, QTimeZone("Europe/Berlin")))},
        {"date-time before 1970", QVariant(QDateTime(QDate(1601, 1, 1), QTime(0, 0), Qt::UTC))},
        {"invalid date-time", QVariant(QDateTime())},
        {"date", QVariant(day)},
    };
}

TEST(RowStoreTest, EveryKindOfValueComesBackExactly)
{
    const std::vector<ValueCase> cases = valueCases();
    std::vector<QVariant> row;
    for (const ValueCase &c : cases)
        row.push_back(c.value);
    RowStore store;
    // Each value alone in a row, all of them in one row, and rows both sides of a chunk boundary.
    for (size_t i = 0; i < cases.size(); ++i)
        store.append(static_cast<int64_t>(i) - 3, {cases[i].value});
    for (int i = 0; i < 600; ++i)
        store.append(std::numeric_limits<int64_t>::max() - i, row);
    ASSERT_EQ(store.size(), cases.size() + 600);
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(store.key(i), static_cast<int64_t>(i) - 3);
        expectExact(store.value(i, 0), cases[i].value, cases[i].name);
        EXPECT_EQ(store.isNull(i, 0), cases[i].value.isNull()) << cases[i].name;
        EXPECT_TRUE(store.value(i, 1).isNull()) << "a column past the row's values reads as null";
    }
    std::vector<QVariant> read;
    for (size_t r : {cases.size(), cases.size() + 255, cases.size() + 599}) {
        EXPECT_EQ(store.key(r), std::numeric_limits<int64_t>::max() - static_cast<int64_t>(r - cases.size()));
        store.values(r, read);
        ASSERT_EQ(read.size(), cases.size());
        for (size_t c = 0; c < cases.size(); ++c) {
            expectExact(read[c], cases[c].value, cases[c].name);
            expectExact(store.value(r, c), cases[c].value, cases[c].name);
        }
    }
}

// The store must agree with a plain vector after every change, whether it keeps its keys or
// numbers its rows (a query's) until a change moves them.
class RowStoreChangeTest : public ::testing::TestWithParam<bool>
{
};

TEST_P(RowStoreChangeTest, InsertReplaceAndEraseAnywhereKeepTheOtherRows)
{
    const bool numbered = GetParam();
    RowStore store;
    if (numbered)
        store.numberRows();
    std::vector<std::pair<int64_t, QString>> expected;
    const auto rowOf = [](int64_t key) {
        return std::vector<QVariant>{QVariant(qlonglong(key)), QVariant(QStringLiteral("row %1 ").arg(key).repeated(int(key % 7)))};
    };
    for (int64_t key = numbered ? 1 : -3; key <= 700; ++key) {
        store.append(key, rowOf(key));
        expected.emplace_back(key, rowOf(key)[1].toString());
    }
    if (numbered) { // replacing a row under its own number keeps the numbering
        store.replace(9, 10, rowOf(10));
        EXPECT_EQ(store.key(699), 700);
    }
    int64_t next = 1000;
    for (int step = 0; step < 900; ++step) {
        const size_t at = (static_cast<size_t>(step) * 7919) % (expected.size() + 1);
        switch (step % 3) {
        case 0: // grows one chunk far past its size, so it must split
            store.insert(std::min(at, size_t(300)), next, rowOf(next));
            expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(std::min(at, size_t(300))),
                            {next, rowOf(next)[1].toString()});
            ++next;
            break;
        case 1:
            if (at < expected.size()) {
                store.replace(at, next, rowOf(next));
                expected[at] = {next, rowOf(next)[1].toString()};
                ++next;
            }
            break;
        default:
            if (at < expected.size() && step % 2) {
                store.erase(at);
                expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(at));
            }
        }
    }
    while (expected.size() > 1) { // down to one row, emptying whole chunks on the way
        store.erase(0);
        expected.erase(expected.begin());
    }
    for (size_t at : {size_t(0), size_t(1), size_t(0)}) {
        store.insert(at, next, rowOf(next));
        expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(at), {next, rowOf(next)[1].toString()});
        ++next;
    }
    ASSERT_EQ(store.size(), expected.size());
    for (size_t r = 0; r < expected.size(); ++r) {
        EXPECT_EQ(store.key(r), expected[r].first) << r;
        EXPECT_EQ(store.value(r, 0), QVariant(qlonglong(expected[r].first))) << r;
        EXPECT_EQ(store.value(r, 1).toString(), expected[r].second) << r;
    }
}

// Stores filled one after the other (as rows read ahead are handed over, a few or many at a time)
// join into one that holds every row in order under the right key, whichever of them numbers its
// rows; the joined store takes rows and changes like any other.
TEST(RowStoreTest, JoinedStoresKeepEveryRowInOrder)
{
    struct Case {
        const char *name;
        bool targetNumbered;
        bool partsNumbered;
        std::vector<size_t> partSizes;
    };
    const Case cases[] = {
        {"numbered, one row at a time", true, true, {1, 1, 1, 2, 1}},
        {"numbered, blocks past a chunk", true, true, {3, 700, 256, 1, 300}},
        {"kept keys", false, false, {5, 600, 2}},
        {"numbered rows joining kept keys", false, true, {4, 300}},
        {"kept keys joining numbered rows", true, false, {4, 300}},
    };
    const auto text = [](size_t row) { return QStringLiteral("text %1 ").arg(row).repeated(int(row % 5) + 1); };
    for (const Case &c : cases) {
        RowStore store;
        if (c.targetNumbered)
            store.numberRows();
        std::vector<int64_t> keys;
        const auto add = [&](RowStore &into, int64_t key) {
            into.append(key, {QVariant(text(keys.size())), QVariant(qlonglong(keys.size()))});
        };
        // A row already there, under the key the store's kind gives it.
        add(store, c.targetNumbered ? 1 : 50);
        keys.push_back(c.targetNumbered ? 1 : 50);
        int64_t nextKept = 100;
        for (const size_t size : c.partSizes) {
            RowStore part;
            if (c.partsNumbered)
                part.numberRows();
            for (size_t i = 0; i < size; ++i) {
                const int64_t partKey = c.partsNumbered ? int64_t(i) + 1 : nextKept++;
                add(part, partKey);
                // Numbered rows go on numbering from the joined store's size.
                keys.push_back(c.partsNumbered ? int64_t(keys.size()) + 1 : partKey);
            }
            store.appendRows(std::move(part));
            EXPECT_TRUE(part.empty()) << c.name;
        }
        add(store, 9999);
        keys.push_back(9999);
        ASSERT_EQ(store.size(), keys.size()) << c.name;
        for (size_t r = 0; r < keys.size(); ++r) {
            EXPECT_EQ(store.key(r), keys[r]) << c.name << " row " << r;
            EXPECT_EQ(store.value(r, 0).toString(), text(r)) << c.name << " row " << r;
            EXPECT_EQ(store.value(r, 1), QVariant(qlonglong(r))) << c.name << " row " << r;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, RowStoreChangeTest, ::testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &info) { return info.param ? "Numbered" : "Kept"; });

class SnapshotValuesTest : public ::testing::TestWithParam<FvDbFixture::Engine>
{
protected:
    void SetUp() override { FV_REQUIRE_ENGINE(GetParam()); }
    FvDbFixture db{GetParam()};
};

// A query reads through the compact snapshot what the engine's own rows hold, each as the value
// of its field's kind: nothing of type, null-ness or bits is lost or added on the way.
TEST_P(SnapshotValuesTest, AQueryReadsWhatTheEngineHolds)
{
    Connection &connection = db.connection();
    connection.exec(QStringLiteral(
        "CREATE TABLE kinds (n INTEGER, b BOOLEAN, i INTEGER, l BIGINT, d DOUBLE PRECISION, t VARCHAR(200), "
        "m TEXT, w DATETIME, x BLOB)"));
    const QString plane = everyPlane().remove(QChar(0)); // a server keeps no NUL in text
    const QDateTime when(QDate(2024, 2, 29), QTime(23, 59, 58, 999));
    const std::vector<QVariantList> rows = {
        {1, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
        {2, true, std::numeric_limits<int>::min(), std::numeric_limits<qlonglong>::min(), -0.0, QStringLiteral(""),
         QString(150, QLatin1Char('y')), when, QByteArray("\0\x01\xff", 3)},
        {3, false, std::numeric_limits<int>::max(), std::numeric_limits<qlonglong>::max(),
         std::numeric_limits<double>::infinity(), plane, plane, when.addYears(-400), QByteArray("")},
        {4, true, 0, qlonglong(-1), -std::numeric_limits<double>::infinity(), QStringLiteral("x"),
         QStringLiteral(""), when.addMSecs(1), QByteArray("x")},
        {5, false, 7, qlonglong(7), std::numeric_limits<double>::denorm_min(), QStringLiteral("plain"),
         QStringLiteral("m"), when, QByteArray("y")},
    };
    connection.execBatch(QStringLiteral("INSERT INTO kinds VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"), rows);

    const QString sql = QStringLiteral("SELECT n, b, i, l, d, t, m, w, x, n * 2 AS e, t || 'z' AS f FROM kinds ORDER BY n");
    const StatementResult engineRows = connection.select(sql);
    Query query(&connection);
    query.setSql({sql});
    query.open();
    ASSERT_EQ(query.recordCount(), static_cast<int>(engineRows.rows.size()));
    for (const ResultRow &row : engineRows.rows) {
        for (int c = 0; c < query.fieldCount(); ++c) {
            const Field &field = query.field(c);
            const QVariant expected = normalizeStoredValue(row[static_cast<size_t>(c)], field.dataType());
            const std::string name = QStringLiteral("row %1 field %2").arg(row[0].toInt()).arg(field.fieldName()).toStdString();
            expectExact(field.value(), expected, name.c_str());
            EXPECT_EQ(field.isNull(), expected.isNull()) << name;
            expectExact(query.valueAt(query.recNo() - 1, c), expected, name.c_str());
        }
        query.next();
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, SnapshotValuesTest, ::testing::ValuesIn(FvDbFixture::engines()),
                         FvDbFixture::engineName);

} // namespace
