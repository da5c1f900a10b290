#include "platform/Console.h"

#include <atomic>
#include <io.h>
#include <windows.h>

namespace tabulix::platform {
namespace {

std::atomic<bool> gInterrupted{false};

BOOL WINAPI OnControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE; // closing the console or logging off: the system's default
    gInterrupted = true;
    return TRUE;
}

} // namespace

void CatchInterrupts() {
    ::SetConsoleCtrlHandler(OnControl, TRUE);
}

bool Interrupted() {
    return gInterrupted;
}

void PrintLine(std::FILE* stream, const QString& text) {
    const QString line = text + QLatin1Char('\n');
    const HANDLE console = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
    DWORD mode = 0;
    // A console takes UTF-16 whatever its code page: accents and «» show as they are.
    if (::GetConsoleMode(console, &mode)) {
        std::fflush(stream);
        DWORD written = 0;
        ::WriteConsoleW(console, line.utf16(), DWORD(line.size()), &written, nullptr);
        return;
    }
    std::fputs(line.toUtf8().constData(), stream);
}

} // namespace tabulix::platform
