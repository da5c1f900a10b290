#pragma once

#include "platform/BlockPool.h"

#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

namespace tabulix::platform {

// Items appended in blocks of a fixed size that never move, taken from the table's pool:
// a column of millions of rows grows without copying, and in allocations large enough
// that memory is asked of the system in few steps. (The small blocks of a deque grew a
// thread's heap a page at a time: thousands of system calls per large file, each holding
// the process's memory map while the other thread waited on it to fault its pages in.)
template <typename T> class BlockVector {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    // A power of two, so that an index splits with a shift.
    static constexpr size_t kBlockBytes = size_t(64) << 10;
    static constexpr size_t kPerBlock = kBlockBytes / sizeof(T);
    static_assert((kPerBlock & (kPerBlock - 1)) == 0);

    explicit BlockVector(BlockPool& pool) : fPool(&pool) {}
    ~BlockVector() { clear(); }
    BlockVector(const BlockVector&) = delete;
    BlockVector& operator=(const BlockVector&) = delete;
    BlockVector(BlockVector&& other) noexcept
        : fPool(other.fPool), fBlocks(std::exchange(other.fBlocks, {})),
          fSize(std::exchange(other.fSize, 0)) {}
    BlockVector& operator=(BlockVector&& other) noexcept {
        if (this != &other) {
            clear();
            fPool = other.fPool;
            fBlocks = std::exchange(other.fBlocks, {});
            fSize = std::exchange(other.fSize, 0);
        }
        return *this;
    }

    void push_back(T item) {
        if (fSize % kPerBlock == 0)
            addBlock();
        fBlocks.back()[fSize % kPerBlock] = item;
        ++fSize;
    }
    const T& operator[](size_t index) const {
        return fBlocks[index / kPerBlock][index % kPerBlock];
    }
    size_t size() const { return fSize; }
    bool empty() const { return fSize == 0; }
    // Gives every block back to the pool.
    void clear() {
        for (T* block : fBlocks)
            fPool->give(reinterpret_cast<char*>(block), kBlockBytes);
        fBlocks.clear();
        fSize = 0;
    }
    // Bytes held, whole blocks and their list.
    size_t memoryUsed() const {
        return fBlocks.size() * kBlockBytes + fBlocks.capacity() * sizeof(T*);
    }

private:
    void addBlock() {
        char* const block = fPool->take(kBlockBytes);
        try {
            fBlocks.push_back(reinterpret_cast<T*>(block));
        } catch (...) {
            fPool->give(block, kBlockBytes);
            throw;
        }
    }

    BlockPool* fPool;
    std::vector<T*> fBlocks;
    size_t fSize = 0;
};

} // namespace tabulix::platform
