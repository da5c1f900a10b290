/*
 * Writes whole buffers to a descriptor, either at the current position or at an offset, retrying
 * interrupted and partial writes. Also starts write-back of a range, creates folders, adds the
 * owner's execute bit and tests for a terminal. The int results are 0 on success, else an errno
 * code.
 */
#include "platform/FileWrite.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tabulix::platform {

namespace {

// One write of what is left: at the offset when there is one, else at the position.
template <class WriteOnce> int WriteAll(const char* data, std::size_t size, WriteOnce writeOnce) {
    // Bytes written so far; the offset form adds this to its start offset, so each retry continues
    // where the last write stopped.
    std::uint64_t done = 0;
    while (size > 0) {
        const ssize_t written = writeOnce(data, size, done);
        if (written < 0 && errno == EINTR)
            continue;
        // A write of zero bytes makes no progress, so it is reported as ENOSPC and the loop ends.
        if (written <= 0)
            return written < 0 ? errno : ENOSPC;
        data += written;
        size -= std::size_t(written);
        done += std::uint64_t(written);
    }
    return 0;
}

} // namespace

int WriteWhole(int descriptor, const char* data, std::size_t size) {
    return WriteAll(data, size, [descriptor](const char* rest, std::size_t left, std::uint64_t) {
        return ::write(descriptor, rest, left);
    });
}

int WriteWholeAt(int descriptor, const char* data, std::size_t size, std::uint64_t offset) {
    return WriteAll(data, size,
                    [descriptor, offset](const char* rest, std::size_t left, std::uint64_t done) {
                        return ::pwrite(descriptor, rest, left, off_t(offset + done));
                    });
}

// On Linux, asks the kernel to start writing the range to disk without waiting for it; errors are
// ignored. On other systems it does nothing.
void StartWriteBack(int descriptor, std::uint64_t offset, std::uint64_t size) {
#ifdef __linux__
    ::sync_file_range(descriptor, off_t(offset), off_t(size), SYNC_FILE_RANGE_WRITE);
#else
    (void)descriptor, (void)offset, (void)size;
#endif
}

int MakeFolder(const QString& path) {
    return ::mkdir(QFile::encodeName(path).constData(), 0777) == 0 ? 0 : errno;
}

int AllowOwnerToRun(int descriptor) {
    struct stat status {};
    // Masking with 07777 keeps only the permission bits before the owner's execute bit is added;
    // for example, mode 0644 becomes 0744.
    if (::fstat(descriptor, &status) != 0 ||
        ::fchmod(descriptor, (status.st_mode & 07777) | S_IXUSR) != 0)
        return errno;
    return 0;
}

bool IsTerminal(std::FILE* stream) {
    return ::isatty(::fileno(stream)) == 1;
}

} // namespace tabulix::platform
