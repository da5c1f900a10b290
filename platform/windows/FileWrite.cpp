#include "platform/FileWrite.h"

#include "platform/windows/Win32Support.h"

#include <algorithm>
#include <cerrno>
#include <io.h>
#include <windows.h>

namespace tabulix::platform {

namespace {

// Writes what is left piece by piece (WriteFile takes at most 4 GiB at once); at the
// offset when there is one, else at the position.
int WriteAll(HANDLE handle, const char* data, std::size_t size, const std::uint64_t* offset) {
    if (handle == INVALID_HANDLE_VALUE)
        return EBADF;
    std::uint64_t done = 0;
    while (size > 0) {
        const auto piece = DWORD(std::min<std::size_t>(size, 1u << 30));
        OVERLAPPED at{};
        if (offset) {
            const std::uint64_t position = *offset + done;
            at.Offset = DWORD(position);
            at.OffsetHigh = DWORD(position >> 32);
        }
        DWORD written = 0;
        if (!::WriteFile(handle, data, piece, &written, offset ? &at : nullptr))
            return ErrnoFromLastError();
        if (written == 0)
            return ENOSPC;
        data += written;
        size -= written;
        done += written;
    }
    return 0;
}

} // namespace

int WriteWhole(int descriptor, const char* data, std::size_t size) {
    return WriteAll(HandleOf(descriptor), data, size, nullptr);
}

int WriteWholeAt(int descriptor, const char* data, std::size_t size, std::uint64_t offset) {
    const HANDLE handle = HandleOf(descriptor);
    // A write at an offset moves the position of a handle opened for plain (not
    // overlapped) use: it is put back, as callers that also write at the position
    // expect. Not for two threads writing through one descriptor at once.
    LARGE_INTEGER position{};
    const bool known = ::SetFilePointerEx(handle, LARGE_INTEGER{}, &position, FILE_CURRENT);
    const int error = WriteAll(handle, data, size, &offset);
    if (known)
        ::SetFilePointerEx(handle, position, nullptr, FILE_BEGIN);
    return error;
}

// The system's lazy writer already writes a file out while it grows.
void StartWriteBack(int, std::uint64_t, std::uint64_t) {}

int MakeFolder(const QString& path) {
    return ::CreateDirectoryW(WidePath(path).c_str(), nullptr) ? 0 : ErrnoFromLastError();
}

int AllowOwnerToRun(int) {
    // Windows runs a file by its name (.exe): there is no right to run to give.
    return 0;
}

bool IsTerminal(std::FILE* stream) {
    return ::_isatty(::_fileno(stream)) != 0;
}

} // namespace tabulix::platform
