/*
 * Counts decimal-mark evidence on a worker thread fed with batches of row values. add copies
 * values into the current batch, and handOver swaps a full batch for a free one under fMutex. run
 * counts queued batches and returns them to the free list. finish flushes the last batch, signals
 * that no more will come, joins the thread and returns the votes. The four batches bound memory,
 * because the producer blocks when none is free.
 */
#include "conversion/MarkCountingThread.h"

namespace tabulix {

namespace {

// Enough rows per hand-over that the locking costs nothing beside the counting.
constexpr size_t kBytesPerBatch = 256 * 1024;
// One batch is filled by the caller while up to three are queued or being counted.
constexpr int kBatchesInFlight = 4;

} // namespace

MarkCountingThread::MarkCountingThread(size_t columns)
    : fVotes(columns), fCurrent(std::make_unique<Batch>()) {
    // The loop starts at 1 because fCurrent is already the first batch.
    for (int i = 1; i < kBatchesInFlight; ++i)
        fFree.push_back(std::make_unique<Batch>());
    fThread = std::thread([this] { run(); });
}

MarkCountingThread::~MarkCountingThread() {
    stop();
}

void MarkCountingThread::stop() {
    if (!fThread.joinable())
        return;
    {
        std::lock_guard lock(fMutex);
        // Set under the lock so the worker's wait predicate sees it; the worker then returns at
        // once and leaves queued batches uncounted.
        fAbandoned = true;
    }
    fChanged.notify_all();
    fThread.join();
}

void MarkCountingThread::add(const std::vector<std::string_view>& row) {
    for (size_t column = 0; column < fVotes.size(); ++column) {
        // Every column gets an end offset even when the row lacks it, so a missing value counts as
        // empty and count's column cycle stays aligned.
        if (column < row.size())
            fCurrent->texts.append(row[column]);
        fCurrent->ends.push_back(fCurrent->texts.size());
    }
    if (fCurrent->texts.size() >= kBytesPerBatch)
        handOver();
}

void MarkCountingThread::handOver() {
    std::unique_lock lock(fMutex);
    // Blocks the reader until the worker gives back a counted batch.
    fChanged.wait(lock, [this] { return !fFree.empty(); });
    fToCount.push_back(std::move(fCurrent));
    fCurrent = std::move(fFree.back());
    fFree.pop_back();
    lock.unlock();
    fChanged.notify_all();
}

DecimalMarkVotes MarkCountingThread::finish() {
    if (!fCurrent->ends.empty())
        handOver();
    {
        std::lock_guard lock(fMutex);
        fNoMore = true;
    }
    fChanged.notify_all();
    // Only after the join may fVotes be read here; the destructor's stop then finds the thread no
    // longer joinable.
    fThread.join();
    return fVotes;
}

void MarkCountingThread::run() {
    for (;;) {
        std::unique_ptr<Batch> batch;
        {
            std::unique_lock lock(fMutex);
            fChanged.wait(lock, [this] { return fAbandoned || fNoMore || !fToCount.empty(); });
            // With fNoMore set, the worker returns only once the queue is empty, so every
            // handed-over batch is counted first.
            if (fAbandoned || fToCount.empty())
                return;
            batch = std::move(fToCount.back());
            fToCount.pop_back();
        }
        count(*batch);
        // Clearing keeps the buffers' capacity for the batch's next use.
        batch->texts.clear();
        batch->ends.clear();
        {
            std::lock_guard lock(fMutex);
            fFree.push_back(std::move(batch));
        }
        fChanged.notify_all();
    }
}

void MarkCountingThread::count(const Batch& batch) {
    const std::string_view texts = batch.texts;
    size_t start = 0;
    size_t column = 0;
    for (const size_t end : batch.ends) {
        fVotes.note(column, texts.substr(start, end - start));
        start = end;
        // ends holds one entry per column per row, so column goes back to 0 at each row's first
        // value.
        if (++column == fVotes.size())
            column = 0;
    }
}

} // namespace tabulix
