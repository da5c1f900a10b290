#pragma once

#include "engine/DateValues.h"
#include "engine/DecimalMarks.h"
#include "threads/BatchHandOff.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tabulix {

// Counts the decimal-mark evidence of rows on a thread of its own while the caller
// reads and splits the next rows, so that the first pass over a file costs little
// more than the reading on a machine with a second core. The caller hands over
// each row's values (copied in runs of rows), then takes the votes with finish().
class MarkCountingThread {
public:
    // Each row's values, on the thread, in order, after they are counted.
    using RowSink = std::function<void(const std::vector<std::string_view>& row)>;

    // rowSink, when given, also takes each row on the thread: the caller reads and
    // splits on while the rows are stored.
    explicit MarkCountingThread(size_t columns, RowSink rowSink = {});

    // Copies a row's values: row[i] is the value of column i; missing ones are empty
    // and values past the columns are left out. quoted[i], when there, is non-zero
    // when the value of column i was quoted in the file.
    void add(const std::vector<std::string_view>& row,
             const std::vector<std::uint8_t>& quoted = {});
    // Counts what is left, waits for the thread and returns the votes.
    DecimalMarkVotes finish();
    // The date evidence of the same rows, once finish() has returned.
    const DateVotes& dateVotes() const { return fDates; }

private:
    // The values of a run of rows, one after the other, and where each ends, with
    // kQuotedValue added when it was quoted; a row's values are those of all the
    // columns, in order.
    static constexpr size_t kQuotedValue = size_t(1) << (sizeof(size_t) * 8 - 1);
    struct Batch {
        std::string texts;
        std::vector<size_t> ends;
        void clear() {
            texts.clear();
            ends.clear();
        }
    };
    void count(const Batch& batch);

    DecimalMarkVotes fVotes; // the thread's own until it has ended
    DateVotes fDates;        // the same
    RowSink fRowSink;
    std::vector<std::string_view> fRow; // the sink's row, reused
    // Destroyed without finish(), it drops the rows not yet counted.
    threads::BatchHandOff<Batch> fHandOff;
};

} // namespace tabulix
