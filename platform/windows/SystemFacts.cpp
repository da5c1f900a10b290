#include "platform/SystemFacts.h"

#include <vector>

#include <windows.h>

namespace tabulix::platform {
namespace {

// A text value under HKEY_LOCAL_MACHINE in the registry's 64-bit view, so a 32-bit build
// is not sent to the copy kept for 32-bit programs; empty when it cannot be read.
QString readMachineRegistryText(const wchar_t* keyPath, const wchar_t* valueName) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) !=
        ERROR_SUCCESS)
        return QString();
    QString text;
    DWORD bytes = 0;
    if (RegGetValueW(key, nullptr, valueName, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) ==
            ERROR_SUCCESS &&
        bytes > 0) {
        std::vector<wchar_t> value(bytes / sizeof(wchar_t) + 1);
        bytes = DWORD(value.size() * sizeof(wchar_t));
        if (RegGetValueW(key, nullptr, valueName, RRF_RT_REG_SZ, nullptr, value.data(), &bytes) ==
            ERROR_SUCCESS)
            text = QString::fromWCharArray(value.data()); // RegGetValueW ends it with a zero
    }
    RegCloseKey(key);
    return text.trimmed();
}

} // namespace

QString ReadMachineId() {
    return readMachineRegistryText(L"SOFTWARE\\Microsoft\\Cryptography", L"MachineGuid");
}

QString ReadOsProductId() {
    return readMachineRegistryText(L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
                                   L"ProductId");
}

QString ComputerName() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(name, &length))
        return QString();
    return QString::fromWCharArray(name, qsizetype(length));
}

QLocale EnvironmentLocale(const char* /*category*/) {
    // Windows keeps the user's formats in the user profile, not in LANG or LC_* variables.
    return QLocale::system();
}

} // namespace tabulix::platform
