/*
 * Windows helpers shared by the platform code: paths widened for the W functions, a C run-time
 * descriptor turned into its handle, a lock and a delete mark set on that handle, and Windows
 * error codes mapped onto errno values. ErrnoFromLastError reads GetLastError, so it belongs
 * straight after the failing call, before another call can replace the code.
 */
#include "platform/windows/Win32Support.h"

#include <QDir>

#include <cerrno>
#include <io.h>
#include <windows.h>

namespace tabulix::platform {

std::wstring WidePath(const QString& path) {
    // Slashes become backslashes before widening: C:/Datos/a.csv reaches the W functions as
    // C:\Datos\a.csv.
    return QDir::toNativeSeparators(path).toStdWString();
}

void* HandleOf(int descriptor) {
    // _get_osfhandle returns -1 for a descriptor that is not open, which as a HANDLE is
    // INVALID_HANDLE_VALUE.
    return reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor));
}

bool LockWhole(void* handle) {
    // A zeroed OVERLAPPED starts the range at offset 0, and MAXDWORD as both the low and high
    // length words covers every possible byte; with FAIL_IMMEDIATELY a lock held elsewhere gives
    // false at once.
    OVERLAPPED whole{};
    return ::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                        MAXDWORD, &whole) != 0;
}

bool MarkForDeletion(void* handle) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    // False on failure, with the reason left for GetLastError.
    return ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                        sizeof disposition) != 0;
}

int ErrnoFromWindowsError(unsigned long code) {
    // Several codes fold into one errno value; any code not listed, zero among them, becomes EIO.
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_PATHNAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_CANNOT_MAKE:
        return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
    case ERROR_UNABLE_TO_REMOVE_REPLACED:
    case ERROR_BUSY:
    case ERROR_DRIVE_LOCKED:
        return EBUSY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_FILE_TOO_LARGE:
        return EFBIG;
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
        return ENODEV;
    case ERROR_SEM_TIMEOUT:
    case WAIT_TIMEOUT:
        return ETIMEDOUT;
    // A pending deletion refuses opens only until its last handle closes, hence a retryable value.
    case ERROR_DELETE_PENDING:
        return EAGAIN;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED:
        return EINVAL;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    default:
        // Read and write faults, a network drive gone, and what else the disk says.
        return EIO;
    }
}

int ErrnoFromLastError() {
    errno = ErrnoFromWindowsError(::GetLastError());
    return errno;
}

} // namespace tabulix::platform
