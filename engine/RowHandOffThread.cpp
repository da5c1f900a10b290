#include "engine/RowHandOffThread.h"

namespace tabulix {

namespace {

// Enough rows per hand-over that the locking costs nothing beside the work.
constexpr size_t kBytesPerBatch = 256 * 1024;
constexpr int kBatchesInFlight = 4;

} // namespace

RowHandOffThread::RowHandOffThread(size_t columns, Sink sink)
    : fColumns(columns), fSink(std::move(sink)), fRow(columns), fQuoted(columns),
      fHandOff([this](Batch& batch) { handRows(batch); }, kBatchesInFlight) {}

void RowHandOffThread::add(const std::vector<std::string_view>& row,
                           const std::vector<std::uint8_t>& quoted) {
    // A row without columns holds nothing to copy: the thread would never see it, so it
    // goes to the sink here.
    if (fColumns == 0) {
        fSink(fRow, fQuoted);
        return;
    }
    Batch& batch = fHandOff.current();
    for (size_t column = 0; column < fColumns; ++column) {
        if (column < row.size())
            batch.texts.append(row[column]);
        const bool isQuoted = column < quoted.size() && quoted[column] != 0;
        batch.ends.push_back(batch.texts.size() | (isQuoted ? kQuotedValue : 0));
    }
    if (batch.texts.size() >= kBytesPerBatch)
        fHandOff.handOver();
}

void RowHandOffThread::finish() {
    fHandOff.finish(fHandOff.current().ends.empty());
}

void RowHandOffThread::handRows(const Batch& batch) {
    const std::string_view texts = batch.texts;
    size_t start = 0;
    size_t column = 0;
    for (const size_t mark : batch.ends) {
        const size_t end = mark & ~kQuotedValue;
        fRow[column] = texts.substr(start, end - start);
        fQuoted[column] = (mark & kQuotedValue) != 0 ? 1 : 0;
        start = end;
        if (++column == fColumns) {
            column = 0;
            fSink(fRow, fQuoted);
        }
    }
}

} // namespace tabulix
