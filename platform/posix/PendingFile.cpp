#include "platform/PendingFile.h"

#include "platform/NativeFile.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tabulix::platform {

namespace {

QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

// A file without a name in folder (O_TMPFILE), or -1 where the file system or the
// system cannot give it one at commit.
int OpenUnnamed(const QString& folder) {
    // The name is given through /proc at commit: without it, a name from the start.
    if (::access("/proc/self/fd", X_OK) != 0)
        return -1;
    // The file gets the usual permissions (umask), as the final file should.
    const int descriptor = ::open(Native(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return -1;
    // Locked like a named one, so that a sweep never takes it once it has a name.
    ::flock(descriptor, LOCK_EX);
    return descriptor;
}

} // namespace

void PendingFile::create(Naming naming) {
    if (naming == Naming::UnnamedWherePossible) {
        fDescriptor = OpenUnnamed(fFolder);
        if (fDescriptor >= 0)
            return;
    }
    constexpr int kAttempts = 16;
    int error = 0;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const QString path = QDir(fFolder).filePath(temporaryName());
        // O_EXCL refuses a name that exists, so two writers never share a file.
        const int descriptor =
            ::open(Native(path).constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
        if (descriptor < 0) {
            error = errno;
            if (error == EEXIST)
                continue;
            break;
        }
        // A sweep of another process may have removed the name before the lock.
        if (TryLockWhole(descriptor) == LockAttempt::Locked && NamesOpenFile(path, descriptor)) {
            fDescriptor = descriptor;
            fTemporaryPath = path;
            return;
        }
        ::close(descriptor);
    }
    failCreating(error);
}

PendingFile::~PendingFile() {
    if (!fCommitted && !fTemporaryPath.isEmpty())
        ::unlink(Native(fTemporaryPath).constData());
    if (fDescriptor >= 0)
        ::close(fDescriptor);
}

void PendingFile::commit() {
    // The data goes to the disk before the name does: after a power cut the
    // destination holds the old file or the whole new one, never an empty one.
    if (::fsync(fDescriptor) != 0)
        failSaving();
    if (isUnnamed()) {
        const QByteArray procPath = "/proc/self/fd/" + QByteArray::number(fDescriptor);
        const auto link = [&](const QString& target) {
            return ::linkat(AT_FDCWD, procPath.constData(), AT_FDCWD, Native(target).constData(),
                            AT_SYMLINK_FOLLOW) == 0;
        };
        // Straight to the destination when nothing is there yet.
        if (link(fDestination)) {
            fCommitted = true;
            return;
        }
        if (errno != EEXIST)
            failSaving();
        // An older file is replaced in one step by renaming a second name over it.
        for (;;) {
            const QString path = QDir(fFolder).filePath(temporaryName());
            if (link(path)) {
                fTemporaryPath = path;
                break;
            }
            if (errno != EEXIST)
                failSaving();
        }
    }
    // rename() replaces the destination atomically; removing it first could lose it.
    if (std::rename(Native(fTemporaryPath).constData(), Native(fDestination).constData()) != 0)
        failSaving();
    fCommitted = true;
}

} // namespace tabulix::platform
