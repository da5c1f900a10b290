#include "platform/PendingFile.h"

#include "platform/windows/Win32Support.h"

#include <QDir>

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace tabulix::platform {

namespace {

bool IsDeletePending(HANDLE handle) {
    FILE_STANDARD_INFO standard{};
    return ::GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard) &&
           standard.DeletePending;
}

bool Exists(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Puts replacement at destination, replacing the file there. ReplaceFileW keeps the old
// file's attributes and rights; where it cannot, a plain rename over it does the job.
// The old file is set aside under backup meanwhile, so that no failure loses it.
// False with errno set when the destination stays as it was.
bool PutInPlace(const std::wstring& replacement, const std::wstring& destination,
                const std::wstring& backup) {
    constexpr DWORD kMoveFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    if (!Exists(destination)) {
        if (::MoveFileExW(replacement.c_str(), destination.c_str(), kMoveFlags))
            return true;
        ErrnoFromLastError();
        return false;
    }
    if (::ReplaceFileW(destination.c_str(), replacement.c_str(), backup.c_str(),
                       REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
        ::DeleteFileW(backup.c_str());
        return true;
    }
    const DWORD replaceError = ::GetLastError();
    // The old file cannot be set aside: a program holds it open (a workbook in Excel).
    if (replaceError == ERROR_UNABLE_TO_REMOVE_REPLACED) {
        errno = ErrnoFromWindowsError(replaceError);
        return false;
    }
    // Otherwise (the new file itself still open here may be enough to refuse) a rename.
    if (::MoveFileExW(replacement.c_str(), destination.c_str(), kMoveFlags)) {
        ::DeleteFileW(backup.c_str());
        return true;
    }
    const DWORD moveError = ::GetLastError();
    // The old file was set aside and the new one could not take its place: back it goes.
    if (replaceError == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2)
        ::MoveFileExW(backup.c_str(), destination.c_str(), MOVEFILE_WRITE_THROUGH);
    // Refused twice, once for sharing: the old file is in use, not forbidden.
    const bool inUse = replaceError == ERROR_SHARING_VIOLATION && moveError == ERROR_ACCESS_DENIED;
    errno = inUse ? EBUSY : ErrnoFromWindowsError(moveError);
    return false;
}

} // namespace

// Always a name of its own here: hidden, and locked while written so that a sweep tells
// it from what a killed writer left.
void PendingFile::create(Naming) {
    constexpr int kAttempts = 16;
    int error = 0;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const QString path = QDir(fFolder).filePath(temporaryName());
        // CREATE_NEW refuses a name that exists, so two writers never share a file.
        // Sharing stays open for the sweeps of others, which look under the lock.
        const HANDLE handle =
            ::CreateFileW(WidePath(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            error = ErrnoFromLastError();
            if (error == EEXIST)
                continue;
            break;
        }
        // A sweep of another process may have taken the file before the lock.
        if (!LockWhole(handle) || IsDeletePending(handle)) {
            ::CloseHandle(handle);
            continue;
        }
        const int descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
        if (descriptor < 0) {
            MarkForDeletion(handle);
            ::CloseHandle(handle);
            error = EMFILE;
            break;
        }
        fDescriptor = descriptor;
        fTemporaryPath = path;
        return;
    }
    failCreating(error);
}

PendingFile::~PendingFile() {
    if (fDescriptor < 0)
        return;
    if (!fCommitted)
        MarkForDeletion(HandleOf(fDescriptor));
    ::_close(fDescriptor);
}

void PendingFile::commit() {
    // The data goes to the disk before the name does: after a power cut the
    // destination holds the old file or the whole new one, never an empty one.
    if (!::FlushFileBuffers(HandleOf(fDescriptor))) {
        ErrnoFromLastError();
        failSaving();
    }
    // Still open and locked: no sweep takes the file on its way. The old file's spare
    // name is one that sweeps leave alone.
    const QString backup = QDir(fFolder).filePath(temporaryName() + QStringLiteral(".old"));
    if (!PutInPlace(WidePath(fTemporaryPath), WidePath(fDestination), WidePath(backup)))
        failSaving();
    fCommitted = true;
    // Closed at once: the lock, and the right to delete it that our handle holds, would keep
    // other programs from opening the finished file while this object is still alive.
    ::_close(fDescriptor);
    fDescriptor = -1;
}

} // namespace tabulix::platform
