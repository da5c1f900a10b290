#include "engine/RowHandOffThread.h"

#include "platform/ShortCopy.h"

#include <algorithm>
#include <cstring>

namespace tabulix {

namespace {

// Enough rows per hand-over that the locking costs nothing beside the work.
constexpr size_t kBytesPerBatch = 256 * 1024;
constexpr int kBatchesInFlight = 4;

} // namespace

RowHandOffThread::RowHandOffThread(size_t columns, Sink sink)
    : fColumns(columns), fSink(std::move(sink)), fRow(columns), fQuoted(columns),
      fHandOff([this](Batch& batch) { handRows(batch); }, kBatchesInFlight) {}

RowHandOffThread::RunHandOver RowHandOffThread::add(const std::vector<std::string_view>& row,
                                                    const std::vector<std::uint8_t>& quoted) {
    // A row without columns holds nothing to copy: the thread would never see it, so it
    // goes to the sink here.
    if (fColumns == 0) {
        fSink(fRow, fQuoted, fTag);
        return RunHandOver::rhKept;
    }
    Batch& batch = fHandOff.current();
    const size_t present = std::min(row.size(), fColumns);
    const size_t firstEnd = batch.ends.size();
    batch.ends.resize(firstEnd + fColumns);
    for (size_t column = 0; column < fColumns; ++column) {
        if (column < present) {
            // Value by value, not the row's size summed first: that sum was read in wider
            // loads than the split wrote the values in, which stalls until it is done.
            const std::string_view value = row[column];
            batch.reserve(value.size());
            platform::CopyShort(batch.texts.get() + batch.textBytes, value.data(), value.size());
            batch.textBytes += value.size();
        }
        const bool isQuoted = column < quoted.size() && quoted[column] != 0;
        batch.ends[firstEnd + column] = batch.textBytes | (isQuoted ? kQuotedValue : 0);
    }
    if (batch.textBytes < kBytesPerBatch)
        return RunHandOver::rhKept;
    return handOver() ? RunHandOver::rhThreadWaiting : RunHandOver::rhThreadBusy;
}

bool RowHandOffThread::handOver() {
    const bool waiting = fHandOff.handOver();
    fHandOff.current().tag = fTag;
    return waiting;
}

void RowHandOffThread::setTag(std::uint64_t tag) {
    if (!fHandOff.current().ends.empty())
        handOver();
    fTag = tag;
    fHandOff.current().tag = tag;
}

void RowHandOffThread::Batch::grow(size_t bytes) {
    // A full batch and more, so that most batches never grow.
    const size_t capacity = std::max(textBytes + bytes, kBytesPerBatch + kBytesPerBatch / 4);
    std::unique_ptr<char[]> larger = std::make_unique_for_overwrite<char[]>(capacity);
    if (textBytes != 0)
        std::memcpy(larger.get(), texts.get(), textBytes);
    texts = std::move(larger);
    textCapacity = capacity;
}

void RowHandOffThread::finish() {
    fHandOff.finish(fHandOff.current().ends.empty());
}

void RowHandOffThread::handRows(const Batch& batch) {
    const std::string_view texts(batch.texts.get(), batch.textBytes);
    size_t start = 0;
    size_t column = 0;
    for (const size_t mark : batch.ends) {
        const size_t end = mark & ~kQuotedValue;
        fRow[column] = texts.substr(start, end - start);
        fQuoted[column] = (mark & kQuotedValue) != 0 ? 1 : 0;
        start = end;
        if (++column == fColumns) {
            column = 0;
            fSink(fRow, fQuoted, batch.tag);
        }
    }
}

} // namespace tabulix
