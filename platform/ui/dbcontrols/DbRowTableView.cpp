/*
 * Mirrors the rows of each fetch in FRows and keeps FIndexOfKey, which maps a row's key to its
 * position, so that an update or delete written through this view patches the copy in place.
 * rowValue reads only this copy.
 */
#include "platform/ui/dbcontrols/DbRowTableView.h"

namespace plat {

namespace {
// A static null value lets rowValue return a reference even when the position is out of range.
const QVariant nullValue;
}

const QVariant &DbRowTableView::rowValue(int row, int field) const
{
    if (row < 0 || row >= rowCount())
        return nullValue;
    const auto &values = FRows[static_cast<size_t>(row)].values;
    if (field < 0 || field >= static_cast<int>(values.size()))
        return nullValue;
    return values[static_cast<size_t>(field)];
}

db::Dataset::Snapshot DbRowTableView::fetch()
{
    Snapshot snapshot = db::TableView::fetch();
    FRows = snapshot.rows;
    indexKeys();
    return snapshot;
}

void DbRowTableView::writeUpdate(const Row &original, Row &row, const std::vector<bool> &assigned)
{
    // The base write runs first; if it throws, the copy is left unchanged.
    db::TableView::writeUpdate(original, row, assigned);
    const auto it = FIndexOfKey.find(row.key);
    if (it != FIndexOfKey.end())
        FRows[it->second] = row;
}

void DbRowTableView::writeDelete(const Row &row)
{
    db::TableView::writeDelete(row);
    const auto it = FIndexOfKey.find(row.key);
    if (it != FIndexOfKey.end()) {
        FRows.erase(FRows.begin() + static_cast<std::ptrdiff_t>(it->second));
        // Erasing shifts every later row down by one, so all stored positions are rebuilt.
        indexKeys();
    }
}

void DbRowTableView::indexKeys()
{
    FIndexOfKey.clear();
    FIndexOfKey.reserve(FRows.size());
    for (size_t i = 0; i < FRows.size(); ++i)
        FIndexOfKey.emplace(FRows[i].key, i);
}

} // namespace plat
