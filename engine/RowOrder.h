#pragma once

#include "engine/CellValue.h"
#include "engine/DataTable.h"
#include "engine/TextCollation.h"

#include <QByteArray>
#include <QLocale>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace tabulix {

// The number a value is in the workbook (ClassifyCellValue makes it a number cell),
// or none for text and empty values. Sorting and right alignment both ask here, so
// they follow the workbook's rule whatever it becomes.
std::optional<double> SheetNumber(std::string_view utf8, DecimalMark mark);
// The same for a value of a field: in a date column, a date is its serial number.
std::optional<double> SheetNumber(std::string_view utf8, const DataField& field);

enum class SortDirection { None, Ascending, Descending };

// The rows of a table in the order the user chose: one sort column and any filters,
// as a permutation of table row numbers. Numbers (and dates, by their serial numbers)
// compare as numbers and come before
// texts; texts compare in the user's collation (TextCollation); empty values go last
// in ascending order and first in descending; equal keys keep file order.
class RowOrder {
public:
    // nullptr or a closed table: no rows. locale: whose collation orders texts.
    explicit RowOrder(const DataTable* table = nullptr, const QLocale& locale = QLocale::system());

    // File order, no sort, no filters.
    void reset(const DataTable* table);

    // One sort column at a time: a click on a title cycles
    // None -> Ascending -> Descending -> None (file order).
    static SortDirection NextDirection(SortDirection current);
    void setSort(int field, SortDirection direction);
    int sortField() const; // -1 without a sort
    SortDirection sortDirection() const { return fSortDirection; }

    // Filters of several columns combine (a row shows when it passes all of them);
    // a field has one filter at a time, the last set.
    void setTextFilter(int field, const QString& text);        // contains, ignoring case; "" clears
    void setValueFilter(int field, const QStringList& values); // exact values; empty list clears
    void clearFilter(int field);
    void clearFilters();
    bool hasFilter(int field) const;

    // The distinct values of a field over all the table's rows, whatever the filters
    // (to offer for a value filter), in the ascending sort order of that field, the
    // empty value (when some row has it) last; at most limit of them (truncated tells
    // whether more exist).
    QStringList distinctValues(int field, int limit, bool* truncated = nullptr) const;

    // Recomputes the order after changes; progress (0 to 1) may throw to cancel, and
    // then the previous order stays. rows() changes at the end: a reader on another
    // thread must not look at rows() meanwhile.
    void apply(const std::function<void(double)>& progress = {});

    // Table row numbers in display order.
    const std::vector<qint64>& rows() const { return fRows; }

private:
    struct Filter {
        QString text;            // a text filter: the text looked for...
        QSet<QByteArray> values; // ...or a value filter: the accepted values as UTF-8
    };

    bool hasTable() const { return fTable && fTable->isOpen(); }
    bool isField(int field) const {
        return hasTable() && field >= 0 && field < fTable->fieldCount();
    }
    // The rows passing every filter in file order; none when no filter is set (all rows).
    std::optional<std::vector<quint32>>
    filteredRows(const std::function<void(double)>& progress) const;
    // The order the sort and filters give now, rows() left as it is.
    std::vector<qint64> ordered(const std::function<void(double)>& progress) const;

    const DataTable* fTable = nullptr;
    TextCollation fCollation;
    int fSortField = -1;
    SortDirection fSortDirection = SortDirection::None;
    std::map<int, Filter> fFilters;
    std::vector<qint64> fRows;
};

} // namespace tabulix
