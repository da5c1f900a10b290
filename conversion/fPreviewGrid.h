#pragma once

#include "engine/PreviewModel.h"
#include "engine/RowOrder.h"

#include <QTableView>
#include <functional>
#include <vector>

namespace tabulix {

class DataTable;

// The read-only grid of the page "Datos" (the description's view over clDatos).
// The user sorts it by clicking a title (ascending, descending, file order),
// filters it from a title's context menu, drags titles to reorder them and hides
// or shows columns; rowOrder() and visibleColumns() give exactly what it shows, for
// the workbook.
class TPreviewGrid : public QTableView {
    Q_OBJECT

public:
    explicit TPreviewGrid(QWidget* parent = nullptr);

    // Shows table in file order with every column, in field order; nullptr shows
    // nothing. The table must outlive the grid's use of it.
    void setTable(const DataTable* table);
    // Shows table in place of the one shown, which held its first rows: the columns stay
    // as the user set them. Only while the grid is in file order without filters, as
    // it stays until whenReordering allows a change.
    void extendTable(const DataTable* table);
    // Asked before a sort or a filter is computed, or a column's values are offered;
    // false leaves the grid as it is. For a table still loading: the rows must all be in.
    void setWhenReordering(std::function<bool()> ready) { fReady = std::move(ready); }
    const DataTable* table() const { return fTable; }

    // Table row numbers in display order.
    const std::vector<qint64>& rowOrder() const { return fOrder.rows(); }
    // Visible fields in their visual order.
    std::vector<int> visibleColumns() const;

    // The user's actions, also for keyboard users and tests.
    void cycleSort(int field);
    void sortBy(int field, SortDirection direction);
    void filterByText(int field, const QString& text);
    void filterByValues(int field, const QStringList& values);
    void clearFilter(int field);
    void clearFilters();
    void hideColumn(int field);
    void showColumn(int field);

    // The context menu of a column title.
    QMenu* titleMenu(int field);

protected:
    void paintEvent(QPaintEvent* event) override;
    // The context menu of the grid (also the keyboard's menu key) is the current
    // column's title menu, so sorting, filtering and hiding need no mouse.
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Recomputes the order; on a large table the work runs with the progress window.
    void applyOrder(const std::function<void(RowOrder&)>& change);
    void showSortIndicator();
    void askTextFilter(int field);
    void askValueFilter(int field);
    bool readyToReorder() const { return !fReady || fReady(); }

    const DataTable* fTable = nullptr;
    std::function<bool()> fReady;
    RowOrder fOrder;
    PreviewModel fModel;
};

} // namespace tabulix
