#pragma once

#include "threads/BatchHandOff.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace tabulix {

// Hands rows of values to a sink on a thread of its own while the caller reads and
// splits the next rows, so that what is done with them costs little more than the
// reading on a machine with a second core. Rows are copied in runs; the sink gets each
// row's values, whether each was quoted and the caller's tag for its run, in order.
class RowHandOffThread {
public:
    using Sink = std::function<void(const std::vector<std::string_view>& row,
                                    const std::vector<std::uint8_t>& quoted, std::uint64_t tag)>;

    RowHandOffThread(size_t columns, Sink sink);

    // What add() did with the run of rows it was filling.
    enum class RunHandOver {
        rhKept,          // the run has room for more rows
        rhThreadBusy,    // handed over while the thread worked on earlier runs
        rhThreadWaiting, // handed over to a thread waiting for it: the caller is slower
    };
    // Copies a row's values: row[i] is the value of column i; missing ones are empty
    // and values past the columns are left out. quoted[i], when there, is non-zero
    // when the value of column i was quoted in the file. Throws the sink's error.
    RunHandOver add(const std::vector<std::string_view>& row,
                    const std::vector<std::uint8_t>& quoted = {});
    // The tag the sink gets with the rows added from now on (0 until set). Rows already
    // added keep theirs: their run is handed over first.
    void setTag(std::uint64_t tag);
    // Hands over what is left and waits for the thread; throws the sink's error.
    void finish();

private:
    // The values of a run of rows, one after the other, and where each ends, with
    // kQuotedValue added when it was quoted; a row's values are those of all the
    // columns, in order.
    static constexpr size_t kQuotedValue = size_t(1) << (sizeof(size_t) * 8 - 1);
    struct Batch {
        // A buffer that only grows: once the first batches have been filled, a value costs
        // one comparison with its room.
        std::unique_ptr<char[]> texts;
        size_t textBytes = 0;
        size_t textCapacity = 0;
        std::vector<size_t> ends;
        std::uint64_t tag = 0;
        // Room for bytes more.
        void reserve(size_t bytes) {
            if (textCapacity - textBytes < bytes)
                grow(bytes);
        }
        void grow(size_t bytes);
        void clear() {
            textBytes = 0;
            ends.clear();
        }
    };
    void handRows(const Batch& batch);
    // Hands the run over and starts the next with the current tag; true when the thread
    // was waiting for it.
    bool handOver();

    size_t fColumns;
    Sink fSink;
    std::uint64_t fTag = 0;
    std::vector<std::string_view> fRow; // the sink's row, reused on the thread
    std::vector<std::uint8_t> fQuoted;  // the same
    // Destroyed without finish(), it drops the rows not yet handed to the sink.
    threads::BatchHandOff<Batch> fHandOff;
};

} // namespace tabulix
