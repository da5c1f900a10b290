#include "platform/Shell.h"

#include "platform/windows/Win32Support.h"

#include <QFileInfo>

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

namespace tabulix::platform {
namespace {

// The shell's "open" verb: the program the user associated with the address or the file.
bool openWithShell(const std::wstring& target, ULONG extraFlags) {
    // The shell may hand the work to COM objects, which want an apartment on this thread;
    // one that the thread already has (Qt's window thread has one) serves as well.
    const HRESULT apartment =
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = extraFlags;
    info.lpVerb = L"open";
    info.lpFile = target.c_str();
    info.nShow = SW_SHOWNORMAL;
    const bool opened = ShellExecuteExW(&info) != FALSE;
    if (SUCCEEDED(apartment))
        CoUninitialize();
    return opened;
}

} // namespace

bool OpenUrl(const QString& url) {
    return openWithShell(url.toStdWString(), SEE_MASK_DEFAULT);
}

bool OpenDocumentQuietly(const QString& path, int /*waitMs*/) {
    // The shell answers once it has handed the file over (or found no program for it), so
    // there is nothing to wait for; no dialog of its own takes over our terminal.
    return openWithShell(WidePath(QFileInfo(path).absoluteFilePath()),
                         SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI);
}

bool PreferSystemFileDialog() {
    return true;
}

} // namespace tabulix::platform
