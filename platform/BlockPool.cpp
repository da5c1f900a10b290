/*
 * Hands out blocks aligned to 64 bytes, carved from large mapped regions. take rounds the size up,
 * then reuses a given-back block of that size, or else advances fNext through the current shared
 * region, mapping a fresh region when too little is left. A block over a quarter of a region gets
 * a region of its own, which give unmaps at once. Under AddressSanitizer, bytes not yet taken and
 * bytes given back are poisoned, so any touch of them is reported.
 */
#include "platform/BlockPool.h"

#include "platform/LargeRegions.h"

#include <algorithm>
#include <new>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/asan_interface.h>
#define TABULIX_POISON(start, bytes) ASAN_POISON_MEMORY_REGION(start, bytes)
#define TABULIX_UNPOISON(start, bytes) ASAN_UNPOISON_MEMORY_REGION(start, bytes)
#else
#define TABULIX_POISON(start, bytes) ((void)(start), (void)(bytes))
#define TABULIX_UNPOISON(start, bytes) ((void)(start), (void)(bytes))
#endif

namespace tabulix::platform {

namespace {

constexpr size_t kAlignment = 64;

size_t Rounded(size_t bytes) {
    // Rounds up to a multiple of 64, never below 64: 0 and 1 give 64, and 65 gives 128.
    return std::max(kAlignment, (bytes + kAlignment - 1) / kAlignment * kAlignment);
}

bool OwnRegion(size_t rounded) {
    // With 16 MiB regions, a rounded size over 4 MiB is taken and given back in a region of its
    // own.
    return rounded > BlockPool::kRegionBytes / 4;
}

} // namespace

char* BlockPool::take(size_t bytes) {
    const size_t size = Rounded(bytes);
    if (OwnRegion(size))
        return addRegion(size);
    if (std::vector<char*>* blocks = freeBlocks(size); blocks && !blocks->empty()) {
        char* const block = blocks->back();
        blocks->pop_back();
        // Only the bytes asked for are unpoisoned, so the rounding's padding still faults under
        // the sanitizer.
        TABULIX_UNPOISON(block, bytes);
        return block;
    }
    // What is left of the previous shared region is not used again; it stays mapped until
    // release().
    if (size_t(fEnd - fNext) < size) {
        fNext = addRegion(kRegionBytes);
        fEnd = fNext + kRegionBytes;
        // Unused until taken: reading or writing it is a fault the sanitizer reports.
        TABULIX_POISON(fNext, kRegionBytes);
    }
    char* const block = fNext;
    fNext += size;
    TABULIX_UNPOISON(block, bytes);
    return block;
}

char* BlockPool::addRegion(size_t bytes) {
    char* const region = MapRegion(bytes);
    try {
        fRegions.push_back({region, bytes});
    } catch (...) {
        UnmapRegion(region, bytes);
        throw;
    }
    return region;
}

void BlockPool::give(char* block, size_t bytes) {
    if (block == nullptr)
        return;
    const size_t size = Rounded(bytes);
    if (OwnRegion(size)) {
        const auto own = std::find_if(fRegions.begin(), fRegions.end(),
                                      [block](const Region& r) { return r.start == block; });
        if (own != fRegions.end()) {
            UnmapRegion(own->start, own->bytes);
            fRegions.erase(own);
        }
        return;
    }
    TABULIX_POISON(block, size);
    try {
        if (std::vector<char*>* blocks = freeBlocks(size))
            blocks->push_back(block);
        else
            fFree.push_back({size, {block}});
    } catch (const std::bad_alloc&) {
        // Given back from destructors too: the block then waits for release().
    }
}

std::vector<char*>* BlockPool::freeBlocks(size_t size) {
    for (auto& [freeSize, blocks] : fFree)
        if (freeSize == size)
            return &blocks;
    return nullptr;
}

void BlockPool::release() {
    for (const Region& region : fRegions) {
        TABULIX_UNPOISON(region.start, region.bytes);
        UnmapRegion(region.start, region.bytes);
    }
    fRegions.clear();
    fFree.clear();
    fNext = fEnd = nullptr;
}

size_t BlockPool::bytesMapped() const {
    size_t bytes = 0;
    for (const Region& region : fRegions)
        bytes += region.bytes;
    return bytes;
}

} // namespace tabulix::platform
