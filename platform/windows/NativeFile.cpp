#include "platform/NativeFile.h"

#include "platform/windows/Win32Support.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace tabulix::platform {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Windows counts file times in 100-nanosecond steps from 1601.
constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kTicksFrom1601To1970 = 116'444'736'000'000'000;

// The descriptor that owns handle from now on; -1 (and the handle closed) when the
// C run-time has no room for it.
int DescriptorOwning(HANDLE handle, int flags) {
    const int descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
    if (descriptor < 0) {
        ::CloseHandle(handle);
        errno = EMFILE;
    }
    return descriptor;
}

// A name under \\.\pipe\: even opening it to look connects to the pipe's server.
bool IsPipeName(const std::wstring& path) {
    static const std::wstring kPipes = L"\\\\.\\pipe\\";
    return path.size() > kPipes.size() &&
           ::CompareStringOrdinal(path.c_str(), int(kPipes.size()), kPipes.c_str(),
                                  int(kPipes.size()), TRUE) == CSTR_EQUAL;
}

void SetModified(const FILETIME& time, FileFacts& facts) {
    const std::int64_t ticks =
        std::int64_t((std::uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime) -
        kTicksFrom1601To1970;
    // Whole seconds rounded down, as the system clock counts them, even before 1970.
    std::int64_t seconds = ticks / kTicksPerSecond;
    if (ticks % kTicksPerSecond < 0)
        --seconds;
    facts.modifiedSeconds = seconds;
    facts.modifiedNanoseconds = (ticks - seconds * kTicksPerSecond) * 100;
}

bool HandleFacts(HANDLE handle, FileFacts& facts) {
    facts = FileFacts();
    ::SetLastError(NO_ERROR);
    switch (::GetFileType(handle)) {
    case FILE_TYPE_DISK:
        break;
    case FILE_TYPE_CHAR:
        facts.kind = FileKind::Device;
        return true;
    case FILE_TYPE_PIPE:
        facts.kind = FileKind::Pipe;
        return true;
    default:
        if (::GetLastError() != NO_ERROR) {
            ErrnoFromLastError();
            return false;
        }
        return true; // FileKind::Other
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) {
        ErrnoFromLastError();
        return false;
    }
    facts.kind =
        info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? FileKind::Folder : FileKind::Regular;
    facts.size = std::int64_t((std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    facts.volume = info.dwVolumeSerialNumber;
    facts.index = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    SetModified(info.ftLastWriteTime, facts);
    facts.writeProtected = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    return true;
}

} // namespace

bool PathFacts(const QString& path, FileFacts& facts) {
    const std::wstring native = WidePath(path);
    if (IsPipeName(native)) {
        facts = FileFacts();
        facts.kind = FileKind::Pipe;
        return true;
    }
    // Only the attributes are asked for: a device is not read, a file that another
    // program keeps to itself (no sharing) can still be looked at.
    const HANDLE handle = ::CreateFileW(native.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        ErrnoFromLastError();
        return false;
    }
    const bool known = HandleFacts(handle, facts);
    ::CloseHandle(handle);
    return known;
}

bool DescriptorFacts(int descriptor, FileFacts& facts) {
    const HANDLE handle = HandleOf(descriptor);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return false;
    }
    return HandleFacts(handle, facts);
}

int OpenForReading(const QString& path, ReadingOrder order) {
    // Opening never waits here; a folder opens too (backup semantics), so that the
    // caller refuses it by its kind like any other file that is not a regular one.
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS |
                        (order == ReadingOrder::Sequential ? FILE_FLAG_SEQUENTIAL_SCAN : 0);
    const HANDLE handle = ::CreateFileW(WidePath(path).c_str(), GENERIC_READ, kShareAll, nullptr,
                                        OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        ErrnoFromLastError();
        return -1;
    }
    return DescriptorOwning(handle, _O_RDONLY);
}

std::int64_t ReadSome(int descriptor, char* data, std::size_t size) {
    const HANDLE handle = HandleOf(descriptor);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    DWORD got = 0;
    const auto asked = DWORD(std::min<std::size_t>(size, 1u << 30));
    if (::ReadFile(handle, data, asked, &got, nullptr))
        return got;
    const DWORD error = ::GetLastError();
    if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE)
        return 0;
    errno = ErrnoFromWindowsError(error);
    return -1;
}

void CloseFile(int descriptor) {
    ::_close(descriptor);
}

int OpenLockFile(const QString& path) {
    const std::wstring native = WidePath(path);
    const HANDLE handle =
        ::CreateFileW(native.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, kShareAll, nullptr,
                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE)
        return DescriptorOwning(handle, 0);
    const DWORD error = ::GetLastError();
    if (error == ERROR_ACCESS_DENIED) {
        // A file whose removal is pending (its holder has just let it go) refuses every
        // open until its last handle closes. A true refusal shows in what the name is:
        // nothing (the folder refuses new files), a read-only file or a folder.
        const DWORD attributes = ::GetFileAttributesW(native.c_str());
        const bool refused =
            attributes == INVALID_FILE_ATTRIBUTES
                ? ::GetLastError() == ERROR_FILE_NOT_FOUND
                : (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0;
        if (!refused) {
            errno = EAGAIN;
            return -1;
        }
    }
    errno = ErrnoFromWindowsError(error);
    return -1;
}

LockAttempt TryLockWhole(int descriptor) {
    const HANDLE handle = HandleOf(descriptor);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return LockAttempt::Failed;
    }
    if (LockWhole(handle))
        return LockAttempt::Locked;
    const DWORD error = ::GetLastError();
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING)
        return LockAttempt::Busy;
    errno = ErrnoFromWindowsError(error);
    return LockAttempt::Failed;
}

void RemoveOpenFile(int descriptor, const QString&) {
    // Through the handle: the file goes when its last handle closes, and the name
    // refuses new opens from now on.
    MarkForDeletion(HandleOf(descriptor));
}

void RemoveUnlessLocked(const QString& path) {
    // Every sharing allowed, so that a live writer's file can be opened at all; the
    // lock tells whether one holds it. The link itself, never what it leads to.
    const HANDLE handle =
        ::CreateFileW(WidePath(path).c_str(), GENERIC_READ | DELETE, kShareAll, nullptr,
                      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return;
    // Removed through this very handle, so that a name taken over meanwhile by
    // another writer's new file is never the one removed.
    if (LockWhole(handle))
        MarkForDeletion(handle);
    ::CloseHandle(handle);
}

int FileWriteRefusal(const QString& path) {
    const DWORD attributes = ::GetFileAttributesW(WidePath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return ErrnoFromLastError();
    return attributes & FILE_ATTRIBUTE_READONLY ? EACCES : 0;
}

int FolderWriteRefusal(const QString& folder) {
    // Permissions there are lists of rights, not bits to read: the folder is asked by
    // creating a file that goes again when it is closed.
    const std::wstring native = WidePath(folder);
    const DWORD attributes = ::GetFileAttributesW(native.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return ErrnoFromLastError();
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return ENOTDIR;
    constexpr int kAttempts = 4;
    DWORD error = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < kAttempts && error == ERROR_FILE_EXISTS; ++attempt) {
        const std::wstring probe = native + (native.ends_with(L'\\') ? L"" : L"\\") + L".tabulix-" +
                                   std::to_wstring(QRandomGenerator::global()->generate64()) +
                                   L".probe";
        const HANDLE handle = ::CreateFileW(
            probe.c_str(), GENERIC_WRITE | DELETE, kShareAll, nullptr, CREATE_NEW,
            FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            ::CloseHandle(handle);
            return 0;
        }
        error = ::GetLastError();
    }
    return ErrnoFromWindowsError(error);
}

void CopyPermissions(const QString&, int) {
    // The replacing (ReplaceFileW) keeps the old file's attributes and rights itself.
}

} // namespace tabulix::platform
