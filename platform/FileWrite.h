#pragma once

#include <cstddef>

namespace tabulix::platform {

// Writes all size bytes of data to the descriptor, going on after interruptions and
// short writes. 0 when all were written, else the errno that stopped it (ENOSPC
// when the system wrote nothing and gave no reason).
int WriteWhole(int descriptor, const char* data, std::size_t size);

} // namespace tabulix::platform
