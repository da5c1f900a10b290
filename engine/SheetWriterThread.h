#pragma once

#include "threads/BatchHandOff.h"
#include "xlsx/XlsxWriter.h"

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tabulix {

// Cells of a run of rows, typed and with their texts in the form the sheet's XML
// stores, waiting to be written into the sheet.
class CellBatch {
public:
    // decimals: as NumberText takes it, how many the value's text likely has at most.
    void addNumber(int row, int column, double value, xlsx::XlsxFormat format = {},
                   int decimals = -1);
    // A number known by the decimal text it was read from.
    void addNumber(int row, int column, const xlsx::DecimalNumber& number,
                   xlsx::XlsxFormat format = {});
    // Appends utf8 as the sheet stores it; true when it had to be cut to Excel's limit.
    // A row source's value, UTF-8 already: not checked again.
    bool addText(int row, int column, std::string_view utf8);
    // formula: lives until the batch is written.
    void addFormula(int row, int column, const xlsx::RowFormula& formula, double result,
                    int decimals = -1);
    void addFormula(int row, int column, const xlsx::RowFormula& formula, std::string_view result);

    // Full enough to be worth handing over.
    bool full() const;
    bool empty() const { return fCells.empty(); }
    void clear();
    void writeTo(xlsx::XlsxSheet& sheet) const;

private:
    enum class Kind : std::uint8_t { Number, Decimal, Text, NumberFormula, TextFormula };
    // Every cell of a batch passes from one thread to the other: kept small.
    struct Cell {
        Kind kind;
        std::int8_t decimals; // Number, NumberFormula: a hint; Decimal: the number's
        bool negative;        // Decimal
        int row;
        int column;
        xlsx::XlsxFormat format; // Number, Decimal
        // Number, NumberFormula: the double's bits; Decimal: its digits.
        std::uint64_t number;
        const xlsx::RowFormula* formula; // NumberFormula, TextFormula
        union {
            // A piece of fTexts (with textLength): Text its stored value, TextFormula
            // its result.
            std::uint32_t text;
            // NumberFormula: the last row of the run of its formula down its column
            // that it starts (its own row when it starts none), shared in the sheet.
            std::uint32_t runEnd;
        };
        std::uint32_t textLength;
    };
    // Per column, the run of one formula in consecutive rows that the batch's last
    // formula cell there belongs to: a batch is written whole, so its runs are known
    // to their end when the sheet gets their first cell.
    struct FormulaRun {
        const xlsx::RowFormula* formula = nullptr;
        size_t firstCell = 0;
        int lastRow = -1;
    };
    // A new cell at the batch's end, its other fields empty.
    Cell& newCell(Kind kind, int row, int column);
    std::string_view textAt(std::uint32_t offset, std::uint32_t length) const {
        return std::string_view(fTexts).substr(offset, length);
    }

    std::vector<Cell> fCells;
    std::string fTexts;
    std::vector<FormulaRun> fRuns;
};

// The cells most rows are made of, inline where the rows are typed: a call per cell, with
// its registers saved and restored, cost more than the stores it makes.
inline CellBatch::Cell& CellBatch::newCell(Kind kind, int row, int column) {
    // Field by field into the batch: a cell put together elsewhere (on the stack) and
    // copied in whole is read back wider than its fields were stored, which stalls.
    Cell& cell = fCells.emplace_back();
    cell.kind = kind;
    cell.row = row;
    cell.column = column;
    return cell;
}

inline void CellBatch::addNumber(int row, int column, double value, xlsx::XlsxFormat format,
                                 int decimals) {
    Cell& cell = newCell(Kind::Number, row, column);
    cell.decimals = std::int8_t(decimals);
    cell.format = format;
    cell.number = std::bit_cast<std::uint64_t>(value);
}

inline void CellBatch::addNumber(int row, int column, const xlsx::DecimalNumber& number,
                                 xlsx::XlsxFormat format) {
    Cell& cell = newCell(Kind::Decimal, row, column);
    cell.decimals = std::int8_t(number.decimals);
    cell.negative = number.negative;
    cell.format = format;
    cell.number = number.digits;
}

inline void CellBatch::addFormula(int row, int column, const xlsx::RowFormula& formula,
                                  double result, int decimals) {
    if (size_t(column) >= fRuns.size())
        fRuns.resize(size_t(column) + 1);
    FormulaRun& run = fRuns[size_t(column)];
    if (run.formula == &formula && run.lastRow == row - 1) {
        run.lastRow = row;
        fCells[run.firstCell].runEnd = std::uint32_t(row);
    } else {
        run = {&formula, fCells.size(), row};
    }
    Cell& cell = newCell(Kind::NumberFormula, row, column);
    cell.decimals = std::int8_t(decimals);
    cell.number = std::bit_cast<std::uint64_t>(result);
    cell.formula = &formula;
    cell.runEnd = std::uint32_t(row);
}

// Writes the sheet's cells on a thread of its own while the caller reads, types
// and prepares the next rows: the sheet's XML is formatted there, and deflated on
// the sheet's own workers, while the caller works on. The caller fills batch() and
// calls handOverIfFull() after each row, then finish(). Rows reach the sheet in the
// order they were added.
class SheetWriterThread {
public:
    explicit SheetWriterThread(xlsx::XlsxSheet& sheet);

    CellBatch& batch() { return fHandOff.current(); }
    // Throws the writer thread's error, if it had one.
    void handOverIfFull();
    // Writes what is left and waits for the thread; throws its error, if any.
    void finish();

private:
    // Destroyed without finish(), it drops the cells not yet written: the workbook
    // is being abandoned.
    threads::BatchHandOff<CellBatch> fHandOff;
};

} // namespace tabulix
