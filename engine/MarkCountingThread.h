#pragma once

#include "engine/CsvDataRows.h"
#include "engine/RowHandOffThread.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace tabulix {

// Counts the decimal-mark and date evidence of rows on a thread of its own while the
// caller reads and splits the next rows, so that the first pass over a file costs little
// more than the reading on a machine with a second core. The caller hands over each
// row's values, then takes the votes with finish().
class MarkCountingThread {
public:
    explicit MarkCountingThread(size_t columns)
        : fEvidence(columns),
          fRows(columns, [this](const std::vector<std::string_view>& row,
                                const std::vector<std::uint8_t>& quoted,
                                std::uint64_t) { fEvidence.note(row, quoted); }) {}

    // As RowHandOffThread::add.
    void add(const std::vector<std::string_view>& row,
             const std::vector<std::uint8_t>& quoted = {}) {
        fRows.add(row, quoted);
    }
    // Counts what is left, waits for the thread and returns the votes.
    DecimalMarkVotes finish() {
        fRows.finish();
        return fEvidence.votes;
    }
    // The date evidence of the same rows, once finish() has returned.
    const DateVotes& dateVotes() const { return fEvidence.dates; }

private:
    RowEvidence fEvidence; // the thread's own until it has ended
    RowHandOffThread fRows;
};

} // namespace tabulix
