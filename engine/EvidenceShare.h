#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace tabulix {

// How a load shares the evidence out at first, for the tests: the rows read the same
// whichever thread counts them.
struct EvidenceSharing {
    std::uint64_t storingAtFirst = 0; // fields, one bit each, counted by the storing thread
    bool adapt = true;                // more move there when it waits for rows
};

// While a file is loaded into the table on two threads (LoadData), which fields' mark
// and date evidence the storing thread counts rather than the reading one: those it is
// given at first (none, but for the tests), and one more, from the last field back, each
// time the storing thread is found waiting for rows at two hand-overs in a row. So
// whichever thread is the slower (the reading one for a few columns, the storing one for
// many that repeat values) ends up doing less. A field moves once, between two runs of
// rows: its counts are only ever touched by one thread at a time, and the hand-over
// orders the two.
class EvidenceShare {
public:
    explicit EvidenceShare(size_t fields, const EvidenceSharing& start = {})
        : fUnmoved(start.adapt ? std::min<size_t>(fields, kMaxMoved) : 0),
          fStoring(fields >= kMaxMoved
                       ? start.storingAtFirst
                       : start.storingAtFirst & ((std::uint64_t(1) << fields) - 1)) {}

    // The storing thread's fields, one bit each: the tag of the runs handed to it.
    std::uint64_t storingFields() const { return fStoring; }
    bool readingCounts(size_t field) const {
        return field >= kMaxMoved || ((fStoring >> field) & 1) == 0;
    }
    // After each run handed over; true when a field has just moved.
    bool noteHandOver(bool storingWaited) {
        fWaitsInARow = storingWaited ? fWaitsInARow + 1 : 0;
        while (fUnmoved > 0 && !readingCounts(fUnmoved - 1))
            --fUnmoved; // there already
        if (fWaitsInARow < 2 || fUnmoved == 0)
            return false;
        fWaitsInARow = 0;
        fStoring |= std::uint64_t(1) << --fUnmoved;
        return true;
    }

private:
    static constexpr size_t kMaxMoved = 64; // the bits of a tag
    size_t fUnmoved;                        // the fields below may still move
    std::uint64_t fStoring;
    int fWaitsInARow = 0;
};

} // namespace tabulix
