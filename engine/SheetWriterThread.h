#pragma once

#include "threads/BatchHandOff.h"
#include "xlsx/XlsxWriter.h"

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
    bool addText(int row, int column, std::string_view utf8);
    void addFormula(int row, int column, std::string_view formula, double result,
                    int decimals = -1);
    void addFormula(int row, int column, std::string_view formula, std::string_view result);

    // Full enough to be worth handing over.
    bool full() const;
    bool empty() const { return fCells.empty(); }
    void clear();
    void writeTo(xlsx::XlsxSheet& sheet) const;

private:
    enum class Kind : std::uint8_t { Number, Decimal, Text, NumberFormula, TextFormula };
    struct Cell {
        Kind kind;
        std::int8_t decimals; // Number, NumberFormula: a hint; Decimal: the number's
        bool negative;        // Decimal
        int row;
        int column;
        double number;           // Number, NumberFormula
        std::uint64_t digits;    // Decimal
        xlsx::XlsxFormat format; // Number, Decimal
        // Pieces of fTexts: Text its stored value; formulas the formula and, for
        // TextFormula, the result.
        std::uint32_t text;
        std::uint32_t textLength;
        std::uint32_t extra;
        std::uint32_t extraLength;
    };
    // Offset of the copy of text in fTexts.
    std::uint32_t store(std::string_view text);
    std::string_view textAt(std::uint32_t offset, std::uint32_t length) const {
        return std::string_view(fTexts).substr(offset, length);
    }

    std::vector<Cell> fCells;
    std::string fTexts;
};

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
