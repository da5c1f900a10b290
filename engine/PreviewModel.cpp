/*
 * Shows a DataTable as a read-only Qt table model, with rows taken either in file order or through
 * a RowOrder. setSource always resets the model, while extendSource only inserts rows at the end
 * when the new table continues the one shown, so the view keeps its state. The model holds no
 * values of its own. tableRow turns a display row into a table row, and data and headerData read
 * through it when asked, checking against a RowOrder that may have changed since it was set.
 */
#include "engine/PreviewModel.h"

#include "engine/CellDisplay.h"
#include "engine/CsvSplit.h"

#include <algorithm>
#include <limits>

namespace tabulix {

PreviewModel::PreviewModel(QObject* parent) : QAbstractTableModel(parent) {}

void PreviewModel::setSource(const DataTable* table, const RowOrder* order) {
    beginResetModel();
    fTable = table;
    fOrder = order;
    fRowCount = 0;
    fColumnCount = 0;
    if (hasTable()) {
        fRowCount = ShownRows(*fTable, fOrder);
        fColumnCount = fTable->fieldCount();
    }
    endResetModel();
}

void PreviewModel::extendSource(const DataTable* table, const RowOrder* order) {
    const int shown = fRowCount;
    // Counted before the checks below, so a null or closed table counts as zero rows.
    const int rows = table && table->isOpen() ? ShownRows(*table, order) : 0;
    // Inserting can only add rows after the last one, so a closed table, a different column count
    // or fewer rows all fall back to a full reset.
    if (!hasTable() || !table || !table->isOpen() || table->fieldCount() != fColumnCount ||
        rows < shown) {
        setSource(table, order);
        return;
    }
    // The begin call must come before fRowCount changes. For example, 100 shown and 250 now
    // inserts display rows 100 to 249.
    if (rows > shown)
        beginInsertRows(QModelIndex(), shown, rows - 1);
    fTable = table;
    fOrder = order;
    fRowCount = rows;
    if (rows > shown)
        endInsertRows();
    // The same texts; a number column found in the whole file may align them otherwise.
    if (shown > 0 && fColumnCount > 0)
        emit dataChanged(index(0, 0), index(shown - 1, fColumnCount - 1), {Qt::TextAlignmentRole});
}

int PreviewModel::ShownRows(const DataTable& table, const RowOrder* order) {
    // With an order, the count is the number of rows it keeps after filtering; without one, it is
    // every table row.
    const qint64 rows = order ? qint64(order->rows().size()) : table.rowCount();
    // An item model counts rows in an int; a sheet holds far fewer anyway.
    return int(std::min<qint64>(rows, std::numeric_limits<int>::max()));
}

qint64 PreviewModel::tableRow(int displayRow) const {
    if (!hasTable() || displayRow < 0 || displayRow >= fRowCount)
        return -1;
    // Without an order, the display row and the table row are the same number.
    if (!fOrder)
        return displayRow < fTable->rowCount() ? displayRow : -1;
    // The order may have changed since setSource: never read past it.
    const std::vector<qint64>& rows = fOrder->rows();
    if (size_t(displayRow) >= rows.size())
        return -1;
    const qint64 row = rows[size_t(displayRow)];
    // A stale order can name a row the reloaded table no longer has.
    return row < fTable->rowCount() ? row : -1;
}

int PreviewModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : fRowCount;
}

int PreviewModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : fColumnCount;
}

QVariant PreviewModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.column() >= fColumnCount ||
        (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::TextAlignmentRole))
        return {};
    const qint64 row = tableRow(index.row());
    // The column is checked against the table's own fields as well as the model's count.
    if (row < 0 || index.column() >= fTable->fieldCount())
        return {};
    const std::string_view value = fTable->value(row, index.column());
    if (role == Qt::TextAlignmentRole) {
        // SheetNumber tries the field's date format before its decimal mark, so dates are
        // right-aligned too.
        const Qt::Alignment horizontal =
            SheetNumber(value, fTable->fields()[size_t(index.column())]) ? Qt::AlignRight
                                                                         : Qt::AlignLeft;
        return int(horizontal | Qt::AlignVCenter);
    }
    // One line per row; the whole value stays in the tool tip and the workbook.
    const QString text = FieldText(value);
    return role == Qt::DisplayRole ? SingleLineDisplay(text) : text;
}

QVariant PreviewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Vertical)
        return section >= 0 && section < fRowCount ? QVariant(section + 1) : QVariant();
    if (section < 0 || section >= fColumnCount || !hasTable())
        return {};
    return fTable->fields()[size_t(section)].label;
}

Qt::ItemFlags PreviewModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

} // namespace tabulix
