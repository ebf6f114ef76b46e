#pragma once
// A table view whose rows can be read by position without moving its cursor, which a grid
// needs to paint the rows it shows. The dataset keeps its snapshot to itself, so this view
// keeps a reference copy of the rows it fetched (values are implicitly shared, so the copy
// costs one pointer per value) and follows every write it makes. Rows placed by Append or
// Insert are not visible here until they are posted and the view refetches.

#include "platform/db/dbTableView.h"

#include <unordered_map>

namespace plat {

class DbRowTableView : public db::TableView {
public:
    using db::TableView::TableView;

    // Rows of the last fetch, in snapshot order.
    int rowCount() const { return static_cast<int>(FRows.size()); }
    // Value of column `field` in row `row` (0-based) as last fetched or written; null when
    // either is out of range.
    const QVariant &rowValue(int row, int field) const;

protected:
    Snapshot fetch() override;
    void writeUpdate(const Row &original, Row &row, const std::vector<bool> &assigned) override;
    void writeDelete(const Row &row) override;

private:
    void indexKeys();

    std::vector<Row> FRows;
    std::unordered_map<int64_t, size_t> FIndexOfKey;
};

} // namespace plat
