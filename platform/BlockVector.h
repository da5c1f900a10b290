#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace tabulix::platform {

// Items appended in blocks of a fixed size that never move: a column of millions of
// rows grows without copying, and in allocations large enough that the heap grows in few
// steps. (The small blocks of a deque grew a thread's heap a page at a time: thousands of
// system calls per large file, each holding the process's memory map while the other
// thread waited on it to fault its pages in.)
template <typename T> class BlockVector {
public:
    // A power of two, so that an index splits with a shift.
    static constexpr size_t kPerBlock = (size_t(64) << 10) / sizeof(T);
    static_assert((kPerBlock & (kPerBlock - 1)) == 0);

    void push_back(T item) {
        if (fSize % kPerBlock == 0)
            // Left unset: each item is written before it is read.
            fBlocks.push_back(std::make_unique_for_overwrite<T[]>(kPerBlock));
        fBlocks.back()[fSize % kPerBlock] = item;
        ++fSize;
    }
    const T& operator[](size_t index) const {
        return fBlocks[index / kPerBlock][index % kPerBlock];
    }
    size_t size() const { return fSize; }
    bool empty() const { return fSize == 0; }
    // Bytes held, whole blocks and their list.
    size_t memoryUsed() const {
        return fBlocks.size() * kPerBlock * sizeof(T) +
               fBlocks.capacity() * sizeof(std::unique_ptr<T[]>);
    }

private:
    std::vector<std::unique_ptr<T[]>> fBlocks;
    size_t fSize = 0;
};

} // namespace tabulix::platform
