#pragma once
// A read-only grid over a data source: one row per record of its dataset, the chosen fields as
// columns, the current record selected as a whole row and marked in the row indicator. Values
// are read from the dataset's snapshot when a cell is painted, without moving the cursor;
// nothing is copied. Selecting a row moves the dataset (which posts a pending edit; when that fails, the
// error is shown and the selection goes back to the dataset's record); moving the dataset
// moves the selection.

#include "platform/db/dbDataSource.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QTableView>
#include <functional>
#include <memory>

namespace plat {

struct DbGridColumn {
    QString fieldName;
    int width = 64; // pixels; the last column may be stretched by the caller
    // A column that shows something other than a field of the dataset: the value for a row
    // (0-based, as in the snapshot); fieldName is then only the column's title.
    std::function<QVariant(int row)> lookup;
};

class DbGridModel : public QAbstractTableModel {
public:
    explicit DbGridModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}

    void setView(db::Dataset *view) { FView = view; }
    void setColumns(std::vector<DbGridColumn> columns);
    const std::vector<DbGridColumn> &columns() const { return FColumns; }
    // Re-reads row count and field positions (after open, refetch, layout change).
    void reload();
    void rowChanged(int row);
    // The row whose indicator shows the current-record mark, -1 for none.
    void setCurrentRow(int row);

    // The value of the named field in a row, as the cell shows it (null when absent).
    QVariant value(int row, const QString &fieldName) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    int fieldIndex(const QString &fieldName) const;

    db::Dataset *FView = nullptr;
    std::vector<DbGridColumn> FColumns;
    std::vector<int> FFieldIndex; // per column, -1 when the dataset lacks the field
    int FRows = 0;
    int FCurrentRow = -1;
};

class DbGrid : public QTableView {
public:
    explicit DbGrid(QWidget *parent = nullptr);
    ~DbGrid() override;

    void setDataSource(db::DataSource *source);
    void setColumns(std::vector<DbGridColumn> columns);
    DbGridModel &gridModel() { return *FModel; }

    // Called for every cell before it is painted with the grid's standard drawing;
    // `background` holds the standard colour and may be changed. `selected` is true for
    // the cells of the current (selected) row.
    std::function<void(int row, int column, bool selected, QColor &background)> OnDrawColumnCell;
    // The background a cell is painted with (the standard colour after OnDrawColumnCell).
    QColor cellBackground(int row, int column, bool selected) const;

    // Moving to a cell scrolls the rows only, never sideways: a long text is elided in its
    // cell, and a sideways jump would hide the columns on the left (the row's number).
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    class Link;
    class Delegate;
    void followDataset();
    db::Dataset *rowView() const;

    DbGridModel *FModel;
    std::unique_ptr<Link> FLink;
    bool FFollowing = false;
};

} // namespace plat
