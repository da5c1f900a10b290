/*
 * Writes cells to an XlsxSheet on a worker thread. CellBatch records numbers, texts and formulas
 * as fixed-size cells whose strings live at offsets in one shared buffer. SheetWriterThread fills
 * its current batch and, once the batch is full, swaps it for a free one. The worker writes queued
 * batches in hand-over order and returns them to the free list. A write failure is stored and
 * rethrown on the caller's thread at the next handOver or at finish, while stop, run by the
 * destructor, abandons whatever is still queued.
 */
#include "conversion/SheetWriterThread.h"

namespace tabulix {

namespace {

// A batch's size: large enough that handing over costs nothing beside the cells,
// small enough to stay in the cache. Batches in flight bound the memory.
constexpr size_t kCellsPerBatch = 16384;
// A batch counts as full at 4 MiB of text or at kCellsPerBatch cells, whichever comes first.
constexpr size_t kTextBytesPerBatch = 4 << 20;
constexpr int kBatchesInFlight = 4;

} // namespace

void CellBatch::addNumber(int row, int column, double value) {
    fCells.push_back({Kind::Number, row, column, value, 0, 0, 0, 0});
}

bool CellBatch::addText(int row, int column, std::string_view utf8) {
    // Offsets and lengths are 32-bit, and full() keeps a batch's text near 4 MiB, far below that
    // range.
    const auto offset = std::uint32_t(fTexts.size());
    // What is stored is whatever AppendStoredText appends, so its length is measured from the
    // buffer afterwards; its flag is passed back to the caller.
    const bool cut = platform::XlsxSheet::AppendStoredText(utf8, fTexts, row, column);
    const auto length = std::uint32_t(fTexts.size() - offset);
    fCells.push_back({Kind::Text, row, column, 0, offset, length, 0, 0});
    return cut;
}

void CellBatch::addFormula(int row, int column, std::string_view formula, double result) {
    // The formula's text goes into the buffer, and its cached numeric result goes into number.
    fCells.push_back({Kind::NumberFormula, row, column, result, store(formula),
                      std::uint32_t(formula.size()), 0, 0});
}

void CellBatch::addFormula(int row, int column, std::string_view formula, std::string_view result) {
    // Both strings go into the buffer; extra and extraLength locate the result text.
    const std::uint32_t formulaText = store(formula);
    const std::uint32_t resultText = store(result);
    fCells.push_back({Kind::TextFormula, row, column, 0, formulaText, std::uint32_t(formula.size()),
                      resultText, std::uint32_t(result.size())});
}

std::uint32_t CellBatch::store(std::string_view text) {
    const auto offset = std::uint32_t(fTexts.size());
    fTexts.append(text);
    return offset;
}

bool CellBatch::full() const {
    // Checked by handOverIfFull after cells are added, so a batch may go a little past either
    // limit.
    return fCells.size() >= kCellsPerBatch || fTexts.size() >= kTextBytesPerBatch;
}

void CellBatch::clear() {
    fCells.clear();
    fTexts.clear();
}

// Cells are written in the order they were added; text is read back from the buffer only here.
void CellBatch::writeTo(platform::XlsxSheet& sheet) const {
    for (const Cell& cell : fCells) {
        switch (cell.kind) {
        case Kind::Number:
            sheet.writeNumber(cell.row, cell.column, cell.number);
            break;
        case Kind::Text:
            sheet.writeStoredText(cell.row, cell.column, textAt(cell.text, cell.textLength));
            break;
        case Kind::NumberFormula:
            sheet.writeFormula(cell.row, cell.column, textAt(cell.text, cell.textLength),
                               cell.number);
            break;
        case Kind::TextFormula:
            sheet.writeFormula(cell.row, cell.column, textAt(cell.text, cell.textLength),
                               textAt(cell.extra, cell.extraLength));
            break;
        }
    }
}

SheetWriterThread::SheetWriterThread(platform::XlsxSheet& sheet)
    : fSheet(sheet), fCurrent(std::make_unique<CellBatch>()) {
    // fCurrent is the first of the kBatchesInFlight batches, so the free list starts one short.
    for (int i = 1; i < kBatchesInFlight; ++i)
        fFree.push_back(std::make_unique<CellBatch>());
    fThread = std::thread([this] { run(); });
}

SheetWriterThread::~SheetWriterThread() {
    stop();
}

void SheetWriterThread::stop() {
    if (!fThread.joinable())
        return;
    {
        std::lock_guard lock(fMutex);
        fAbandoned = true;
    }
    fChanged.notify_all();
    fThread.join();
}

void SheetWriterThread::throwIfFailed() {
    if (fError)
        std::rethrow_exception(fError);
}

void SheetWriterThread::handOverIfFull() {
    if (fCurrent->full())
        handOver();
}

void SheetWriterThread::handOver() {
    std::unique_lock lock(fMutex);
    // The wait also ends on a stored error, because a worker that has failed never gives a batch
    // back; the error is then rethrown here.
    fChanged.wait(lock, [this] { return !fFree.empty() || fError; });
    throwIfFailed();
    // fToWrite is popped from the front, so the sheet receives cells in the order they were added.
    fToWrite.push_back(std::move(fCurrent));
    fCurrent = std::move(fFree.back());
    fFree.pop_back();
    lock.unlock();
    fChanged.notify_all();
}

void SheetWriterThread::finish() {
    // An empty current batch is not queued.
    if (!fCurrent->empty())
        handOver();
    {
        std::lock_guard lock(fMutex);
        fNoMore = true;
    }
    fChanged.notify_all();
    fThread.join();
    // fError is read only after the join, once the worker can no longer set it.
    throwIfFailed();
}

void SheetWriterThread::run() {
    for (;;) {
        std::unique_ptr<CellBatch> batch;
        {
            std::unique_lock lock(fMutex);
            fChanged.wait(lock, [this] { return fAbandoned || fNoMore || !fToWrite.empty(); });
            // fNoMore alone returns only on an empty queue, so all handed-over batches are written
            // first.
            if (fAbandoned || fToWrite.empty())
                return;
            batch = std::move(fToWrite.front());
            fToWrite.pop_front();
        }
        try {
            batch->writeTo(fSheet);
        } catch (...) {
            std::lock_guard lock(fMutex);
            // The failed batch goes with the worker, and batches still queued are never written.
            fError = std::current_exception();
            fChanged.notify_all();
            return;
        }
        // Clearing keeps the buffers' capacity for reuse.
        batch->clear();
        {
            std::lock_guard lock(fMutex);
            fFree.push_back(std::move(batch));
        }
        fChanged.notify_all();
    }
}

} // namespace tabulix
