#include "platform/LargeRegions.h"

#include <cstdint>
#include <new>
#include <sys/mman.h>

namespace tabulix::platform {

char* MapRegion(size_t bytes) {
    // Mapped with a large page's worth to spare, so that an aligned start can be kept and
    // the rest given back.
    const size_t mapped = bytes + kLargePageBytes;
    void* area = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED)
        throw std::bad_alloc();
    char* const start = static_cast<char*>(area);
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(start);
    const size_t lead = (kLargePageBytes - address % kLargePageBytes) % kLargePageBytes;
    if (lead != 0)
        munmap(start, lead);
    if (const size_t trail = mapped - lead - bytes; trail != 0)
        munmap(start + lead + bytes, trail);
#ifdef MADV_HUGEPAGE
    // Only advice: where large pages are off or none is free, small ones are used.
    madvise(start + lead, bytes, MADV_HUGEPAGE);
#endif
    return start + lead;
}

void UnmapRegion(char* region, size_t bytes) {
    munmap(region, bytes);
}

} // namespace tabulix::platform
