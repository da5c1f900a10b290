#pragma once

#include "FuzzTargets.h"

#include <QString>
#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace tabulix::fuzz {

// The file that targets reading by path write their input to. One file serves the
// whole process and is rewritten for every input: creating one per input would
// cost more than the read it feeds. It lives in memory (memfd), which the reader
// opens like any regular file through /proc: a disk file would make every input
// wait for the disk to free and take back its blocks.
class FuzzTempFile {
public:
    static FuzzTempFile& Instance() {
        static FuzzTempFile file;
        return file;
    }

    FuzzTempFile(const FuzzTempFile&) = delete;
    FuzzTempFile& operator=(const FuzzTempFile&) = delete;

    // Replaces the file's content and returns its path.
    const QString& write(const uint8_t* data, size_t size) {
        size_t written = 0;
        while (written < size) {
            const ssize_t got =
                ::pwrite(fFd, data + written, size - written, static_cast<off_t>(written));
            TABULIX_FUZZ_CHECK(got > 0);
            written += static_cast<size_t>(got);
        }
        TABULIX_FUZZ_CHECK(::ftruncate(fFd, static_cast<off_t>(size)) == 0);
        return fPath;
    }

private:
    FuzzTempFile() : fFd(::memfd_create("tabulix-fuzz", MFD_CLOEXEC)) {
        TABULIX_FUZZ_CHECK(fFd >= 0);
        fPath = QStringLiteral("/proc/self/fd/%1").arg(fFd);
    }

    ~FuzzTempFile() { ::close(fFd); }

    int fFd;
    QString fPath;
};

} // namespace tabulix::fuzz
