/*
 * Implements two row sources that a workbook can be written from. One streams the ticked columns
 * straight from the CSV file. The other replays a loaded DataTable in a given row order and column
 * set.
 */
#include "conversion/RowSources.h"

#include "conversion/CsvColumns.h"

namespace tabulix {

CsvFileRowSource::CsvFileRowSource(const QString& path, char32_t separator,
                                   const QStringList& captions, const QList<bool>& ticks)
    : fPath(path), fCaptions(ColumnList{captions, ticks}.tickedCaptions()),
      fRows(path, separator, FieldsOfTickedColumns(ticks), int(fCaptions.size())) {}

DataTableRowSource::DataTableRowSource(const DataTable& table, std::vector<qint64> rowOrder,
                                       std::vector<int> columns)
    : fTable(table), fRowOrder(std::move(rowOrder)), fColumns(std::move(columns)) {}

QStringList DataTableRowSource::captions() const {
    QStringList captions;
    for (const int column : fColumns)
        captions.append(fTable.fields()[size_t(column)].label);
    return captions;
}

bool DataTableRowSource::nextRow(std::vector<std::string_view>& cells) {
    if (fNext >= fRowOrder.size())
        return false;
    const qint64 row = fRowOrder[fNext++];
    // Each call overwrites cells with one row's values, in the order of fColumns.
    cells.resize(fColumns.size());
    for (size_t k = 0; k < fColumns.size(); ++k)
        cells[k] = fTable.value(row, fColumns[k]);
    return true;
}

double DataTableRowSource::progress() const {
    // An empty order counts as finished; 250 rows taken out of 1000 gives 0.25.
    return fRowOrder.empty() ? 1.0 : double(fNext) / double(fRowOrder.size());
}

} // namespace tabulix
