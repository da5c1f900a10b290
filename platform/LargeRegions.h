#pragma once

#include <cstddef>

namespace tabulix::platform {

// Where the system is asked to back a region with large pages, their size.
constexpr size_t kLargePageBytes = size_t(2) << 20;

// A region of memory straight from the system, for tens of megabytes written afresh
// (BlockPool): its pages become resident only as they are first written. On Linux the
// region is aligned to, and advised for, 2 MiB pages: a million-row table then takes a
// few dozen page faults rather than thousands, which cost most inside a virtual machine.
// Elsewhere it is plain memory. Throws std::bad_alloc when the system has none left.
char* MapRegion(size_t bytes);
// Gives a region back; bytes as it was asked for.
void UnmapRegion(char* region, size_t bytes);

} // namespace tabulix::platform
