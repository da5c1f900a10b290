#include "platform/LargeRegions.h"

#include <new>
#include <windows.h>

namespace tabulix::platform {

// Large pages need a privilege that users do not hold: plain committed memory, whose
// pages become resident as they are first written.
char* MapRegion(size_t bytes) {
    void* region = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (region == nullptr)
        throw std::bad_alloc();
    return static_cast<char*>(region);
}

void UnmapRegion(char* region, size_t) {
    VirtualFree(region, 0, MEM_RELEASE);
}

} // namespace tabulix::platform
