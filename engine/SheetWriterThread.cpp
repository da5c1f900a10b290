/*
 * Cells go into a CellBatch as compact typed records, with their texts packed into one string.
 * When a batch is full, SheetWriterThread hands it through a BatchHandOff to a thread that replays
 * it into the XlsxSheet, with at most kBatchesInFlight batches at a time. A formula cell carries
 * the end of its run down its column, so the sheet can share that formula over the run.
 */
#include "engine/SheetWriterThread.h"

#include <bit>

namespace tabulix {

namespace {

// A batch's size: large enough that handing over costs nothing beside the cells,
// small enough to stay in the cache. Batches in flight bound the memory.
constexpr size_t kCellsPerBatch = 16384;
// 4 << 20 is 4 MiB of stored text; a batch counts as full at whichever of the two limits it
// reaches first.
constexpr size_t kTextBytesPerBatch = 4 << 20;
constexpr int kBatchesInFlight = 4;

} // namespace

bool CellBatch::addText(int row, int column, std::string_view utf8) {
    const auto offset = std::uint32_t(fTexts.size());
    const bool cut =
        xlsx::XlsxSheet::AppendStoredText(utf8, fTexts, row, column, xlsx::TextOrigin::KnownUtf8);
    Cell& cell = newCell(Kind::Text, row, column);
    cell.text = offset;
    // The length is the growth of fTexts and not utf8's size, because the stored form may have
    // been cut to Excel's limit.
    cell.textLength = std::uint32_t(fTexts.size() - offset);
    return cut;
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
            // Only the first cell of a run has runEnd past its own row. That cell has the sheet
            // share the formula down to runEnd before the cell itself is written.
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
    // The hand-off's finish is told whether the current batch holds no cells.
    fHandOff.finish(fHandOff.current().empty());
}

} // namespace tabulix
