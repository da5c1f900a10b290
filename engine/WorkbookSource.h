#pragma once

#include "engine/CellValue.h"
#include "engine/DateValues.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <string_view>
#include <vector>

namespace tabulix {

// Where the workbook takes its rows from: the preview grid's display order in the
// window, or the CSV file streamed row by row in the command-line converter, so
// the converter never needs to hold the whole table.
class WorkbookRowSource {
public:
    virtual ~WorkbookRowSource() = default;
    // Captions of the data columns, in sheet order (C = their count).
    virtual QStringList captions() const = 0;
    // Fills cells (resized to C) with the next row's values as UTF-8, which is not
    // checked again (the file's reader has checked it); a view stays valid until the
    // next call. False when there are no more rows.
    virtual bool nextRow(std::vector<std::string_view>& cells) = 0;
    // Share of the work done so far, 0 to 1, for progress reports.
    virtual double progress() const = 0;
    // The number of rows, when the source knows it without reading them, so that
    // a sheet too tall for Excel is refused before anything is written.
    virtual std::optional<qint64> rowCount() const { return std::nullopt; }
    // The decimal mark of each data column, in sheet order, with which its numbers
    // are read. A source that does not tell (an empty list) reads them with the point.
    virtual std::vector<DecimalMark> decimalMarks() const { return {}; }
    // The date columns, in sheet order, whose values become dates. A source that
    // does not tell (an empty list) has none.
    virtual DateColumns dateColumns() const { return {}; }
};

// One sum column: its name (the sheet header) and its terms, each the 0-based index
// of a data column in sheet order. A column listed twice is two terms.
struct SumColumn {
    QString name;
    std::vector<int> terms;
    // Stored column names that name no data column of the sheet, to be told about.
    QStringList unknownColumns{};
};

} // namespace tabulix
