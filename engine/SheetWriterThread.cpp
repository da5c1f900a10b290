#include "engine/SheetWriterThread.h"

#include <bit>

namespace tabulix {

namespace {

// A batch's size: large enough that handing over costs nothing beside the cells,
// small enough to stay in the cache. Batches in flight bound the memory.
constexpr size_t kCellsPerBatch = 16384;
constexpr size_t kTextBytesPerBatch = 4 << 20;
constexpr int kBatchesInFlight = 4;

} // namespace

CellBatch::Cell& CellBatch::newCell(Kind kind, int row, int column) {
    // Field by field into the batch: a cell put together elsewhere (on the stack) and
    // copied in whole is read back wider than its fields were stored, which stalls.
    Cell& cell = fCells.emplace_back();
    cell.kind = kind;
    cell.row = row;
    cell.column = column;
    return cell;
}

void CellBatch::addNumber(int row, int column, double value, xlsx::XlsxFormat format,
                          int decimals) {
    Cell& cell = newCell(Kind::Number, row, column);
    cell.decimals = std::int8_t(decimals);
    cell.format = format;
    cell.number = std::bit_cast<std::uint64_t>(value);
}

void CellBatch::addNumber(int row, int column, const xlsx::DecimalNumber& number,
                          xlsx::XlsxFormat format) {
    Cell& cell = newCell(Kind::Decimal, row, column);
    cell.decimals = std::int8_t(number.decimals);
    cell.negative = number.negative;
    cell.format = format;
    cell.number = number.digits;
}

bool CellBatch::addText(int row, int column, std::string_view utf8) {
    const auto offset = std::uint32_t(fTexts.size());
    const bool cut =
        xlsx::XlsxSheet::AppendStoredText(utf8, fTexts, row, column, xlsx::TextOrigin::KnownUtf8);
    Cell& cell = newCell(Kind::Text, row, column);
    cell.text = offset;
    cell.textLength = std::uint32_t(fTexts.size() - offset);
    return cut;
}

void CellBatch::addFormula(int row, int column, const xlsx::RowFormula& formula, double result,
                           int decimals) {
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

void CellBatch::addFormula(int row, int column, const xlsx::RowFormula& formula,
                           std::string_view result) {
    const auto offset = std::uint32_t(fTexts.size());
    fTexts.append(result);
    Cell& cell = newCell(Kind::TextFormula, row, column);
    cell.formula = &formula;
    cell.text = offset;
    cell.textLength = std::uint32_t(result.size());
}

bool CellBatch::full() const {
    return fCells.size() >= kCellsPerBatch || fTexts.size() >= kTextBytesPerBatch;
}

void CellBatch::clear() {
    fCells.clear();
    fTexts.clear();
    fRuns.clear();
}

void CellBatch::writeTo(xlsx::XlsxSheet& sheet) const {
    for (const Cell& cell : fCells) {
        switch (cell.kind) {
        case Kind::Number:
            sheet.writeNumber(cell.row, cell.column, std::bit_cast<double>(cell.number),
                              cell.format, cell.decimals);
            break;
        case Kind::Decimal:
            sheet.writeNumber(cell.row, cell.column,
                              xlsx::DecimalNumber{cell.number, cell.decimals, cell.negative},
                              cell.format);
            break;
        case Kind::Text:
            sheet.writeStoredText(cell.row, cell.column, textAt(cell.text, cell.textLength));
            break;
        case Kind::NumberFormula:
            if (int(cell.runEnd) > cell.row)
                sheet.shareFormulaDown(cell.row, cell.column, int(cell.runEnd));
            sheet.writeFormula(cell.row, cell.column, *cell.formula,
                               std::bit_cast<double>(cell.number), cell.decimals);
            break;
        case Kind::TextFormula:
            sheet.writeFormula(cell.row, cell.column, *cell.formula,
                               textAt(cell.text, cell.textLength));
            break;
        }
    }
}

SheetWriterThread::SheetWriterThread(xlsx::XlsxSheet& sheet)
    : fHandOff([&sheet](CellBatch& batch) { batch.writeTo(sheet); }, kBatchesInFlight) {}

void SheetWriterThread::handOverIfFull() {
    if (fHandOff.current().full())
        fHandOff.handOver();
}

void SheetWriterThread::finish() {
    fHandOff.finish(fHandOff.current().empty());
}

} // namespace tabulix
