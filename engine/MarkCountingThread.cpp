#include "engine/MarkCountingThread.h"

namespace tabulix {

namespace {

// Enough rows per hand-over that the locking costs nothing beside the counting.
constexpr size_t kBytesPerBatch = 256 * 1024;
constexpr int kBatchesInFlight = 4;

} // namespace

MarkCountingThread::MarkCountingThread(size_t columns, RowSink rowSink)
    : fVotes(columns), fDates(columns), fRowSink(std::move(rowSink)), fRow(columns),
      fHandOff([this](Batch& batch) { count(batch); }, kBatchesInFlight) {}

void MarkCountingThread::add(const std::vector<std::string_view>& row,
                             const std::vector<std::uint8_t>& quoted) {
    // A row without columns holds nothing to count or copy: the thread never sees it,
    // so it goes to the sink here.
    if (fVotes.size() == 0 && fRowSink) {
        fRowSink(fRow);
        return;
    }
    Batch& batch = fHandOff.current();
    for (size_t column = 0; column < fVotes.size(); ++column) {
        if (column < row.size())
            batch.texts.append(row[column]);
        const bool isQuoted = column < quoted.size() && quoted[column] != 0;
        batch.ends.push_back(batch.texts.size() | (isQuoted ? kQuotedValue : 0));
    }
    if (batch.texts.size() >= kBytesPerBatch)
        fHandOff.handOver();
}

DecimalMarkVotes MarkCountingThread::finish() {
    fHandOff.finish(fHandOff.current().ends.empty());
    return fVotes;
}

void MarkCountingThread::count(const Batch& batch) {
    const std::string_view texts = batch.texts;
    size_t start = 0;
    size_t column = 0;
    for (const size_t mark : batch.ends) {
        const size_t end = mark & ~kQuotedValue;
        const std::string_view value = texts.substr(start, end - start);
        fVotes.note(column, value, (mark & kQuotedValue) != 0);
        fDates.note(column, value);
        fRow[column] = value;
        start = end;
        if (++column == fVotes.size()) {
            column = 0;
            if (fRowSink)
                fRowSink(fRow);
        }
    }
}

} // namespace tabulix
