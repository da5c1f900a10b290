#pragma once

#include <QString>

#include <string>

// What the Windows files of platform/ share: paths for the wide-character functions, a
// few calls on handles, and the one translation of Windows error codes into errno values, so that
// SystemErrorText stays the one table of Spanish reasons.
namespace tabulix::platform {

// The path as the "W" functions take it (backslashes).
std::wstring WidePath(const QString& path);

// The HANDLE a C run-time descriptor wraps (INVALID_HANDLE_VALUE for none); HANDLE is a
// void* (windows.h stays out of headers).
void* HandleOf(int descriptor);
// An exclusive lock on every byte the file may ever have, taken without waiting.
bool LockWhole(void* handle);
// Marks the file open as handle for removal when its last handle closes; from then on
// its name refuses every open.
bool MarkForDeletion(void* handle);

// The errno value that stands for a Windows error code (GetLastError()).
int ErrnoFromWindowsError(unsigned long code);
// Sets errno from GetLastError() and returns it.
int ErrnoFromLastError();

} // namespace tabulix::platform
