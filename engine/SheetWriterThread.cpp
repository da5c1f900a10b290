#include "engine/SheetWriterThread.h"

namespace tabulix {

namespace {

// A batch's size: large enough that handing over costs nothing beside the cells,
// small enough to stay in the cache. Batches in flight bound the memory.
constexpr size_t kCellsPerBatch = 16384;
constexpr size_t kTextBytesPerBatch = 4 << 20;
constexpr int kBatchesInFlight = 4;

} // namespace

void CellBatch::addNumber(int row, int column, double value, xlsx::XlsxFormat format,
                          int decimals) {
    fCells.push_back(
        {Kind::Number, std::int8_t(decimals), false, row, column, value, 0, format, 0, 0, 0, 0});
}

void CellBatch::addNumber(int row, int column, const xlsx::DecimalNumber& number,
                          xlsx::XlsxFormat format) {
    fCells.push_back({Kind::Decimal, std::int8_t(number.decimals), number.negative, row, column, 0,
                      number.digits, format, 0, 0, 0, 0});
}

bool CellBatch::addText(int row, int column, std::string_view utf8) {
    const auto offset = std::uint32_t(fTexts.size());
    const bool cut = xlsx::XlsxSheet::AppendStoredText(utf8, fTexts, row, column);
    const auto length = std::uint32_t(fTexts.size() - offset);
    fCells.push_back({Kind::Text, -1, false, row, column, 0, 0, {}, offset, length, 0, 0});
    return cut;
}

void CellBatch::addFormula(int row, int column, std::string_view formula, double result,
                           int decimals) {
    fCells.push_back({Kind::NumberFormula,
                      std::int8_t(decimals),
                      false,
                      row,
                      column,
                      result,
                      0,
                      {},
                      store(formula),
                      std::uint32_t(formula.size()),
                      0,
                      0});
}

void CellBatch::addFormula(int row, int column, std::string_view formula, std::string_view result) {
    const std::uint32_t formulaText = store(formula);
    const std::uint32_t resultText = store(result);
    fCells.push_back({Kind::TextFormula,
                      -1,
                      false,
                      row,
                      column,
                      0,
                      0,
                      {},
                      formulaText,
                      std::uint32_t(formula.size()),
                      resultText,
                      std::uint32_t(result.size())});
}

std::uint32_t CellBatch::store(std::string_view text) {
    const auto offset = std::uint32_t(fTexts.size());
    fTexts.append(text);
    return offset;
}

bool CellBatch::full() const {
    return fCells.size() >= kCellsPerBatch || fTexts.size() >= kTextBytesPerBatch;
}

void CellBatch::clear() {
    fCells.clear();
    fTexts.clear();
}

void CellBatch::writeTo(xlsx::XlsxSheet& sheet) const {
    for (const Cell& cell : fCells) {
        switch (cell.kind) {
        case Kind::Number:
            sheet.writeNumber(cell.row, cell.column, cell.number, cell.format, cell.decimals);
            break;
        case Kind::Decimal:
            sheet.writeNumber(cell.row, cell.column,
                              xlsx::DecimalNumber{cell.digits, cell.decimals, cell.negative},
                              cell.format);
            break;
        case Kind::Text:
            sheet.writeStoredText(cell.row, cell.column, textAt(cell.text, cell.textLength));
            break;
        case Kind::NumberFormula:
            sheet.writeFormula(cell.row, cell.column, textAt(cell.text, cell.textLength),
                               cell.number, cell.decimals);
            break;
        case Kind::TextFormula:
            sheet.writeFormula(cell.row, cell.column, textAt(cell.text, cell.textLength),
                               textAt(cell.extra, cell.extraLength));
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
