/*
 * Loops over write() until every byte is out, retrying on EINTR and moving past short writes.
 */
#include "platform/FileWrite.h"

#include <cerrno>
#include <unistd.h>

namespace tabulix::platform {

int WriteWhole(int descriptor, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(descriptor, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes gives no errno to report, so ENOSPC is returned for it.
        if (written <= 0)
            return written < 0 ? errno : ENOSPC;
        data += written;
        size -= std::size_t(written);
    }
    return 0;
}

} // namespace tabulix::platform
