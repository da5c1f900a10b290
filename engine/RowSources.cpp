/*
 * Two row sources feed the workbook writer. One streams records straight from the CSV file through
 * CsvDataRows, and the other walks the loaded table's rows in a given display order, reading only
 * the chosen fields. The CSV source can also note each record's evidence and run a callback once
 * when the rows have run out. The table source answers captions, decimal marks and date shapes
 * from the fields of its columns.
 */
#include "engine/RowSources.h"

#include <utility>

namespace tabulix {

namespace {

// A column outside the header gets an empty caption, because QStringList::value returns a
// default-constructed string for an index out of range.
QStringList CaptionsOf(const QStringList& header, const std::vector<int>& columns) {
    QStringList captions;
    for (const int column : columns)
        captions.append(header.value(column));
    return captions;
}

} // namespace

CsvFileRowSource::CsvFileRowSource(const QString& path, char32_t separator,
                                   const QStringList& header, const std::vector<int>& sheetColumns,
                                   std::vector<DecimalMark> marks, std::optional<qint64> rowCount,
                                   DateColumns dates)
    : fCaptions(CaptionsOf(header, sheetColumns)),
      fRows(path, separator, FieldsOfSheetColumns(sheetColumns, int(header.size())),
            int(sheetColumns.size())),
      fMarks(std::move(marks)), fRowCount(rowCount), fDates(std::move(dates)) {}

void CsvFileRowSource::gatherEvidence(RowEvidence& evidence, std::function<void()> afterLastRow) {
    fEvidence = &evidence;
    fAfterLastRow = std::move(afterLastRow);
}

bool CsvFileRowSource::nextRow(std::vector<std::string_view>& cells) {
    if (fRows.next(cells)) {
        if (fEvidence)
            fEvidence->note(cells, fRows.quoted());
        return true;
    }
    if (fAfterLastRow)
        std::exchange(fAfterLastRow, {})();
    return false;
}

DataTableRowSource::DataTableRowSource(const DataTable& table, std::vector<qint64> rowOrder,
                                       std::vector<int> columns)
    : fTable(table), fRowOrder(std::move(rowOrder)), fColumns(std::move(columns)) {}

QStringList DataTableRowSource::captions() const {
    QStringList captions;
    for (const int column : fColumns)
        captions.append(fTable.fields()[size_t(column)].label);
    return captions;
}

std::vector<DecimalMark> DataTableRowSource::decimalMarks() const {
    std::vector<DecimalMark> marks;
    for (const int column : fColumns)
        marks.push_back(fTable.fields()[size_t(column)].decimalMark);
    return marks;
}

DateColumns DataTableRowSource::dateColumns() const {
    DateColumns dates;
    for (const int column : fColumns)
        dates.push_back(fTable.fields()[size_t(column)].date);
    return dates;
}

bool DataTableRowSource::nextRow(std::vector<std::string_view>& cells) {
    if (fNext >= fRowOrder.size())
        return false;
    const qint64 row = fRowOrder[fNext++];
    cells.resize(fColumns.size());
    for (size_t k = 0; k < fColumns.size(); ++k)
        cells[k] = fTable.value(row, fColumns[k]);
    return true;
}

double DataTableRowSource::progress() const {
    // An empty order counts as finished and reports 1 instead of dividing 0 by 0.
    return fRowOrder.empty() ? 1.0 : double(fNext) / double(fRowOrder.size());
}

} // namespace tabulix
