/*
 * Thin POSIX wrappers for files named by path or descriptor. They fill FileFacts from stat, open
 * files for reading and read from them with retries on EINTR, take whole-file flock locks, and
 * remove lock files. Paths are converted with QFile::encodeName. Failure is reported as false, -1
 * or an errno code.
 */
#include "platform/NativeFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tabulix::platform {

namespace {

QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

// Character and block devices both count as Device; any type not tested here becomes Other.
FileKind KindOf(mode_t mode) {
    if (S_ISREG(mode))
        return FileKind::Regular;
    if (S_ISDIR(mode))
        return FileKind::Folder;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return FileKind::Device;
    if (S_ISFIFO(mode))
        return FileKind::Pipe;
    if (S_ISSOCK(mode))
        return FileKind::Socket;
    return FileKind::Other;
}

FileFacts FactsOf(const struct stat& status) {
    FileFacts facts;
    facts.kind = KindOf(status.st_mode);
    facts.size = status.st_size;
    facts.volume = status.st_dev;
    facts.index = status.st_ino;
    facts.modifiedSeconds = status.st_mtim.tv_sec;
    facts.modifiedNanoseconds = status.st_mtim.tv_nsec;
    // Only the mode bits are looked at: a file is write-protected when none of owner, group or
    // others has write permission, whoever runs the program.
    facts.writeProtected = (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    return facts;
}

} // namespace

bool PathFacts(const QString& path, FileFacts& facts) {
    struct stat status {};
    if (::stat(Native(path).constData(), &status) != 0)
        return false;
    facts = FactsOf(status);
    return true;
}

bool DescriptorFacts(int descriptor, FileFacts& facts) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0)
        return false;
    facts = FactsOf(status);
    return true;
}

int OpenForReading(const QString& path, ReadingOrder order) {
    // Non-blocking only for the open itself, so that a named pipe without a writer
    // cannot hang the program; the caller refuses it by its kind.
    const int descriptor = ::open(Native(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return -1;
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    if (order == ReadingOrder::Sequential)
        ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
    return descriptor;
}

// Returns the number of bytes read, 0 at end of file, or -1 with errno set; a read cut short by a
// signal before any data is simply repeated.
std::int64_t ReadSome(int descriptor, char* data, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(descriptor, data, size);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

void CloseFile(int descriptor) {
    ::close(descriptor);
}

int OpenLockFile(const QString& path) {
    // Without O_EXCL, an existing lock file is opened rather than refused, so several processes
    // can open the same one and contend for its lock.
    return ::open(Native(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
}

LockAttempt TryLockWhole(int descriptor) {
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0)
        return LockAttempt::Locked;
    // LOCK_NB makes flock return at once; an interrupted attempt is reported as Busy, so the
    // caller treats it like a lock held elsewhere.
    return errno == EWOULDBLOCK || errno == EINTR ? LockAttempt::Busy : LockAttempt::Failed;
}

void RemoveOpenFile(int, const QString& path) {
    // By name: the caller holds the lock, so the name is still this file's.
    ::unlink(Native(path).constData());
}

void RemoveUnlessLocked(const QString& path) {
    // O_NOFOLLOW makes the open fail on a symbolic link, so a link at this path is left in place.
    const int descriptor = ::open(Native(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0)
        return;
    // Checked again under the lock: the name may have been taken over meanwhile.
    if (TryLockWhole(descriptor) == LockAttempt::Locked && NamesOpenFile(path, descriptor))
        ::unlink(Native(path).constData());
    ::close(descriptor);
}

int FileWriteRefusal(const QString& path) {
    // access() also says no for an immutable file, even to root.
    return ::access(Native(path).constData(), W_OK) == 0 ? 0 : errno;
}

int FolderWriteRefusal(const QString& folder) {
    // Creating or removing entries in a folder needs both write and search (X_OK) permission on
    // it.
    return ::access(Native(folder).constData(), W_OK | X_OK) == 0 ? 0 : errno;
}

void CopyPermissions(const QString& path, int descriptor) {
    struct stat old {};
    // Only the permission bits are copied. When path cannot be stat'ed, nothing changes, and a
    // failing fchmod is ignored.
    if (::stat(Native(path).constData(), &old) == 0)
        ::fchmod(descriptor, old.st_mode & 07777);
}

} // namespace tabulix::platform
