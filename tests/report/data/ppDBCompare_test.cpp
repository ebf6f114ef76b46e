// How a master field link compares a detail value with the master's: nulls, numbers, texts by
// collation, GUID orders and the detail's sort order.
#include "report/data/ppDB.h"

#include <gtest/gtest.h>

namespace {

// lowGuid differs from the zero GUID only in its last node byte, and highData1Guid only in Data1.
// As text and in field order, lowGuid sorts first. In SQL Server order the node bytes weigh most,
// so lowGuid sorts last, which is why the three GUID cases below expect -1, -1 and 1.
const QString lowGuid = QStringLiteral("{00000000-0000-0000-0000-000000000001}");
const QString highData1Guid = QStringLiteral("{00000001-0000-0000-0000-000000000000}");

// One row of the table: the two values, the data type Compare is told, the link settings applied
// before the call, and the expected sign (-1, 0 or 1) of the detail against the master.
struct Case {
    const char *name;
    QVariant detail;
    QVariant master;
    // The type passed to Compare, not the variant's own type, picks numeric, text or GUID
    // comparison: with dtInteger the text "2" equals the number 2.
    TppDataType type;
    TppCollationType collation;
    bool caseSensitive;
    // Used only when the type is dtGUID; with dtString the same two GUIDs compare as text and give
    // -1 even under gcMSSQLServer.
    TppGuidCollationType guids;
    TppNullCollationType nulls;
    TppSortOrderType order;
    int expected;
};

} // namespace

TEST(ppMasterFieldLink, CompareOrdersTheDetailAgainstTheMaster)
{
    // A default QVariant is invalid and counts as null; ncNullsFirst places it before any value,
    // and ncNullsLast after it.
    const QVariant null;
    // Descending flips the sign of unequal results (2 against 10 gives 1) but leaves 0 as 0.
    // Ordinal with case gives 1 for "a" against "B", since 'a' is 97 and 'B' is 66; without case,
    // "a" sorts before "b".
    const Case cases[] = {
        {"both null", null, null, dtInteger, ctANSI, true, gcString, ncNullsFirst, soAscending, 0},
        {"null detail first", null, 1, dtInteger, ctANSI, true, gcString, ncNullsFirst, soAscending, -1},
        {"null master first", 1, null, dtInteger, ctANSI, true, gcString, ncNullsFirst, soAscending, 1},
        {"nulls last", null, 1, dtInteger, ctANSI, true, gcString, ncNullsLast, soAscending, 1},
        {"numbers, not texts", 2, 10, dtInteger, ctASCII, true, gcString, ncNullsFirst, soAscending, -1},
        {"number against text digits", 2, QStringLiteral("2"), dtInteger, ctASCII, true, gcString, ncNullsFirst,
         soAscending, 0},
        {"descending", 2, 10, dtInteger, ctANSI, true, gcString, ncNullsFirst, soDescending, 1},
        {"equal stays equal descending", 7, 7, dtInteger, ctANSI, true, gcString, ncNullsFirst, soDescending, 0},
        {"ordinal with case", QStringLiteral("a"), QStringLiteral("B"), dtString, ctASCII, true, gcString,
         ncNullsFirst, soAscending, 1},
        {"ordinal without case", QStringLiteral("a"), QStringLiteral("B"), dtString, ctASCII, false, gcString,
         ncNullsFirst, soAscending, -1},
        {"same letters other case", QStringLiteral("Abc"), QStringLiteral("aBC"), dtString, ctBinary, false,
         gcString, ncNullsFirst, soAscending, 0},
        {"binary prefix", QStringLiteral("ab"), QStringLiteral("abc"), dtString, ctBinary, true, gcString,
         ncNullsFirst, soAscending, -1},
        {"locale aware", QStringLiteral("apple"), QStringLiteral("Banana"), dtString, ctANSI, false, gcString,
         ncNullsFirst, soAscending, -1},
        {"variant texts", QStringLiteral("b"), QStringLiteral("a"), dtString, ctVariant, true, gcString, ncNullsFirst,
         soAscending, 1},
        {"GUIDs as text", lowGuid, highData1Guid, dtGUID, ctASCII, true, gcString, ncNullsFirst, soAscending, -1},
        {"GUIDs in field order", lowGuid, highData1Guid, dtGUID, ctASCII, true, gcGuid, ncNullsFirst, soAscending, -1},
        {"GUIDs in SQL Server order", lowGuid, highData1Guid, dtGUID, ctASCII, true, gcMSSQLServer, ncNullsFirst,
         soAscending, 1},
        {"GUID order applies to GUID fields only", lowGuid, highData1Guid, dtString, ctASCII, true, gcMSSQLServer,
         ncNullsFirst, soAscending, -1},
    };
    for (const Case &c : cases) {
        // A fresh link per case, so no setting from an earlier case carries over.
        TppMasterFieldLink link;
        link.SetCollationType(c.collation);
        link.SetIsCaseSensitive(c.caseSensitive);
        link.SetGuidCollationType(c.guids);
        link.SetNullCollationType(c.nulls);
        link.SetDetailSortOrder(c.order);
        // The case name is streamed so a failure shows which row broke.
        EXPECT_EQ(link.Compare(c.detail, c.master, c.type), c.expected) << c.name;
    }
}

TEST(ppMasterFieldLink, SqlServerGuidOrderWeighsTheNodeBytesFirst)
{
    // Ascending as SQL Server sorts uniqueidentifier values: Data1, Data2, Data3 weigh least, then
    // the clock sequence, and the six node bytes most, the first of them heaviest.
    const QStringList sorted = {
        QStringLiteral("{01000000-0000-0000-0000-000000000000}"),
        QStringLiteral("{00000000-0100-0000-0000-000000000000}"),
        QStringLiteral("{00000000-0000-0100-0000-000000000000}"),
        QStringLiteral("{00000000-0000-0000-0100-000000000000}"),
        QStringLiteral("{00000000-0000-0000-0000-000000000001}"),
        QStringLiteral("{00000000-0000-0000-0000-010000000000}"),
    };
    // Each neighbouring pair is checked in both directions, so the order is strict and each
    // reversed call gives the opposite sign.
    for (qsizetype i = 1; i < sorted.size(); ++i) {
        EXPECT_EQ(ppCompareGuidsMSSQL(QUuid::fromString(sorted[i - 1]), QUuid::fromString(sorted[i])), -1) << i;
        EXPECT_EQ(ppCompareGuidsMSSQL(QUuid::fromString(sorted[i]), QUuid::fromString(sorted[i - 1])), 1) << i;
    }
    // An equal pair gives 0.
    EXPECT_EQ(ppCompareGuidsMSSQL(QUuid::fromString(sorted[2]), QUuid::fromString(sorted[2])), 0);
}
