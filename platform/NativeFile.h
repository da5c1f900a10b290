#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

// The few file operations of the operating system that the file layer builds on, one
// implementation a system (platform/posix, platform/windows). Descriptors are ints (on
// Windows C run-time descriptors wrapping a HANDLE); a failure returns -1 or false and
// leaves the reason in errno, for SystemErrorText.
namespace tabulix::platform {

enum class FileKind { Regular, Folder, Device, Pipe, Socket, Other };

// What the system tells of a file without reading it.
struct FileFacts {
    FileKind kind = FileKind::Other;
    std::int64_t size = 0;
    // Which file it is: device and inode, or volume serial and file index.
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    // Last modification, as seconds and nanoseconds since 1970 (UTC).
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    // No write permission bit at all, or the read-only attribute.
    bool writeProtected = false;

    bool isSameFile(const FileFacts& other) const {
        return volume == other.volume && index == other.index;
    }
};

// The facts of what path names, symbolic links followed. Never opens the file for
// reading, so neither a named pipe nor a device can make it wait or act.
bool PathFacts(const QString& path, FileFacts& facts);
bool DescriptorFacts(int descriptor, FileFacts& facts);

// True when path still names the file open as descriptor (and not another one put there
// since it was opened).
inline bool NamesOpenFile(const QString& path, int descriptor) {
    FileFacts named;
    FileFacts open;
    return PathFacts(path, named) && DescriptorFacts(descriptor, open) && named.isSameFile(open);
}

enum class ReadingOrder { Any, Sequential };
// Opens the file read-only without waiting for anything (a named pipe's writer); reads
// then wait as usual. Sequential: from start to end once, so the system may read ahead.
int OpenForReading(const QString& path, ReadingOrder order = ReadingOrder::Any);
// Up to size bytes; 0 at the end of the file, -1 on an error.
std::int64_t ReadSome(int descriptor, char* data, std::size_t size);
void CloseFile(int descriptor);

// The lock file of a read-modify-write: opened for locking, created when missing. Fails
// with EAGAIN when the name is on its way out (its last holder has just removed it).
int OpenLockFile(const QString& path);
enum class LockAttempt { Locked, Busy, Failed };
// An exclusive lock on the whole file, without waiting: Busy while another holds it. The
// system drops it when its holder ends, even a killed one.
LockAttempt TryLockWhole(int descriptor);
// Removes the file open as descriptor, known as path, while it is still held; the caller
// closes it after.
void RemoveOpenFile(int descriptor, const QString& path);
// Removes the file at path unless another process holds a lock on it: a writer that has
// died holds none. A name that changes hands meanwhile is left alone. Best effort.
void RemoveUnlessLocked(const QString& path);

// 0 when this process may replace the file at path, else the errno saying why not.
int FileWriteRefusal(const QString& path);
// 0 when this process may create files in folder, else the errno saying why not.
int FolderWriteRefusal(const QString& folder);
// Gives the file open as descriptor the permissions of the file at path, for a
// replacement to keep what the user set; nothing where the replacing itself keeps them.
void CopyPermissions(const QString& path, int descriptor);

} // namespace tabulix::platform
