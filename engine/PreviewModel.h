#pragma once

#include "engine/DataTable.h"
#include "engine/RowOrder.h"

#include <QAbstractTableModel>

namespace tabulix {

// The loaded table as a read-only item model: one column per field, titled with its
// caption, and the rows in the order of a RowOrder. Values are read from the table
// when asked for, so a table of a million rows costs the model nothing.
class PreviewModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit PreviewModel(QObject* parent = nullptr);

    // The rows shown are order->rows() (file order without an order; none when table
    // is null or closed). Call after the table was (re)loaded or the order applied;
    // resets the model. Both must outlive the model or the next setSource.
    void setSource(const DataTable* table, const RowOrder* order);
    // The same, for a table whose first rows are those shown now (the whole file of a
    // table of its first rows) and an order in file order: the rows past them are
    // inserted, so the view keeps its columns, scroll and selection. Any other table
    // resets the model as setSource does.
    void extendSource(const DataTable* table, const RowOrder* order);
    // The table row shown at displayRow, or -1 outside the rows shown.
    qint64 tableRow(int displayRow) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    // DisplayRole: the value on one line; ToolTipRole: the whole value;
    // TextAlignmentRole: numbers (SheetNumber) to the right.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Horizontal: the field's caption; vertical: the display row's number from 1.
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    bool hasTable() const { return fTable && fTable->isOpen(); }
    // The rows shown of table in order, as many as an item model can count.
    static int ShownRows(const DataTable& table, const RowOrder* order);

    const DataTable* fTable = nullptr;
    const RowOrder* fOrder = nullptr;
    int fRowCount = 0;
    int fColumnCount = 0;
};

} // namespace tabulix
