/*
 * Shows a DataSource's dataset as a table. DatasetModel copies the text of every record into rows_
 * by walking the dataset from first to last. It then keeps that copy in step with the source's
 * dataChanged, stateChanged and fieldChanged signals, either by refreshing only the current row or
 * by reloading everything. DbGrid is a QTableView over that model: its current cell follows the
 * dataset's record, and picking another row moves the dataset, with syncing_ stopping each
 * direction from triggering the other. Rows are 0-based while record numbers are 1-based, so row r
 * is record r+1.
 */
#include "ui/DbGrid.h"

#include <QHeaderView>
#include <QItemSelectionModel>

#include "app/fmVarGlobal.h"
#include "ui/FieldInput.h"
#include "ui/Messages.h"

namespace zuna::ui {

DatasetModel::DatasetModel(QObject* parent) : QAbstractTableModel(parent) {}

// Drops every connection from the previous source to this model before connecting the new one, so
// the old source stops driving it; a null src leaves the model empty after the reload.
void DatasetModel::bind(DataSource* src) {
    if (src_) disconnect(src_, nullptr, this, nullptr);
    src_ = src;
    if (src_) {
        connect(src_, &DataSource::dataChanged, this, &DatasetModel::onData);
        connect(src_, &DataSource::stateChanged, this, &DatasetModel::onState);
        connect(src_, &DataSource::fieldChanged, this, &DatasetModel::onField);
    }
    reload();
}

void DatasetModel::setColumns(const std::vector<GridColumn>& cols) {
    // An empty list means one column per field of the dataset, rebuilt by resolveColumns at each
    // reload so the columns follow whichever dataset is active.
    defaultColumns_ = cols.empty();
    beginResetModel();
    cols_ = cols;
    endResetModel();
    reload();
}

// Maps each column to its field index, -1 when the dataset has no field of that name; cellText,
// data, flags and setData all treat a negative index as a blank, uneditable cell. Leaves colIndex_
// empty when there is no active source.
void DatasetModel::resolveColumns() {
    colIndex_.clear();
    if (!src_ || !src_->active()) return;
    Dataset* ds = src_->dataset();
    if (defaultColumns_) {
        cols_.clear();
        for (int i = 0; i < ds->fieldCount(); ++i) {
            GridColumn c;
            c.field = QString::fromStdString(ds->fieldDef(i).name);
            cols_.push_back(c);
        }
    }
    for (const auto& c : cols_) colIndex_.push_back(ds->fieldIndex(c.field.toStdString()));
}

// Reads from the dataset's current record, so the caller must position the dataset first. A
// numeric field with a mask is formatted from its float value, and a null shows blank. Other
// fields use their own string. A conversion that throws shows blank rather than aborting a reload
// walk.
QString DatasetModel::cellText(int col) const {
    int i = colIndex_[static_cast<size_t>(col)];
    if (i < 0) return {};
    Dataset* ds = src_->dataset();
    try {
        const auto& mask = cols_[static_cast<size_t>(col)].mask;
        FieldType t = ds->fieldDef(i).type;
        if (!mask.isEmpty() && (t == FieldType::Float || t == FieldType::SmallInt || t == FieldType::Integer)) {
            if (ds->isNull(i)) return {};
            return QString::fromStdString(FormatMask(ds->asFloat(i), mask.toStdString()));
        }
        return QString::fromStdString(ds->asString(i));
    } catch (const std::exception&) {
        return {};
    }
}

// While a record is being edited the walk would move the dataset off it, so no rows are read and
// stale_ makes the next onData reload. walking_ makes the handlers ignore the signals that first()
// and next() raise during the walk. On an exception the reset is ended before rethrowing, so views
// are not left inside a reset.
void DatasetModel::reload() {
    beginResetModel();
    rows_.clear();
    current_ = -1;
    appendedRow_ = false;
    stale_ = false;
    resolveColumns();
    if (src_ && src_->active()) {
        Dataset* ds = src_->dataset();
        if (ds->editing()) {
            stale_ = true;  // read once the edit is posted or cancelled
        } else {
            walking_ = true;
            try {
                int here = ds->recNo();
                for (ds->first(); !ds->eof(); ds->next()) {
                    std::vector<QString> r;
                    r.reserve(colIndex_.size());
                    for (size_t c = 0; c < colIndex_.size(); ++c) r.push_back(cellText(static_cast<int>(c)));
                    rows_.push_back(std::move(r));
                }
                // Returns the dataset to the record it was on; a recNo of 0 or less had no record,
                // so the first one is taken.
                if (here > 0) ds->setRecNo(here);
                else ds->first();
                current_ = ds->recNo() - 1;
            } catch (...) {
                walking_ = false;
                endResetModel();
                throw;
            }
            walking_ = false;
        }
    }
    endResetModel();
    emit currentRowChanged(current_);
}

int DatasetModel::currentRow() const { return current_; }

void DatasetModel::refreshCurrentRow() {
    if (!src_ || !src_->active() || current_ < 0 || current_ >= static_cast<int>(rows_.size())) return;
    auto& r = rows_[static_cast<size_t>(current_)];
    for (size_t c = 0; c < colIndex_.size() && c < r.size(); ++c) r[c] = cellText(static_cast<int>(c));
    emit dataChanged(index(current_, 0), index(current_, columnCount() - 1));
}

void DatasetModel::onData() {
    if (walking_) return;
    if (!src_ || !src_->active()) {
        reload();
        return;
    }
    Dataset* ds = src_->dataset();
    if (ds->editing()) {
        refreshCurrentRow();
        return;
    }
    int n = ds->recordCount();
    // Reloads when rows were skipped during an edit, when the record count differs from the rows
    // held (not counting an appended insert row), or while an appended row is still shown. For
    // example, 10 records against 10 rows with no insert falls through to a cheap refresh of one
    // row.
    if (stale_ || n != static_cast<int>(rows_.size()) - (appendedRow_ ? 1 : 0) || appendedRow_) {
        reload();
        return;
    }
    // Only the position changed: follow the record and re-read just its row.
    int r = ds->recNo() - 1;
    if (r != current_) {
        current_ = r;
        emit currentRowChanged(current_);
    }
    refreshCurrentRow();
}

// Insert adds a placeholder row. Browse or Inactive re-reads every row. Any other state re-reads
// only the current row.
void DatasetModel::onState(DatasetState s) {
    if (walking_ || !src_) return;
    if (s == DatasetState::Insert) {
        // The new record shows as an extra row at the end until it is posted.
        int n = static_cast<int>(rows_.size());
        beginInsertRows({}, n, n);
        // A row of empty strings, one per column, which refreshCurrentRow fills from the new
        // record.
        rows_.emplace_back(colIndex_.size());
        endInsertRows();
        appendedRow_ = true;
        current_ = n;
        refreshCurrentRow();
        emit currentRowChanged(current_);
        return;
    }
    if (s == DatasetState::Browse || s == DatasetState::Inactive) {
        reload();  // a post or a cancel may move the record or change the rows
        return;
    }
    refreshCurrentRow();
}

void DatasetModel::onField(int) {
    if (!walking_) refreshCurrentRow();
}

int DatasetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int DatasetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(cols_.size());
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const {
    // Display and edit roles return the cached text rather than asking the dataset, so they never
    // move its record; only numeric fields get an alignment.
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        const auto& r = rows_[static_cast<size_t>(index.row())];
        if (index.column() < static_cast<int>(r.size())) return r[static_cast<size_t>(index.column())];
    }
    if (role == Qt::TextAlignmentRole && src_ && src_->active()) {
        int i = colIndex_[static_cast<size_t>(index.column())];
        if (i >= 0) {
            FieldType t = src_->dataset()->fieldDef(i).type;
            if (t == FieldType::Float || t == FieldType::SmallInt || t == FieldType::Integer)
                return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        }
    }
    return {};
}

QVariant DatasetModel::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (o == Qt::Vertical) return {};
    if (section < 0 || section >= static_cast<int>(cols_.size())) return {};
    const auto& c = cols_[static_cast<size_t>(section)];
    // An untitled column is headed by its field name.
    return c.title.isEmpty() ? c.field : c.title;
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (readOnly_ || !index.isValid() || !src_ || !src_->active()) return f;
    Dataset* ds = src_->dataset();
    int i = colIndex_[static_cast<size_t>(index.column())];
    // A cell is editable only when the model is not read-only, its column maps to a field, the
    // dataset is not a Query, and the field's kind is Data.
    if (i >= 0 && !dynamic_cast<Query*>(ds) && ds->fieldKind(i) == FieldKind::Data) f |= Qt::ItemIsEditable;
    return f;
}

// Example: "1,250" typed into an Integer column stores "1250". "12.5" shows the integer message
// under the column's title and returns false, so the editor keeps nothing.
bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || !src_ || !src_->active()) return false;
    int i = colIndex_[static_cast<size_t>(index.column())];
    if (i < 0) return false;
    // A cell that does not convert says so under its column's title and stores nothing.
    const auto& col = cols_[static_cast<size_t>(index.column())];
    QString stored;
    QString error = CheckFieldText(src_->dataset()->fieldDef(i).type, value.toString(),
                                   col.title.isEmpty() ? col.field : col.title, stored);
    if (!error.isEmpty()) {
        ShowError(nullptr, error);
        return false;
    }
    return guarded(nullptr, [&] {
        // Moves the dataset to the edited row (row+1) unless it is already there or an edit is
        // under way, then enters edit mode; when beginEdit refuses, no value is written.
        if (index.row() + 1 != src_->dataset()->recNo() && !src_->editing()) src_->moveTo(index.row() + 1);
        if (!src_->beginEdit()) return;
        src_->dataset()->setValue(i, Value(stored.toStdString()));
    });
}

// ------------------------------------------------------------------ DbGrid

DbGrid::DbGrid(QWidget* parent) : QTableView(parent) {
    // The grid is the model's parent and so owns it.
    model_ = new DatasetModel(this);
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->hide();
    connect(model_, &DatasetModel::currentRowChanged, this, &DbGrid::followDataset);
    // A reset clears the view's current index, so after each one the configured widths of columns
    // with width above zero are applied again and the dataset's record is selected.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        for (size_t c = 0; c < model_->columns().size(); ++c)
            if (model_->columns()[c].width > 0) setColumnWidth(static_cast<int>(c), model_->columns()[c].width);
        followDataset(model_->currentRow());
    });
    // The user's moves between rows go to userMoved, which moves the dataset.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, &DbGrid::userMoved);
}

// Both steps reload the model; an error from either is shown against this grid by guarded.
void DbGrid::bind(DataSource* src, const std::vector<GridColumn>& cols) {
    guarded(this, [&] {
        model_->bind(src);
        model_->setColumns(cols);
    });
}

void DbGrid::setDataReadOnly(bool on) {
    model_->setReadOnly(on);
    // Read-only turns editing off entirely; otherwise a double-click, the platform edit key or any
    // typed key opens the cell editor.
    setEditTriggers(on ? QAbstractItemView::NoEditTriggers : QAbstractItemView::DoubleClicked |
                                                                   QAbstractItemView::EditKeyPressed |
                                                                   QAbstractItemView::AnyKeyPressed);
}

// syncing_ marks the currentChanged this causes as not a user move. The current column is kept,
// and a row of -1 clears the selection.
void DbGrid::followDataset(int row) {
    syncing_ = true;
    if (row >= 0) {
        QModelIndex cur = currentIndex();
        int col = cur.isValid() ? cur.column() : 0;
        setCurrentIndex(model_->index(row, col));
        scrollTo(model_->index(row, col));
    } else {
        clearSelection();
    }
    syncing_ = false;
}

void DbGrid::userMoved(const QModelIndex& current, const QModelIndex&) {
    if (syncing_ || !current.isValid()) return;
    DataSource* src = model_->source();
    if (!src || !src->active()) return;
    // Selecting the row already current does not move the dataset again.
    if (current.row() == model_->currentRow()) return;
    bool ok = guarded(this, [&] { src->moveTo(current.row() + 1); });
    // When the move fails, the grid snaps back to the row of the dataset's record.
    if (!ok) followDataset(model_->currentRow());
}

// Showing the grid asks its source to resync, with errors reported by guarded; gaining focus does
// the same.
void DbGrid::showEvent(QShowEvent* e) {
    QTableView::showEvent(e);
    if (auto* s = model_->source()) guarded(this, [&] { s->resync(); });
}

void DbGrid::focusInEvent(QFocusEvent* e) {
    QTableView::focusInEvent(e);
    if (auto* s = model_->source()) guarded(this, [&] { s->resync(); });
}

}  // namespace zuna::ui
