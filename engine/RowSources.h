#pragma once

#include "engine/CsvDataRows.h"
#include "engine/DataTable.h"
#include "engine/WorkbookSource.h"

#include <QList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tabulix {

// Rows streamed from the CSV file, for the converter: nothing is held but a record.
// What a pass over the file found (ScanDataRows) is handed in: each column's decimal
// mark and date shape and, when it read the whole file, the row count, so that a file
// too long for a sheet is refused before anything is written.
class CsvFileRowSource final : public WorkbookRowSource {
public:
    // sheetColumns: the header positions that become the sheet's columns, in order.
    CsvFileRowSource(const QString& path, char32_t separator, const QStringList& header,
                     const std::vector<int>& sheetColumns, std::vector<DecimalMark> marks,
                     std::optional<qint64> rowCount, DateColumns dates = {});
    // Notes every row's evidence in evidence, and calls afterLastRow once the rows
    // have run out, before the workbook is closed: it may throw to abandon it.
    void gatherEvidence(RowEvidence& evidence, std::function<void()> afterLastRow);
    // The long lines read so far.
    void addWarnings(DataWarnings& warnings) const { fRows.addWarnings(warnings); }

    QStringList captions() const override { return fCaptions; }
    bool nextRow(std::vector<std::string_view>& cells) override;
    double progress() const override { return fRows.progress(); }
    std::optional<qint64> rowCount() const override { return fRowCount; }
    std::vector<DecimalMark> decimalMarks() const override { return fMarks; }
    DateColumns dateColumns() const override { return fDates; }

private:
    QStringList fCaptions;
    CsvDataRows fRows;
    std::vector<DecimalMark> fMarks;
    std::optional<qint64> fRowCount;
    DateColumns fDates;
    RowEvidence* fEvidence = nullptr;
    std::function<void()> fAfterLastRow;
};

// Rows of the loaded table in the grid's display order and with its visible
// columns, for the window.
class DataTableRowSource final : public WorkbookRowSource {
public:
    // rowOrder: table row numbers in display order; columns: visible fields in order.
    DataTableRowSource(const DataTable& table, std::vector<qint64> rowOrder,
                       std::vector<int> columns);
    QStringList captions() const override;
    bool nextRow(std::vector<std::string_view>& cells) override;
    double progress() const override;
    std::optional<qint64> rowCount() const override { return qint64(fRowOrder.size()); }
    std::vector<DecimalMark> decimalMarks() const override;
    DateColumns dateColumns() const override;

private:
    const DataTable& fTable;
    std::vector<qint64> fRowOrder;
    std::vector<int> fColumns;
    size_t fNext = 0;
};

} // namespace tabulix
