#pragma once

#include "conversion/DecimalMarks.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tabulix {

// Counts the decimal-mark evidence of rows on a thread of its own while the caller
// reads and splits the next rows, so that the first pass over a file costs little
// more than the reading on a machine with a second core. The caller hands over
// each row's values (copied in runs of rows), then takes the votes with finish().
class MarkCountingThread {
public:
    explicit MarkCountingThread(size_t columns);
    // Stops the thread; rows not yet counted are dropped (the pass is being
    // abandoned when finish() has not been called).
    ~MarkCountingThread();
    MarkCountingThread(const MarkCountingThread&) = delete;
    MarkCountingThread& operator=(const MarkCountingThread&) = delete;

    // Copies a row's values: row[i] is the value of column i; missing ones are empty
    // and values past the columns are left out.
    void add(const std::vector<std::string_view>& row);
    // Counts what is left, waits for the thread and returns the votes.
    DecimalMarkVotes finish();

private:
    // The values of a run of rows, one after the other, and where each ends; a
    // row's values are those of all the columns, in order.
    struct Batch {
        std::string texts;
        std::vector<size_t> ends;
    };
    void handOver();
    void run();
    void count(const Batch& batch);
    void stop();

    DecimalMarkVotes fVotes; // the thread's own until it has ended
    std::unique_ptr<Batch> fCurrent;
    std::mutex fMutex;
    std::condition_variable fChanged;
    std::vector<std::unique_ptr<Batch>> fToCount; // in any order: counts add up alike
    std::vector<std::unique_ptr<Batch>> fFree;
    bool fNoMore = false;
    bool fAbandoned = false;
    std::thread fThread;
};

} // namespace tabulix
