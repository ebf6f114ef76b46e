/*
 * Shows a dataset as a read-only table whose current row follows, and moves, the dataset's current
 * record. DbGridModel turns the columns into field indices and serves values; it resets only when
 * the row count or fields change, and otherwise just repaints. DbGrid::Link receives the dataset's
 * notifications and calls reload or followDataset. followDataset sets FFollowing while it moves
 * the view, so currentChanged tells those moves apart from the user's. A user move becomes a
 * moveBy on the dataset, and the view is resynchronised if the dataset ends up elsewhere.
 */
#include "platform/ui/dbcontrols/DbGrid.h"

#include "platform/ui/Guard.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace plat {

// ---- model

void DbGridModel::setColumns(std::vector<DbGridColumn> columns)
{
    // The column count changes here, so the view is reset before reload compares the new field
    // indices with the old ones.
    beginResetModel();
    FColumns = std::move(columns);
    endResetModel();
    reload();
}

int DbGridModel::fieldIndex(const QString &fieldName) const
{
    // Returns -1 when there is no view, the view is inactive, or the field name is not found.
    if (!FView || !FView->active())
        return -1;
    const db::Field *field = FView->findField(fieldName);
    return field ? field->index() : -1;
}

void DbGridModel::reload()
{
    std::vector<int> fields;
    for (const DbGridColumn &c : FColumns)
        fields.push_back(fieldIndex(c.fieldName));
    const int rows = FView && FView->active() ? FView->recordCount() : 0;
    // The same shape (a move to the first or last record, a refetch of as many rows): repaint
    // what is shown instead of resetting the view.
    if (rows == FRows && fields == FFieldIndex) {
        if (rows > 0)
            emit dataChanged(index(0, 0), index(rows - 1, columnCount() - 1));
        return;
    }
    beginResetModel();
    FFieldIndex = std::move(fields);
    FRows = rows;
    // A current row past the new end is dropped. For example, with 5 rows a current row of 7
    // becomes -1 and no mark is shown.
    if (FCurrentRow >= FRows)
        FCurrentRow = -1;
    endResetModel();
}

void DbGridModel::rowChanged(int row)
{
    // Rows outside the model, including -1 for no record, are ignored.
    if (row < 0 || row >= FRows)
        return;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void DbGridModel::setCurrentRow(int row)
{
    if (row == FCurrentRow)
        return;
    const int old = FCurrentRow;
    FCurrentRow = row;
    // Both the old and the new header sections are refreshed, so the indicator mark moves and
    // leaves nothing behind.
    if (old >= 0 && old < FRows)
        emit headerDataChanged(Qt::Vertical, old, old);
    if (row >= 0 && row < FRows)
        emit headerDataChanged(Qt::Vertical, row, row);
}

QVariant DbGridModel::value(int row, const QString &fieldName) const
{
    if (!FView || row < 0 || row >= FRows)
        return {};
    // The field index is looked up on every call rather than taken from the cached FFieldIndex.
    return FView->valueAt(row, fieldIndex(fieldName));
}

int DbGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : FRows;
}

int DbGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(FColumns.size());
}

QVariant DbGridModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || !FView)
        return {};
    const DbGridColumn &column = FColumns[static_cast<size_t>(index.column())];
    // A lookup column takes its value from the callback instead of the field. In both cases a null
    // value is shown as an empty string.
    if (column.lookup) {
        const QVariant looked = column.lookup(index.row());
        return looked.isNull() ? QVariant(QString()) : looked;
    }
    const QVariant v = FView->valueAt(index.row(), FFieldIndex[static_cast<size_t>(index.column())]);
    return v.isNull() ? QVariant(QString()) : v;
}

QVariant DbGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // Column captions are the field names.
    if (orientation == Qt::Horizontal)
        return section < columnCount() ? FColumns[static_cast<size_t>(section)].fieldName : QString();
    // The row indicator: a mark beside the current record.
    return section == FCurrentRow ? QStringLiteral("\u25B6") : QString();
}

// ---- link: follows the dataset

class DbGrid::Link : public db::DataLink {
public:
    explicit Link(DbGrid &grid) : FGrid(grid) {}

protected:
    // Structural changes rebuild the model and then re-place the current row. A scroll only moves
    // the current row.
    void activeChanged() override { reload(); }
    void dataSetChanged() override { reload(); }
    void layoutChanged() override { reload(); }
    void dataSetScrolled(int) override { FGrid.followDataset(); }
    // Repaints only the current record's row. recNo is 1-based, so recNo 3 is row 2.
    void recordChanged(db::Field *) override
    {
        const db::Dataset *ds = dataSet();
        if (ds && ds->active())
            FGrid.FModel->rowChanged(ds->recNo() - 1);
    }

private:
    // The model is reloaded first, so followDataset checks the row against the new row count.
    void reload()
    {
        FGrid.FModel->reload();
        FGrid.followDataset();
    }
    DbGrid &FGrid;
};

// ---- delegate: standard drawing with the background chosen by OnDrawColumnCell

class DbGrid::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(DbGrid &grid) : QStyledItemDelegate(&grid), FGrid(grid) {}

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const bool selected = option->state & QStyle::State_Selected;
        // The handler receives the selected state and picks the brush for selected cells as well.
        option->backgroundBrush = FGrid.cellBackground(index.row(), index.column(), selected);
    }

private:
    DbGrid &FGrid;
};

DbGrid::DbGrid(QWidget *parent)
    : QTableView(parent), FModel(new DbGridModel(this)), FLink(std::make_unique<Link>(*this))
{
    // One whole row is selected at a time, standing for the dataset's single current record.
    // NoEditTriggers keeps cells from being edited in place.
    setModel(FModel);
    setItemDelegate(new Delegate(*this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(true);
    setShowGrid(true);
    setWordWrap(false);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setHighlightSections(false);
    // The vertical header only carries the current-record mark, so it is kept narrow and fixed.
    verticalHeader()->setFixedWidth(12);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
}

DbGrid::~DbGrid() = default;

// The dataset of the link's data source, or null when no source is set.
db::Dataset *DbGrid::rowView() const
{
    db::DataSource *source = FLink->dataSource();
    return source ? source->dataSet() : nullptr;
}

void DbGrid::setDataSource(db::DataSource *source)
{
    // The link is set first, so rowView sees the new source before the model takes it as its view.
    FLink->setDataSource(source);
    FModel->setView(rowView());
    FModel->reload();
    followDataset();
}

void DbGrid::setColumns(std::vector<DbGridColumn> columns)
{
    // The model receives a copy, because the columns are still needed here for their widths.
    FModel->setColumns(columns);
    for (size_t i = 0; i < columns.size(); ++i)
        setColumnWidth(static_cast<int>(i), columns[i].width);
    followDataset();
}

QColor DbGrid::cellBackground(int row, int column, bool selected) const
{
    // Starts from the palette's base colour. The handler may overwrite it for any cell.
    QColor background = palette().color(QPalette::Base);
    if (OnDrawColumnCell)
        OnDrawColumnCell(row, column, selected, background);
    return background;
}

void DbGrid::followDataset()
{
    const db::Dataset *view = rowView();
    // recNo is 1-based. The row is -1 when there is no view or it, or the link, is inactive.
    const int row = view && view->active() && FLink->active() ? view->recNo() - 1 : -1;
    // While set, currentChanged ignores the moves made here, so they do not move the dataset
    // again.
    FFollowing = true;
    FModel->setCurrentRow(row);
    if (row >= 0 && row < FModel->rowCount()) {
        // Keeps the column the user was in. An invalid current index has column -1, so max makes
        // it 0.
        const QModelIndex target = FModel->index(row, std::max(0, currentIndex().column()));
        setCurrentIndex(target);
        scrollTo(target);
    } else {
        clearSelection();
        setCurrentIndex({});
    }
    FFollowing = false;
}

void DbGrid::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    const int sideways = horizontalScrollBar()->value();
    QTableView::scrollTo(index, hint);
    // Only vertical scrolling is wanted when following the record, so the horizontal position is
    // put back.
    horizontalScrollBar()->setValue(sideways);
}

void DbGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // Ignored here: moves made by followDataset, and an invalid index such as the one
    // followDataset sets when there is no record.
    if (FFollowing || !current.isValid())
        return;
    db::Dataset *view = rowView();
    if (!view || !view->active() || !FLink->active())
        return;
    // Example: with recNo 3 (row 2), clicking row 6 gives a distance of 4, and the dataset moves
    // by 4.
    const int distance = current.row() - (view->recNo() - 1);
    if (distance != 0)
        guardUi([&] { view->moveBy(distance); });
    // A failed post leaves the dataset where it was: show that record again.
    if (view->recNo() - 1 != current.row())
        followDataset();
}

} // namespace plat
