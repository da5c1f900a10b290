#pragma once

#include "conversion/CsvDataRows.h"
#include "conversion/DataTable.h"
#include "conversion/WorkbookSource.h"

#include <QList>
#include <memory>
#include <vector>

namespace tabulix {

// Rows streamed from the CSV file, for the converter: nothing is held but a line.
class CsvFileRowSource final : public WorkbookRowSource {
public:
    // ticks: one per header column; the ticked ones become the sheet's columns.
    CsvFileRowSource(const QString& path, char32_t separator, const QStringList& captions,
                     const QList<bool>& ticks);
    QStringList captions() const override { return fCaptions; }
    bool nextRow(std::vector<std::string_view>& cells) override { return fRows.next(cells); }
    double progress() const override { return fRows.progress(); }
    // Read ahead once: a file too long for a sheet is refused before it is converted.
    std::optional<qint64> rowCount() const override { return CsvDataRows::CountRows(fPath); }

private:
    QString fPath;
    QStringList fCaptions;
    CsvDataRows fRows;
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

private:
    const DataTable& fTable;
    std::vector<qint64> fRowOrder;
    std::vector<int> fColumns;
    size_t fNext = 0;
};

} // namespace tabulix
