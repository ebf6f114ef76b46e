// The comparisons of linked traversal: link values of a detail record against the master's.
#include "report/data/ppDB.h"

#include <QPartialOrdering>

#include <array>

namespace {

int order(int value)
{
    // Brings any signed result down to -1, 0 or 1; a locale comparison answering 5 becomes 1.
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// The sixteen bytes of a GUID as the platform lays them out in memory: Data1, Data2 and Data3
// little-endian, then Data4.
std::array<uint8_t, 16> guidBytes(const QUuid &g)
{
    std::array<uint8_t, 16> b{};
    for (int i = 0; i < 4; ++i)
        b[static_cast<size_t>(i)] = static_cast<uint8_t>(g.data1 >> (8 * i));
    b[4] = static_cast<uint8_t>(g.data2);
    b[5] = static_cast<uint8_t>(g.data2 >> 8);
    b[6] = static_cast<uint8_t>(g.data3);
    b[7] = static_cast<uint8_t>(g.data3 >> 8);
    for (int i = 0; i < 8; ++i)
        b[static_cast<size_t>(8 + i)] = g.data4[i];
    return b;
}

QUuid parseGuid(const QVariant &value)
{
    if (value.typeId() == QMetaType::QUuid)
        return value.toUuid();
    // Text is trimmed before parsing; text that does not parse gives the null GUID, which then
    // compares by its zero bytes.
    return QUuid::fromString(value.toString().trimmed());
}

bool isText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QChar;
}

} // namespace

int ppCompareGuidsMSSQL(const QUuid &a, const QUuid &b)
{
    // Most significant first: the node bytes, the clock sequence, then Data3, Data2 and Data1,
    // each in memory order.
    static constexpr std::array<size_t, 16> significance = {10, 11, 12, 13, 14, 15, 8, 9, 6, 7, 4, 5, 0, 1, 2, 3};
    const std::array<uint8_t, 16> x = guidBytes(a);
    const std::array<uint8_t, 16> y = guidBytes(b);
    // Two GUIDs that differ only in Data1 stay equal through the first twelve indexes, so they are
    // ordered by Data1 last.
    for (size_t i : significance)
        if (x[i] != y[i])
            return x[i] < y[i] ? -1 : 1;
    return 0;
}

int ppCompareGuids(const QUuid &a, const QUuid &b)
{
    // The fields are compared as numbers, not as their memory bytes.
    if (a.data1 != b.data1)
        return a.data1 < b.data1 ? -1 : 1;
    if (a.data2 != b.data2)
        return a.data2 < b.data2 ? -1 : 1;
    if (a.data3 != b.data3)
        return a.data3 < b.data3 ? -1 : 1;
    for (int i = 0; i < 8; ++i)
        if (a.data4[i] != b.data4[i])
            return a.data4[i] < b.data4[i] ? -1 : 1;
    return 0;
}

int ppCompareBinary(const QString &a, const QString &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a.at(i).unicode();
        const char16_t y = b.at(i).unicode();
        if (x != y)
            return x < y ? -1 : 1;
    }
    // Equal prefixes leave the shorter string first: "ab" against "abc" gives -1.
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

int ppCompareVariants(const QVariant &a, const QVariant &b)
{
    const QPartialOrdering result = QVariant::compare(a, b);
    if (result == QPartialOrdering::Equivalent)
        return 0;
    // Values that do not order, such as unrelated types, answer -1, so the detail value is treated
    // as lying before the master's.
    return result == QPartialOrdering::Greater ? 1 : -1;
}

int TppMasterFieldLink::Compare(const QVariant &d, const QVariant &m, TppDataType detailType) const
{
    int result = 0;
    if (d.isNull() || m.isNull()) {
        // A null detail against a non-null master gives -1 (nulls first); ncNullsLast turns it
        // into 1. A descending order below then flips it again.
        result = d.isNull() && m.isNull() ? 0 : (d.isNull() ? -1 : 1);
        if (FNullCollationType == ncNullsLast)
            result = -result;
    } else if (detailType == dtGUID && FGuidCollationType == gcMSSQLServer) {
        result = ppCompareGuidsMSSQL(parseGuid(d), parseGuid(m));
    } else if (detailType == dtGUID && FGuidCollationType == gcGuid) {
        result = ppCompareGuids(parseGuid(d), parseGuid(m));
    } else if (!isText(d) || !isText(m)) {
        result = ppCompareVariants(d, m);
    } else {
        QString x = d.toString();
        QString y = m.toString();
        const Qt::CaseSensitivity cs = FIsCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
        switch (FCollationType) {
        case ctANSI:
            if (!FIsCaseSensitive) {
                // The locale comparison has no case option, so both sides are case-folded first.
                x = x.toCaseFolded();
                y = y.toCaseFolded();
            }
            result = order(QString::localeAwareCompare(x, y));
            break;
        case ctASCII:
            result = order(QString::compare(x, y, cs));
            break;
        case ctBinary:
            result = FIsCaseSensitive ? ppCompareBinary(x, y) : ppCompareBinary(x.toCaseFolded(), y.toCaseFolded());
            break;
        case ctVariant:
            result = FIsCaseSensitive ? ppCompareVariants(d, m)
                                      : ppCompareVariants(QVariant(x.toCaseFolded()), QVariant(y.toCaseFolded()));
            break;
        }
    }
    // Only a non-zero result is flipped, so a match stays 0 in either order.
    if (result != 0 && FDetailSortOrder == soDescending)
        result = -result;
    return result;
}
