#include "platform/Processes.h"

#include <QDir>
#include <QFileInfo>

#include <vector>

#include <windows.h>

#include <tlhelp32.h>

namespace tabulix::platform {
namespace {

// Closes a handle of the system when it goes out of scope.
class HandleCloser {
public:
    explicit HandleCloser(HANDLE handle) : fHandle(handle) {}
    ~HandleCloser() {
        if (fHandle != nullptr && fHandle != INVALID_HANDLE_VALUE)
            CloseHandle(fHandle);
    }
    HandleCloser(const HandleCloser&) = delete;
    HandleCloser& operator=(const HandleCloser&) = delete;

private:
    HANDLE fHandle;
};

// The file a process runs, in the system's spelling; empty when it cannot be asked
// (a process of another user or of the system, one that has just ended).
QString imagePath(DWORD processId) {
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (process == nullptr)
        return QString();
    const HandleCloser closer(process);
    std::vector<wchar_t> path(32768); // the longest path the system knows
    DWORD length = DWORD(path.size());
    if (!QueryFullProcessImageNameW(process, 0, path.data(), &length))
        return QString();
    return QString::fromWCharArray(path.data(), qsizetype(length));
}

// Windows paths: one file however its letters are cased or its separators written.
bool isSameFile(const QString& a, const QString& b) {
    return QDir::cleanPath(QDir::fromNativeSeparators(a))
               .compare(QDir::cleanPath(QDir::fromNativeSeparators(b)), Qt::CaseInsensitive) == 0;
}

} // namespace

bool IsProgramRunning(const QString& executablePath) {
    const QString wanted = QFileInfo(executablePath).canonicalFilePath();
    if (wanted.isEmpty())
        return false;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    const HandleCloser closer(snapshot);
    const DWORD ownId = GetCurrentProcessId();
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == ownId || entry.th32ProcessID == 0)
            continue;
        const QString running = imagePath(entry.th32ProcessID);
        if (!running.isEmpty() && isSameFile(running, wanted))
            return true;
    }
    return false;
}

} // namespace tabulix::platform
