#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace tabulix::platform {

// Memory of tens of megabytes written afresh (a table that grows to millions of rows, the
// deflate's buffers of a workbook): blocks of any size carved out of large regions
// (MapRegion), so that it costs a few system calls and large pages instead of a heap grown
// a page at a time. A block given back is reused for the next block of the same size; the
// regions go back to the system with release() or the pool. Blocks are aligned to 64
// bytes. Not thread-safe: one thread takes and gives.
class BlockPool {
public:
    BlockPool() = default;
    ~BlockPool() { release(); }
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    // Throws std::bad_alloc when the system has no memory left.
    char* take(size_t bytes);
    // block as take returned it, for the same bytes.
    void give(char* block, size_t bytes);
    // Every region back to the system: no block taken may be used afterwards.
    void release();
    // Bytes of the regions held, for the benchmarks.
    size_t bytesMapped() const;

    // Regions are this large, and a block of more than a quarter of one gets its own.
    static constexpr size_t kRegionBytes = size_t(16) << 20;

private:
    struct Region {
        char* start;
        size_t bytes;
    };

    char* addRegion(size_t bytes);
    // The blocks of that size given back, or none when no such size was.
    std::vector<char*>* freeBlocks(size_t size);

    std::vector<Region> fRegions;
    char* fNext = nullptr; // the unused end of the last shared region
    char* fEnd = nullptr;
    // Blocks given back, by size.
    std::vector<std::pair<size_t, std::vector<char*>>> fFree;
};

} // namespace tabulix::platform
